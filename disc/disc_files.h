// The files on a disc: each with the health of its sectors, and the entry
// a path names.
#ifndef DRAVONIS_DISC_DISC_FILES_H
#define DRAVONIS_DISC_DISC_FILES_H

#include "disc/disc.h"

#include <cstdint>
#include <string>
#include <vector>

enum class FileKind { DIRECTORY, FORM1, FORM2, MIXED, AUDIO };

// A file or directory of the disc's file system and the health of its sectors.
struct FileHealth {
    std::string path;     // in the primary tree, "/DATA/LEVEL1.BIN"
    std::string joliet;   // the Joliet tree's name of the same data, or ""
    uint64_t address = 0; // of its first data sector (after any extended attribute record)
    uint64_t size = 0;    // bytes, as recorded
    uint64_t sectors = 0; // its recorded size over 2048, rounded up, extent by extent
    FileKind kind = FileKind::FORM1;
    // Its damaged sectors by diagnosis, and its missing (fill) sectors.
    uint64_t codes = 0, correctable = 0, data = 0, missing = 0;
    bool Clean() const;
};

// Every file and directory of map (the primary tree, the root first, each
// listed once, with its Joliet name where the Joliet tree names the same
// data), each with the rows (of one scan of the disc) that lie in its data.
std::vector<FileHealth> FilesOfDisc(const IsoMap &map, const std::vector<SectorRow> &rows);

// A path of the disc as a user gives it, in the form the trees' paths take:
// from the root, without a version (";1") or the full stop of an empty
// extension, without a trailing '/'.
std::string TreePath(std::string path);

// The entry a path names, as a user gives it: the primary tree's entry of
// that name exactly, then the Joliet tree's, then the same without regard
// to case. A path with a version names that version (a record without one
// counts as ";1"); a path without one names the highest, as readers take
// it. Two records the path names alike (one name and version twice, or
// names that differ only in case) make it ambiguous: not found, and said so.
struct FoundEntry {
    bool found = false;
    bool joliet = false;
    bool ambiguous = false;
    uint32_t entry = 0;  // into the tree's entries
};
FoundEntry FindEntry(const IsoMap &map, const std::string &path);

#endif
