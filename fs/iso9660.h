// The ISO 9660 file system of a CD image: for each sector, the file or the
// volume structure it belongs to, and where its user data lies in that file.
//
// Portable and without file I/O of its own: the walker reads logical blocks
// through a reader the caller supplies and never asks for a block at or past
// the image size it is given. Every loop is bounded by that size. A damaged or
// missing descriptor, a damaged root directory, a loop or a tree too deep
// gives no map at all ("no file system found", with the reason as a value),
// never a guessed path. A subdirectory of the primary tree that cannot be
// read hides what lies below it and nothing else (IsoMap::Unreadable).
//
// What the walker reads: the volume descriptor set from logical block 16 up
// to its terminator, the primary volume descriptor's root directory, and
// every directory below it (directory records with their CD-ROM XA system
// use field); then the same for a Joliet supplementary volume descriptor
// (escape sequence %/@, %/C or %/E; names in UCS-2 big-endian). The system
// use fields of a tree whose root "." record opens with a SUSP "SP" entry
// are searched for "CE" entries (Rock Ridge keeps what does not fit in a
// record there), whose continuation areas are mapped but not read, so a
// CE entry inside a continuation area is not followed. Files are never read.
// A damaged Joliet tree is left out and the primary tree's map stands.
#ifndef DRAVONIS_ISO9660_H
#define DRAVONIS_ISO9660_H

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum {
    ISO_BLOCK_SIZE = 2048,       // a logical block: the user data of a Form 1 or Mode 1 sector
    ISO_FORM2_DATA_SIZE = 2324,  // user data of a Mode 2 Form 2 sector
    ISO_CDDA_DATA_SIZE = 2352,   // an audio sector is user data through and through
    ISO_FIRST_ADDRESS = 150,     // the sector address of logical block 0
    ISO_MAX_DEPTH = 64           // deeper directory nesting is taken for a damaged tree
};

// No byte offset: the sector's place in its file's byte stream is unknown.
constexpr uint64_t ISO_NO_OFFSET = UINT64_MAX;

// Why the walk of a tree, or of one directory, stopped.
enum class IsoProblem {
    NONE,
    NO_VOLUME,           // no primary volume descriptor from block 16 on: the image holds no ISO 9660 volume
    NO_TERMINATOR,       // the descriptor set ends without its terminator
    DAMAGED_DESCRIPTOR,  // the primary volume descriptor's fields disagree
    DAMAGED_ROOT,        // its root directory record does not hold together
    UNREADABLE_BLOCK,    // a directory's block cannot be read (a read error, or no 2048-byte user data)
    PAST_END,            // a directory's extent reaches past the end of the image
    INTO_DESCRIPTORS,    // a directory's extent overlaps the volume descriptors
    LOOP,                // a directory loops back to, or overlaps, another directory
    TOO_DEEP,            // directories nested deeper than ISO_MAX_DEPTH
    ZERO_LENGTH_NAME,    // a record whose name has no bytes
    DAMAGED_RECORD,      // a record that does not hold together (lengths, both-byte-order fields)
    DAMAGED_DOTS,        // a directory's "." or ".." record is missing or names another directory
    UNFINISHED_FILE,     // a file in several extents without its last one
    UNREADABLE_NAME,     // a Joliet name that is no UCS-2 text
    TOO_MANY_EXTENTS     // more overlapping extents than the image has blocks
};

// Fills data (ISO_BLOCK_SIZE bytes) with the user data of logical block
// `block`, that is sector address block + 150. The walker asks only for
// blocks below the image size it was given. False when the block cannot be
// read (a read error, a sector that carries no 2048-byte user data); the
// walker then reports no file system.
using IsoBlockReader = std::function<bool(uint32_t block, uint8_t *data)>;

// The user data of a raw sector (CD_SECTOR_SIZE bytes) as a logical block:
// bytes 16..2063 of a Mode 1 sector, 24..2071 of a Mode 2 Form 1 sector
// (IsForm1Sector). Sync, address, EDC and ECC are not consulted: a sector
// whose codes are damaged (what a repair fixes) still carries its data.
// False, data untouched, for any other sector.
bool IsoBlockFromRawSector(const uint8_t *sector, uint8_t *data);

// The version that ends a name or path ("README.TXT;2": 2): up to five
// digits after its last ';'; 0 for none.
uint32_t IsoNameVersion(const std::string &name);

enum class IsoArea {
    NONE,                  // no file and no volume structure
    SYSTEM_AREA,           // logical blocks 0..15
    VOLUME_DESCRIPTOR,     // the descriptor set from block 16, terminator included
    PATH_TABLE,            // a type L or type M path table, or an optional copy
    DIRECTORY,             // the extent of a directory (`path` names it)
    EXTENDED_ATTRIBUTES,   // an extended attribute record ahead of an extent (`path` names its owner)
    FILE,                  // file data (`path`, and the offset fields below)
    JOLIET_PATH_TABLE,     // a path table of the Joliet volume descriptor
    JOLIET_DIRECTORY,      // the extent of a Joliet directory (`path` names it, in the Joliet tree)
    ROCK_RIDGE             // a SUSP continuation area (a CE entry's), where Rock Ridge keeps long names and links
};

// True for the areas whose IsoLocation::path names a file or directory.
bool IsoAreaHasPath(IsoArea area);

// How a file's sectors carry its data, from the CD-ROM XA attributes of its
// directory record (FORM1 without them).
enum class IsoForm {
    FORM1,  // ISO_BLOCK_SIZE bytes per sector
    FORM2,  // XA Mode 2 Form 2 attribute: ISO_FORM2_DATA_SIZE bytes per sector
    CDDA    // XA CD-DA attribute: ISO_CDDA_DATA_SIZE bytes per sector
};

// Where a sector belongs.
//
// File offsets count the file's user data as a reader of that form sees it:
// sector i of a file (counted from its first data sector, across all parts of
// a multi-extent file) starts at byte i * 2048 of a Form 1 file, i * 2324 of
// a Form 2 file and i * 2352 of a CD-DA file. A Form 2 file's recorded size
// counts 2048 bytes per sector (the CD-ROM XA convention), so its sector
// count is size / 2048 rounded up, while its offsets step by 2324. A file
// with the XA interleaved attribute mixes sectors of both forms, which only
// their own subheaders tell apart: its offset is ISO_NO_OFFSET and
// sectorInFile is still exact. ISO 9660 interleaving (file unit size and
// interleave gap) is followed exactly: gap sectors are not the file's.
struct IsoLocation {
    IsoArea area = IsoArea::NONE;
    // IsoAreaHasPath: from the root, ISO names without their ";1" version,
    // "/DATA/LEVEL1.BIN" (with it where several versions of the name lie in
    // one directory: "/README.TXT;2"); the root directory is "/". Names are the recorded
    // bytes (d-characters on a conforming disc; any byte but NUL, control
    // characters and '/' is let through: a record whose name holds one is
    // left out, IsoMap::Skipped), Joliet names in UTF-8. A file's
    // data named by both trees has its primary tree's name; a file only the
    // Joliet tree names, and its extended attributes, have their Joliet path.
    std::string path;
    uint32_t sectorInFile = 0;            // FILE: index of the sector among the file's data sectors
    uint64_t fileOffset = ISO_NO_OFFSET;  // FILE: byte offset of this sector's user data in the file
    IsoForm form = IsoForm::FORM1;        // FILE
    bool interleaved = false;             // FILE: the XA interleaved attribute (offset unknown)
    // Another extent claims the sector too (hard links, or overlapping
    // extents on a damaged or odd disc). Volume structures win over files,
    // and among files the one met first in the walk (directory order,
    // parents before children, the primary tree before the Joliet one). A
    // Joliet record of the same extents as a primary tree's file is that
    // file, no second claim.
    bool shared = false;
};

// One part of a file or directory on the disc, in file order.
struct IsoExtent {
    uint32_t block = 0;         // first logical block, extended attribute record included
    uint32_t dataLength = 0;    // bytes, as recorded
    uint8_t attributeBlocks = 0;  // extended attribute record length: data starts at block + this
    uint8_t unitSize = 0;       // ISO 9660 interleaving: file unit size in blocks (0: contiguous)
    uint8_t gapSize = 0;        //   and interleave gap in blocks
    // Where the directory record that names this extent lies: the logical
    // block of its directory's sector and its byte offset in that block's
    // user data (a tree's root, named by its volume descriptor: 0 and 0).
    uint32_t recordBlock = 0;
    uint16_t recordOffset = 0;
};

// A directory or file as listed by its directory record.
struct IsoEntry {
    uint32_t parent = 0;        // index of the parent directory in IsoMap::Entries(); the root is its own parent
    std::string name;           // without the version; "" for the root
    bool directory = false;
    // A file's version as recorded ("README.TXT;2": 2; 0 without one).
    // Where its directory holds other versions of the same name, its path
    // carries its version ("/README.TXT;2") and only the highest is latest:
    // the one a path without a version names, as readers take it.
    uint32_t version = 0;
    bool versioned = false;
    bool latest = true;
    IsoForm form = IsoForm::FORM1;
    bool interleaved = false;
    uint16_t xaAttributes = 0;  // 0 when the record has no XA system use field
    uint64_t size = 0;          // sum of the extents' data lengths
    std::vector<IsoExtent> extents;
    // Its recording date as the (first) record holds it: years since 1900,
    // month, day, hour, minute, second, and the offset from GMT in 15-minute
    // steps (signed).
    std::array<uint8_t, 7> date{};
};

// A directory record left out of the tree: its name cannot be one step of a
// path ("", ".", "..", or it holds '/', a NUL or another control
// character). What lies below a directory so left out is not walked.
struct IsoSkippedRecord {
    uint32_t parent = 0;  // the directory that holds it, an index into its tree's entries
    std::string name;     // as recorded, without its version (UTF-8 in the Joliet tree)
    bool directory = false;
};

// A directory of the primary tree whose records could not be read: it is
// listed, what lies below it is not.
struct IsoUnreadableDirectory {
    uint32_t entry = 0;  // into IsoMap::Entries()
    IsoProblem why = IsoProblem::NONE;
    uint32_t block = 0;  // the logical block concerned
};

class IsoMap {
public:
    // True when a file system was found and walked: without fault, but for
    // the subdirectories that could not be read (Unreadable).
    bool Found() const { return found_; }
    // Why none was found (NONE when found), and the logical block it
    // concerns (the directory's, the record's): words/ says it.
    IsoProblem Why() const { return why_; }
    uint32_t ProblemBlock() const { return problemBlock_; }
    // The directories of the primary tree that could not be read, in walk
    // order (each listed in Entries(), nothing below it).
    const std::vector<IsoUnreadableDirectory> &Unreadable() const { return unreadable_; }

    // Every directory and file, the root first, then each directory's records
    // in disc order, parents before children. Empty when not found.
    const std::vector<IsoEntry> &Entries() const { return entries_; }
    // The path of an entry from the root: "/", "/DATA", "/DATA/LEVEL1.BIN".
    std::string PathOf(uint32_t entry) const;
    // The same for the Joliet tree: empty when the disc has none, or a
    // damaged one.
    const std::vector<IsoEntry> &JolietEntries() const { return jolietEntries_; }
    std::string JolietPathOf(uint32_t entry) const;
    // The records of each tree left out for their names, in walk order.
    const std::vector<IsoSkippedRecord> &Skipped() const { return skipped_; }
    const std::vector<IsoSkippedRecord> &JolietSkipped() const { return jolietSkipped_; }

    // Where the sector at sectorAddress (logical block + 150) belongs. NONE
    // for any address when no file system was found, below 150 and past the
    // image. O(log n).
    IsoLocation Locate(uint32_t sectorAddress) const;

    // What each area of the disc is; internal, public for ReadIsoMap.
    struct Segment {
        uint32_t first = 0, last = 0;  // logical blocks, both included
        uint32_t claim = 0;            // index into claims_
        bool shared = false;
    };
    struct Claim {
        IsoArea area = IsoArea::NONE;
        uint32_t entry = 0;            // IsoAreaHasPath
        bool joliet = false;           //   entry indexes the Joliet tree
        uint32_t first = 0, last = 0;  // logical blocks, both included
        uint32_t sectorAtFirst = 0;    // FILE: sectorInFile of block `first`
        uint64_t offsetAtFirst = 0;    // FILE: fileOffset of block `first`
    };

private:
    friend IsoMap ReadIsoMap(const IsoBlockReader &read, uint32_t imageBlocks);
    bool found_ = false;
    IsoProblem why_ = IsoProblem::NONE;
    uint32_t problemBlock_ = 0;
    std::vector<IsoUnreadableDirectory> unreadable_;
    std::vector<IsoEntry> entries_, jolietEntries_;
    std::vector<IsoSkippedRecord> skipped_, jolietSkipped_;
    std::vector<Claim> claims_;
    std::vector<Segment> segments_;  // increasing, disjoint
};

// Reads the file system of an image of imageBlocks whole sectors from
// address 150 (the data track's length in sectors). Reads each descriptor
// and each directory block at most once.
IsoMap ReadIsoMap(const IsoBlockReader &read, uint32_t imageBlocks);

#endif
