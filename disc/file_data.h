// The bytes of a disc's files and of its data track, read from the image
// and handed to a sink the caller supplies (a file, a buffer): each Form 1
// (Mode 1) sector's data restored from its own parity where it fails its
// codes and the parity allows, nothing else touched. The image is only
// read. What could not be restored is written as it stands and reported,
// by byte range, as a value.
#ifndef DRAVONIS_DISC_FILE_DATA_H
#define DRAVONIS_DISC_FILE_DATA_H

#include "fs/iso9660.h"
#include "engine/scan.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct Disc;
struct DiscTrack;

// A Form 2 or mixed file's sector as extract writes it (and replace takes
// it back): bytes 16..2351, subheader, data and EDC.
constexpr uint32_t XA_SECTOR_BYTES = 2336;

// Where sectors are read from: a track's file, by sector address.
struct SectorSource {
    ImageHandle file = INVALID_IMAGE_HANDLE;
    uint32_t fileFirstAddress = ISO_FIRST_ADDRESS;  // the address of the file's first sector
    uint64_t end = 0;                               // the address after its last whole sector
    int sectorKind = SECTOR_MODE2_FORM1;            // what its data sectors are: Form 1 or Mode 1
};
// The whole file of track (up to its last whole sector, whatever the
// track's own end).
SectorSource SourceOfTrack(const Disc &disc, const DiscTrack &track);

// Takes the bytes, in order. False stops the reading (a write failed).
class DataSink {
public:
    virtual ~DataSink() = default;
    virtual bool Write(const uint8_t *data, size_t size) = 0;
    // Asked between blocks of sectors; true ends the reading (STOPPED).
    virtual bool StopRequested() { return false; }
};

enum class TroubleKind {
    UNRESTORABLE,  // neither reads clean nor corrects (or a dumper's fill): written as it stands
    PAST_IMAGE,    // lies past the image's end (or before its start): not written
    FORM2,         // a Form 2 sector where 2048-byte data was asked for: its first 2048 bytes written
    FORM2_DAMAGED  // a Form 2 file's sector that fails its EDC or is no Form 2 sector (no parity): as it stands
};

// A run of output bytes, [firstByte, endByte), from sectors in a row.
struct DataTrouble {
    TroubleKind kind = TroubleKind::UNRESTORABLE;
    uint64_t firstByte = 0, endByte = 0;
    uint64_t firstAddress = 0;  // of its first sector
    uint64_t sectors = 0;
};

enum class DataStatus { DONE, READ_ERROR, WRITE_FAILED, STOPPED };

struct DataResult {
    DataStatus status = DataStatus::DONE;
    uint64_t errorAddress = 0;  // READ_ERROR: the sector that could not be read
    uint64_t bytes = 0;         // handed to the sink
    uint64_t corrected = 0;     // sectors whose data came back from their parity
    std::vector<DataTrouble> troubles;  // in output order, adjacent runs of a kind merged
};

// How a file's bytes come out: its user data by its kind (Form 1: the
// recorded size in 2048-byte sectors; Form 2 and mixed: 2336 bytes a
// sector, 16..2351; CD-DA: whole sectors), or every sector whole.
enum class FileForm { USER_DATA, RAW };

// A data sector of kind (SECTOR_MODE2_FORM1, SECTOR_MODE1) whose data its
// codes confirm, in place: as it is, or restored from its own parity (its
// frame too) exactly as a repair that corrects restores it, expect being
// what the file system places there (PrepareRewrite). False, sector
// unchanged, when it cannot be.
bool MakeSectorSound(uint8_t *sector, uint32_t address, int kind, SectorExpectation expect = EXPECT_NONE);

// What the sectors of a file or directory hold, as the scan's walk expects
// them (ExpectedRunsOf): Form 1 for a directory or a Form 1 file, Form 2,
// mixed for an interleaved file, none for a CD-DA file.
SectorExpectation ExpectationOfEntry(const IsoEntry &entry);

// Where a sector of kind holds its 2048 bytes of data: 16 (Mode 1) or 24.
size_t UserDataOffset(int kind);

// The sectors of one part of a file: its recorded size over 2048, rounded
// up; for a Form 2 or mixed file (xa) over 2336 or 2324 when the size is a
// whole multiple of that and not of 2048 (some mastering tools record
// those).
uint64_t SectorsOfExtent(uint32_t dataLength, bool xa);

// The bytes ReadFileData hands on for file in form when every sector lies
// in the image: at most that many whatever the image holds.
uint64_t FileDataSize(const IsoEntry &file, FileForm form);

// The bytes of file (a directory record's entry) into sink. Its sectors are
// its recorded size over 2048 rounded up, part by part (a Form 2 or mixed
// file whose size is a multiple of 2324 or 2336 and not of 2048 counts in
// that unit), its ISO 9660 interleaving followed; reading stops at the first
// sector outside source (PAST_IMAGE for the rest), so no record makes a
// file longer than the image.
DataResult ReadFileData(const SectorSource &source, const IsoEntry &file, FileForm form, DataSink &sink);

// The 2048-byte user data of every sector from first up to end (an ISO
// image of a data track): Form 2 sectors give their first 2048 bytes. A
// sector that placed puts in a Form 2 file gets its frame put right where
// its Form 2 EDC confirms it, and is a Form 2 sector, never Form 1 damage.
DataResult ReadUserData(const SectorSource &source, uint64_t first, uint64_t end, DataSink &sink,
                        const ExpectedSectors &placed = {});

// The ISO 9660 volume space size (in logical blocks) recorded in the
// primary volume descriptor of source, read and corrected like any data;
// 0 when there is none.
uint32_t VolumeSpaceBlocks(const SectorSource &source);

#endif
