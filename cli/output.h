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

// What the summary says beyond the walk's result.
struct SummaryContext {
    // The one track's first examined address, or 0 for several tracks.
    uint64_t firstAddress = 0;
    // The option that examines the damaged sectors not examined ("--from 150").
    std::string fromHint = "--from";
    // A bare image's sectors after its data track's file system (audio).
    uint64_t afterFileSystem = 0;
};

// The scan's summary for standard error, one line each without a newline:
//   2978 sectors examined, 12 listed (codes: 3, correctable: 8, data: 1)
//   1676 Mode 2 Form 1, 1055 Form 2 (1000 with a correct EDC, ...), ...
//   not examined: 22 sectors before sector 172, 1 of them damaged (--from 150 examines them),
//                 900 sectors after the data track's file system (audio), a partial sector of 100 bytes at the end
// result adds up every track walked; sectorKind is the kind they examine
// (SECTOR_MODE2_FORM1, SECTOR_MODE1, or -1 when tracks of both were
// walked).
std::vector<std::string> SummaryText(const ScanResult &result, int sectorKind, const SummaryContext &context);
// The same as the fields of the summary object ({"summary":{...}}).
JsonObject SummaryJson(const ScanResult &result, int sectorKind, bool fileSystem, uint64_t afterFileSystem = 0);

// Prints line and a newline on standard output, flushed at once where
// StdoutFlushEachLine asks for it. False once standard output has failed
// (a full disk, a closed pipe): the account of the command is lost.
bool PrintLine(const std::string &line);

// Flushes standard output; false when it failed at any time.
bool FlushOutput();

extern const char TEXT_OUTPUT_FAILED[];  // "Error writing standard output."

#endif
