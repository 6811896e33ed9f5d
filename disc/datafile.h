// A preservation datafile in Logiqx XML (<datafile><game name=...><rom
// name=... size=... crc=... md5=... sha1=.../>), as disc databases publish
// them, read from a .dat/.xml file or from the one it is in a .zip, and
// looked up by what a track's bytes hash to.
#ifndef DRAVONIS_DISC_DATAFILE_H
#define DRAVONIS_DISC_DATAFILE_H

#include "disc/cue_files.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What a file's bytes hash to. A datafile may leave any of them out.
struct FileHashes {
    uint64_t size = 0;
    uint32_t crc = 0;
    std::array<uint8_t, 16> md5{};
    std::array<uint8_t, 20> sha1{};
    bool hasSize = false, hasCrc = false, hasMd5 = false, hasSha1 = false;
};

struct DatRom {
    std::string name;  // as the datafile writes it, entities read (UTF-8)
    FileHashes hashes;
};

struct DatGame {
    std::string name;
    std::vector<DatRom> roms;  // in the datafile's order (Redump: the tracks, then the cue sheet)
};

// A rom of the datafile: its game and its place among the game's roms.
struct DatEntry {
    size_t game = 0, rom = 0;
};

// Why a datafile could not be read.
enum class DatafileProblem {
    NONE,
    UNREAD,          // the file could not be read (read says how)
    ZIP,             // a .zip that libzip cannot open, or an entry it cannot read (detail)
    ZIP_WITHOUT_DAT, // a .zip holding no .dat or .xml file
    XML,             // not well-formed XML at `line` (detail: the parser's words)
    NOT_DATAFILE,    // well-formed, but its root element is no <datafile>
    BAD_ATTRIBUTE    // a rom's size, crc, md5 or sha1 at `line` is no number of its kind (detail: which)
};

struct Datafile {
    DatafileProblem problem = DatafileProblem::NONE;
    int line = 0;
    std::string detail;
    SmallFileRead read = SmallFileRead::OK;  // UNREAD
    std::string entry;  // in a .zip: the entry read
    std::vector<DatGame> games;
    // The roms by size and SHA-1, by size and MD5, by size and CRC-32 (each
    // rom under the strongest hash it has).
    std::unordered_map<std::string, std::vector<DatEntry>> bySha1, byMd5, byCrc;
    explicit operator bool() const { return problem == DatafileProblem::NONE; }

    // The entries whose hashes are these bytes': by size and SHA-1, then
    // MD5 or CRC-32 for roms that give no SHA-1.
    std::vector<DatEntry> Find(const FileHashes &bytes) const;
    const DatRom &Rom(const DatEntry &e) const { return games[e.game].roms[e.rom]; }
};

// The datafile text (XML) read into games and indexed.
Datafile ParseDatafile(std::string_view xml);
// The datafile at path: XML, or a zip (by its first bytes) holding one.
Datafile LoadDatafile(const std::string &path);

#endif
