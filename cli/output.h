// The lines the program prints for each sector, as text or as JSON.
#ifndef DRAVONIS_CLI_OUTPUT_H
#define DRAVONIS_CLI_OUTPUT_H

#include <cstdint>
#include <string>

// "mm:ss:ff" of a sector address (minutes keep counting past 99).
std::string FormatMsf(uint32_t address);

// SectorDamage bits as "sync,address,edc,ecc-p,ecc-q" (only those set).
std::string FormatReasons(unsigned damage);

// One output line without its newline. outcome is empty for scan lines.
//   text: 1234 00:18:34 edc,ecc-p[ outcome]
//   JSON: {"address":1234,"msf":"00:18:34","reasons":["edc","ecc-p"][,"outcome":"..."]}
std::string SectorLine(uint32_t address, unsigned damage, const std::string &outcome, bool json);

// A JSON line of SectorLine with the track's number and the file that
// holds it added: ...,"track":2,"track_file":"Disc (Track 2).bin"}
std::string WithTrackFields(const std::string &jsonLine, int track, const std::string &file);
// A SectorLine in JSON with "image" first: {"image":"A.bin","address":...}.
std::string JsonLineWithImage(const std::string &jsonLine, const std::string &image);

// text as a JSON string, quotes included: `"` and `\` escaped, control
// characters as \u00XX; other bytes as they are (file names pass as their
// bytes, UTF-8 on the systems that write them).
std::string JsonString(const std::string &text);

// Prints line and a newline on standard output, flushed at once where
// StdoutFlushEachLine asks for it. False once standard output has failed
// (a full disk, a closed pipe): the account of the command is lost.
bool PrintLine(const std::string &line);

// Flushes standard output; false when it failed at any time.
bool FlushOutput();

extern const char TEXT_OUTPUT_FAILED[];  // "Error writing standard output."

#endif
