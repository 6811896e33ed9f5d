// The lines the program prints for each sector, as text or as JSON.
#ifndef DRAVONIS_CLI_OUTPUT_H
#define DRAVONIS_CLI_OUTPUT_H

#include "fs/iso9660.h"
#include "cli/json.h"
#include "engine/scan.h"
#include "words/words.h"

#include <cstdint>
#include <string>
#include <vector>


// SectorDamage bits as "sync,address,edc,ecc-p,ecc-q" (only those set).
std::string FormatReasons(unsigned damage);

// One output line without its newline. outcome is empty for scan lines;
// where is null when the image has no file system to place the sector in:
//   1234 00:18:34 edc,ecc-p correctable:1[ outcome][ place]
std::string SectorLine(const SectorRow &row, const std::string &outcome, const IsoLocation *where);
// The same as JSON fields:
//   "address":1234,"msf":"00:18:34","reasons":["edc","ecc-p"],
//   "diagnosis":"correctable","corrected_bytes":1[,"ambiguous":true][,"outcome":"..."]
//   [,"area":"file","file":"/DATA/LEVEL1.BIN","file_offset":4096]
JsonObject SectorJson(const SectorRow &row, const std::string &outcome, const IsoLocation *where);

// The row's diagnosis: "codes", "correctable:N" (N bytes restored), "data",
// "data (ambiguous)".
std::string DiagnosisText(const SectorRow &row);

// Where a sector lies on the disc: a file's path ("/DATA/LEVEL1.BIN"), or
// a bracketed word for what is not a file's data: "[directory /DATA]",
// "[extended attributes /DATA/X]", "[volume descriptor]", "[path table]",
// "[system area]", "[no file]".
std::string PlaceText(const IsoLocation &where);
// "area":"file","file":"/DATA/LEVEL1.BIN","file_offset":4096: "file" is
// the path of a file, directory or extended attribute record's owner, else
// null; "file_offset" the byte offset of the sector's user data in the file,
// else null (volume structures, interleaved files).
JsonObject PlaceJson(const IsoLocation &where);

// The same as the fields of the summary object ({"summary":{...}}).
JsonObject SummaryJson(const ScanResult &result, int sectorKind, bool fileSystem, uint64_t afterFileSystem = 0);

// A line of a sector and one word of what became of it, or its JSON
// (key the word's name): "200 00:02:50 regenerated /DATA/LEVEL1.BIN",
// {"address":200,"msf":"00:02:50","outcome":"regenerated","area":...}.
std::string SectorWordLine(uint32_t address, const char *key, const char *word, const IsoLocation &where, bool json);

// Prints line and a newline on standard output, flushed at once where
// StdoutFlushEachLine asks for it. False once standard output has failed
// (a full disk, a closed pipe): the account of the command is lost.
bool PrintLine(const std::string &line);

// Flushes standard output; false when it failed at any time.
bool FlushOutput();


#endif
