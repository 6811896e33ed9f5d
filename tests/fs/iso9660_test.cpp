// The ISO 9660 walker on the command line's sample disc: where each sector
// belongs, and the same disc with its descriptors and directories damaged,
// looped and bent in every way the walker must survive.
#include "fs/iso9660.h"
#include "words/words.h"

#include <dravonis/codec.h>
#include "samples/samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Block numbers on the sample disc; a sector's address is its block plus 150. So the root (22) is
// at address 172, /DATA (23) at 173, the stream (78) at 228, and the 200 sectors end at 349.
enum { SECTORS = 200, ROOT = 22, DATA_DIR = 23, STREAM = 78 };

// A sample image in memory that a test edits in place and then has walked by Read. The walker sees
// it through a callback alone, so the disc can count reads, make one block fail and claim a size
// other than that of its bytes.
struct Disc {
    std::vector<uint8_t> image;
    // The size told to the walker. Lowering it cuts the image off without touching the bytes, and
    // raising it gives blocks whose reads fail.
    uint32_t blocks = SECTORS;
    std::map<uint32_t, int> reads;  // block -> times read
    uint32_t failAt = UINT32_MAX;   // a block whose read fails

    Disc()
    {
        SampleSummary summary;
        image = MakeSampleIsoImage(7, SECTORS, summary);
    }
    // Points at the 2048 data bytes of a block, 24 bytes into its raw sector. Edits through it do
    // not renew the sector's EDC and ECC, so the tests rely on the walker reading such blocks all
    // the same.
    uint8_t *Data(uint32_t block) { return image.data() + size_t(block) * CD_SECTOR_SIZE + 24; }

    // Starts the counts afresh, so they tell of one walk. The map is returned by value, but the
    // callback refers to this disc, which must live through the call.
    IsoMap Read()
    {
        reads.clear();
        return ReadIsoMap(
            [this](uint32_t block, uint8_t *data) {
                // Counted before the read can fail, so a second try at an unreadable block shows
                // up as well.
                ++reads[block];
                if (block == failAt || size_t(block) * CD_SECTOR_SIZE >= image.size())
                    return false;
                // This can fail too: a sector that carries no 2048-byte block, such as a Form 2
                // one, is reported to the walker as unreadable.
                return IsoBlockFromRawSector(image.data() + size_t(block) * CD_SECTOR_SIZE, data);
            },
            blocks);
    }

    // The directory record named id (as recorded, "LEVEL1.BIN;1") in block.
    uint8_t *Record(uint32_t block, const char *id) { return Record(block, std::string(id)); }
    // Steps from record to record by the length byte each one starts with, and stops at a length
    // of 0 or the end of the block. The identifier's length is at byte 32 and its bytes from 33. A
    // test must therefore look a record up before it damages the lengths or the name that lead to
    // it.
    uint8_t *Record(uint32_t block, const std::string &id)
    {
        uint8_t *d = Data(block);
        for (size_t at = 0; at < 2048 && d[at] != 0; at += d[at])
            if (d[at + 32] == id.size() && std::memcmp(d + at + 33, id.data(), d[at + 32]) == 0)
                return d + at;
        // A missing record fails the test but still returns writable memory, so that the caller's
        // edit goes nowhere instead of through a null pointer.
        ADD_FAILURE() << "no record " << id;
        static uint8_t scratch[256];
        return scratch;
    }
};

// Writes a number the way ISO 9660 records many of its fields, little-endian and then big-endian,
// 8 bytes in all. 0x12345678 becomes 78 56 34 12 12 34 56 78. Tests that want the copies to differ
// flip a byte in one of them afterwards.
void PutBoth32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = p[7 - i] = uint8_t(v >> (8 * i));
}

// What Locate should say of one address. The sector number and the form count for files alone; the
// rows for other areas fill them with 0 and F1, which are not compared.
struct Expect {
    uint32_t address;
    IsoArea area;
    const char *path;
    uint64_t offset;
    uint32_t sectorInFile;
    IsoForm form;
};

// Compares one location field by field; the trace names the address, since the tables call this
// for many.
void Check(const IsoMap &map, const Expect &e)
{
    SCOPED_TRACE("address " + std::to_string(e.address));
    const IsoLocation at = map.Locate(e.address);
    EXPECT_EQ(at.area, e.area) << IsoAreaName(at.area);
    EXPECT_EQ(at.path, e.path);
    EXPECT_EQ(at.fileOffset, e.offset);
    if (e.area == IsoArea::FILE) {
        EXPECT_EQ(at.sectorInFile, e.sectorInFile);
        EXPECT_EQ(at.form, e.form);
    }
}

const uint64_t NO = ISO_NO_OFFSET;
const IsoForm F1 = IsoForm::FORM1, F2 = IsoForm::FORM2;

// The undamaged disc, which gives the other tests their reference: the first and last sector of
// each area, the entries in order, and the blocks the walk had to read.
TEST(Iso9660, MapsEverySectorOfTheSampleDisc)
{
    Disc disc;
    const IsoMap map = disc.Read();
    ASSERT_TRUE(map.Found()) << IsoProblemText(map.Why(), map.ProblemBlock());
    // The sizes set the ends: README.TXT's 3000 bytes take 2 blocks, LEVEL1.BIN's 81420 take 40
    // (176 to 215) and LEVEL2.BIN's 24576 take 12. Offsets in the Form 2 stream count 2324 bytes a
    // sector, though its record gives its size as 30 blocks of 2048.
    const Expect table[] = {
        {149, IsoArea::NONE, "", NO, 0, F1},
        {150, IsoArea::SYSTEM_AREA, "", NO, 0, F1},
        {165, IsoArea::SYSTEM_AREA, "", NO, 0, F1},
        {166, IsoArea::VOLUME_DESCRIPTOR, "", NO, 0, F1},
        {167, IsoArea::VOLUME_DESCRIPTOR, "", NO, 0, F1},
        {168, IsoArea::PATH_TABLE, "", NO, 0, F1},
        {169, IsoArea::PATH_TABLE, "", NO, 0, F1},
        {170, IsoArea::NONE, "", NO, 0, F1},
        {171, IsoArea::NONE, "", NO, 0, F1},
        {172, IsoArea::DIRECTORY, "/", NO, 0, F1},
        {173, IsoArea::DIRECTORY, "/DATA", NO, 0, F1},
        {174, IsoArea::FILE, "/README.TXT", 0, 0, F1},
        {175, IsoArea::FILE, "/README.TXT", 2048, 1, F1},
        {176, IsoArea::FILE, "/DATA/LEVEL1.BIN", 0, 0, F1},
        {215, IsoArea::FILE, "/DATA/LEVEL1.BIN", 39 * 2048, 39, F1},
        {216, IsoArea::FILE, "/DATA/LEVEL2.BIN", 0, 0, F1},
        {227, IsoArea::FILE, "/DATA/LEVEL2.BIN", 11 * 2048, 11, F1},
        {228, IsoArea::FILE, "/STREAM.XA", 0, 0, F2},
        {229, IsoArea::FILE, "/STREAM.XA", 2324, 1, F2},
        {257, IsoArea::FILE, "/STREAM.XA", 29 * 2324, 29, F2},
        {258, IsoArea::NONE, "", NO, 0, F1},
        {349, IsoArea::NONE, "", NO, 0, F1},
        {350, IsoArea::NONE, "", NO, 0, F1},  // past the image
    };
    for (const Expect &e : table)
        Check(map, e);

    // The entries in walk order, with sizes and forms from their records.
    const struct {
        // The order is by level: the root, everything in it, and then what /DATA holds. Other
        // tests rely on this order for entry numbers and for which file was met first.
        const char *path;
        bool directory;
        uint64_t size;
        IsoForm form;
    } entries[] = {
        {"/", true, 2048, F1},           {"/DATA", true, 2048, F1},
        {"/README.TXT", false, 3000, F1}, {"/STREAM.XA", false, 30 * 2048, F2},
        {"/DATA/LEVEL1.BIN", false, 81420, F1}, {"/DATA/LEVEL2.BIN", false, 24576, F1},
    };
    // Stops the test if the count is off, since the loop below indexes both lists.
    ASSERT_EQ(map.Entries().size(), std::size(entries));
    for (uint32_t i = 0; i < std::size(entries); ++i) {
        SCOPED_TRACE(entries[i].path);
        EXPECT_EQ(map.PathOf(i), entries[i].path);
        EXPECT_EQ(map.Entries()[i].directory, entries[i].directory);
        EXPECT_EQ(map.Entries()[i].size, entries[i].size);
        EXPECT_EQ(map.Entries()[i].form, entries[i].form);
    }
    // Descriptors and directories only, each once; no file is ever read.
    for (const auto &[block, times] : disc.reads) {
        EXPECT_EQ(times, 1) << "block " << block;
        // Block 16 is the volume descriptor and 17 the terminator. The path tables at 18 and 19
        // are mapped but not read.
        EXPECT_TRUE((block >= 16 && block <= 17) || block == ROOT || block == DATA_DIR) << "block " << block;
    }
}

// For each kind of sector, whether it gives a 2048-byte block and from which offset: 16 in Mode 1,
// 24 in Mode 2 Form 1 behind the subheader. Form 2 and Mode 0 give none.
TEST(Iso9660, RawSectorsGiveTheirUserData)
{
    uint8_t raw[CD_SECTOR_SIZE] = {}, data[ISO_BLOCK_SIZE];
    const struct {
        int kind;
        uint8_t submode;
        bool carriesBlock;
        int first;
    } cases[] = {
        {SECTOR_MODE1, 0, true, 16},
        {SECTOR_MODE2_FORM1, 0x08, true, 24},
        {SECTOR_MODE2_FORM2, 0x20, false, 0},
        {SECTOR_MODE0, 0, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        // A pattern that differs from byte to byte, so that data copied from a wrong offset does
        // not compare equal.
        for (int i = 16; i < CD_SECTOR_SIZE; ++i)
            raw[i] = uint8_t(i * 7);
        // Bytes 16 to 19 and 20 to 23 are the two copies of the subheader, with the submode third.
        // In Mode 1 the same bytes are ordinary data. BuildSector comes after this, so that it
        // works on the final contents.
        for (int i = 0; i < 4; ++i)
            raw[16 + i] = raw[20 + i] = i == 2 ? c.submode : 0;
        BuildSector(raw, c.kind, 300);
        raw[2] ^= 0xFF;  // a damaged sync does not hide the data
        // A filler that shows whether the output was written: when the sector carries no block,
        // the first byte must still be 0xEE.
        std::memset(data, 0xEE, sizeof data);
        EXPECT_EQ(IsoBlockFromRawSector(raw, data), c.carriesBlock);
        if (c.carriesBlock)
            EXPECT_EQ(std::memcmp(data, raw + c.first, ISO_BLOCK_SIZE), 0);
        else
            EXPECT_EQ(data[0], 0xEE);
    }
}

// Each change to the sample disc breaks its file system: no map, and no
// location for any sector; the reason as a value.
TEST(Iso9660, DamagedDescriptorsAndRootGiveNoFileSystem)
{
    // In the descriptor, byte 0 is the type, 1 to 5 the text CD001, 6 the version, 80 to 87 the
    // volume size, 128 to 131 the block size and 156 on the root's record. Within that record the
    // extent is at 2, the size at 10 and the flags at 25, hence 158, 166 and 156 + 25. Damage in
    // the root directory, and a subdirectory that leads back into it, cost the whole map. The
    // directory moved to block 21 with 4096 bytes covers 21 and 22, and 22 is the root.
    const struct {
        const char *name;
        void (*damage)(Disc &);
        IsoProblem why;
    } cases[] = {
        {"no CD001 at block 16", [](Disc &d) { d.Data(16)[3] = 'X'; }, IsoProblem::NO_VOLUME},
        {"only a supplementary descriptor", [](Disc &d) { d.Data(16)[0] = 2; }, IsoProblem::NO_VOLUME},
        {"no terminator", [](Disc &d) { d.Data(17)[0] = 3; }, IsoProblem::NO_TERMINATOR},
        {"descriptor version 2", [](Disc &d) { d.Data(17)[6] = 2; }, IsoProblem::NO_TERMINATOR},
        {"block size 512", [](Disc &d) { d.Data(16)[128] = 0, d.Data(16)[129] = 2, d.Data(16)[130] = 2, d.Data(16)[131] = 0; },
         IsoProblem::DAMAGED_DESCRIPTOR},
        {"volume size copies differ", [](Disc &d) { d.Data(16)[87] ^= 1; }, IsoProblem::DAMAGED_DESCRIPTOR},
        {"root record not 34 bytes", [](Disc &d) { d.Data(16)[156] = 40; }, IsoProblem::DAMAGED_ROOT},
        {"root record not a directory", [](Disc &d) { d.Data(16)[156 + 25] = 0; }, IsoProblem::DAMAGED_ROOT},
        {"root past the image", [](Disc &d) { PutBoth32(d.Data(16) + 158, 5000); }, IsoProblem::PAST_END},
        {"root of 0 bytes", [](Disc &d) { PutBoth32(d.Data(16) + 166, 0); }, IsoProblem::DAMAGED_RECORD},
        {"root inside the descriptors", [](Disc &d) { PutBoth32(d.Data(16) + 158, 16); }, IsoProblem::INTO_DESCRIPTORS},
        {"root on the terminator's block", [](Disc &d) { PutBoth32(d.Data(16) + 158, 17); }, IsoProblem::INTO_DESCRIPTORS},
        {"root's . names another block", [](Disc &d) { PutBoth32(d.Data(ROOT) + 2, 99); }, IsoProblem::DAMAGED_DOTS},
        {"root's first record is not .", [](Disc &d) { d.Data(ROOT)[33] = 'X'; }, IsoProblem::DAMAGED_DOTS},
        {"root without records", [](Disc &d) { d.Data(ROOT)[0] = 0; }, IsoProblem::DAMAGED_DOTS},
        {"unreadable root block", [](Disc &d) { d.failAt = ROOT; }, IsoProblem::UNREADABLE_BLOCK},
        {"a name of no bytes in the root", [](Disc &d) { d.Record(ROOT, "README.TXT;1")[32] = 0; },
         IsoProblem::ZERO_LENGTH_NAME},
        {"gap without a unit size", [](Disc &d) { d.Record(ROOT, "README.TXT;1")[27] = 1; }, IsoProblem::DAMAGED_RECORD},
        {"multi-extent directory in the root", [](Disc &d) { d.Record(ROOT, "DATA")[25] |= 0x80; },
         IsoProblem::DAMAGED_RECORD},
        {"subdirectory loops to the root", [](Disc &d) { PutBoth32(d.Record(ROOT, "DATA") + 2, ROOT); },
         IsoProblem::LOOP},
        {"subdirectory overlaps the root",
         [](Disc &d) { PutBoth32(d.Record(ROOT, "DATA") + 2, 21); PutBoth32(d.Record(ROOT, "DATA") + 10, 4096); },
         IsoProblem::LOOP},
        {"image ends in the descriptors", [](Disc &d) { d.blocks = 17; }, IsoProblem::NO_TERMINATOR},
        {"image ends in the system area", [](Disc &d) { d.blocks = 10; }, IsoProblem::NO_VOLUME},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Disc disc;
        c.damage(disc);
        const IsoMap map = disc.Read();
        EXPECT_FALSE(map.Found());
        // A reason must be given whenever there is no map; the next check then holds it against
        // the exact one expected.
        EXPECT_NE(map.Why(), IsoProblem::NONE);
        EXPECT_EQ(map.Why(), c.why) << IsoProblemText(map.Why(), map.ProblemBlock());
        // Entries met before the damage was found must be gone too, so that no caller works with
        // half a tree.
        EXPECT_TRUE(map.Entries().empty());
        for (uint32_t a : {150u, 166u, 172u, 176u, 228u})
            EXPECT_EQ(map.Locate(a).area, IsoArea::NONE);
        // Even on a damaged disc the walk asks for no block past the stated size and for none
        // twice, which is what makes it end when directories point at each other.
        for (const auto &[block, times] : disc.reads) {
            EXPECT_LT(block, disc.blocks);
            EXPECT_EQ(times, 1) << "block " << block;
        }
    }
    EXPECT_STREQ(IsoNoFileSystemText, "no file system found");
}

// A subdirectory that cannot be read is listed, with what lies below it
// left out and the reason kept; the rest of the tree stands, every sector
// of it where it was.
TEST(Iso9660, ADamagedSubdirectoryHidesOnlyWhatLiesBelowIt)
{
    // Unlike damage in the root, each of these leaves the map standing with one unreadable
    // directory. The records of . and .. take 48 bytes each, so ".." is at 48 and the first named
    // record at 96. With the directory cut to 120 bytes, the record from 96 runs over its end.
    // LEVEL2.BIN is last in its directory, so a flag 0x80 there waits for a part that does not
    // come; on LEVEL1.BIN the next record has another name.
    const struct {
        const char *name;
        void (*damage)(Disc &);
        const char *unreadable;
        IsoProblem why;
    } cases[] = {
        {"unreadable directory block", [](Disc &d) { d.failAt = DATA_DIR; }, "/DATA", IsoProblem::UNREADABLE_BLOCK},
        {"directory block zeroed",
         [](Disc &d) { std::memset(d.image.data() + size_t(DATA_DIR) * CD_SECTOR_SIZE, 0, CD_SECTOR_SIZE); }, "/DATA",
         IsoProblem::UNREADABLE_BLOCK},
        {"directory block is Form 2",
         [](Disc &d) { d.image[size_t(DATA_DIR) * CD_SECTOR_SIZE + 18] |= 0x20; d.image[size_t(DATA_DIR) * CD_SECTOR_SIZE + 22] |= 0x20; },
         "/DATA", IsoProblem::UNREADABLE_BLOCK},
        {"directory without records", [](Disc &d) { d.Data(DATA_DIR)[0] = 0; }, "/DATA", IsoProblem::DAMAGED_DOTS},
        {"record shorter than its fields", [](Disc &d) { d.Data(DATA_DIR)[96] = 20; }, "/DATA", IsoProblem::DAMAGED_RECORD},
        {"record running past its block",
         [](Disc &d) {
             // Records of 254 bytes after . and ..: the eighth ends at byte 2128.
             const std::string name(207, 'N');
             // The eighth record starts at 96 + 7 * 254 = 1874 and ends at 2128, past the 2048
             // bytes of the block. With the 24 bytes before the data that is raw byte 2152, so the
             // write stays inside the same sector.
             for (size_t i = 0, at = 96; i < 8; ++i, at += 254)
                 PutSampleDirectoryRecord(d.Data(DATA_DIR) + at, name.c_str(), name.size(), 26, 10, false, 0, 0);
         },
         "/DATA", IsoProblem::DAMAGED_RECORD},
        {"identifier longer than its record", [](Disc &d) { d.Record(DATA_DIR, "LEVEL1.BIN;1")[32] = 40; }, "/DATA",
         IsoProblem::DAMAGED_RECORD},
        {"a name of no bytes", [](Disc &d) { d.Record(DATA_DIR, "LEVEL1.BIN;1")[32] = 0; }, "/DATA",
         IsoProblem::ZERO_LENGTH_NAME},
        {"record past the directory's end", [](Disc &d) { PutBoth32(d.Record(ROOT, "DATA") + 10, 120); }, "/DATA",
         IsoProblem::DAMAGED_RECORD},
        {"extent copies differ", [](Disc &d) { d.Record(DATA_DIR, "LEVEL2.BIN;1")[9] ^= 1; }, "/DATA",
         IsoProblem::DAMAGED_RECORD},
        {"multi-extent file without its last part", [](Disc &d) { d.Record(DATA_DIR, "LEVEL2.BIN;1")[25] = 0x80; },
         "/DATA", IsoProblem::UNFINISHED_FILE},
        {"multi-extent part of another name", [](Disc &d) { d.Record(DATA_DIR, "LEVEL1.BIN;1")[25] = 0x80; }, "/DATA",
         IsoProblem::DAMAGED_RECORD},
        {"subdirectory on the terminator's block", [](Disc &d) { PutBoth32(d.Record(ROOT, "DATA") + 2, 17); }, "/DATA",
         IsoProblem::INTO_DESCRIPTORS},
        {"subdirectory of 2 GiB", [](Disc &d) { PutBoth32(d.Record(ROOT, "DATA") + 10, 0x80000000u); }, "/DATA",
         IsoProblem::PAST_END},
        {"subdirectory's .. names another block", [](Disc &d) { PutBoth32(d.Data(DATA_DIR) + 48 + 2, 30); }, "/DATA",
         IsoProblem::DAMAGED_DOTS},
        {"file turned directory over file data", [](Disc &d) { d.Record(DATA_DIR, "LEVEL2.BIN;1")[25] = 0x02; },
         "/DATA/LEVEL2.BIN;1", IsoProblem::DAMAGED_RECORD},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Disc disc;
        c.damage(disc);
        const IsoMap map = disc.Read();
        ASSERT_TRUE(map.Found()) << IsoProblemText(map.Why(), map.ProblemBlock());
        EXPECT_EQ(map.Why(), IsoProblem::NONE);
        // Exactly one directory is reported, and its entry stays in the list so that its path can
        // be named. The check must stop the test, because the next lines use the first element.
        ASSERT_EQ(map.Unreadable().size(), 1u);
        EXPECT_EQ(map.PathOf(map.Unreadable()[0].entry), c.unreadable);
        EXPECT_EQ(map.Unreadable()[0].why, c.why);
        // The root's files stand; what lay in /DATA is no file's now.
        Check(map, {172, IsoArea::DIRECTORY, "/", NO, 0, F1});
        // README.TXT and the stream are recorded in the root, so damage in or below /DATA may not
        // move them.
        Check(map, {174, IsoArea::FILE, "/README.TXT", 0, 0, F1});
        Check(map, {228, IsoArea::FILE, "/STREAM.XA", 0, 0, F2});
        // When /DATA itself is unreadable, LEVEL1.BIN's first sector belongs to nothing and no
        // entry may have a path below /DATA. In the one other case /DATA was read and the trouble
        // is LEVEL2.BIN, so LEVEL1.BIN keeps its place.
        if (std::string(c.unreadable) == "/DATA") {
            Check(map, {176, IsoArea::NONE, "", NO, 0, F1});
            for (uint32_t i = 0; i < map.Entries().size(); ++i)
                EXPECT_EQ(map.PathOf(i).rfind("/DATA/", 0), std::string::npos) << map.PathOf(i);
        } else {
            Check(map, {176, IsoArea::FILE, "/DATA/LEVEL1.BIN", 0, 0, F1});
        }
        // The failed block is among those counted: it is tried once and not again.
        for (const auto &[block, times] : disc.reads) {
            EXPECT_LT(block, disc.blocks);
            EXPECT_EQ(times, 1) << "block " << block;
        }
    }
}

// The root record of the primary descriptor as NetBSD's makefs writes it:
// the root's "." record copied whole, its length byte saying 68, its system
// use field running on past the 34-byte field. Readers take its first 34.
TEST(Iso9660, ARootRecordOf68BytesIsRead)
{
    // A length of 68 is accepted here, while the length of 40 among the damaged roots is refused:
    // the byte is checked, but it need not be 34.
    Disc disc;
    uint8_t *root = disc.Data(16) + 156;
    root[0] = 68;
    // Puts the start of a system use field where the long record would continue, right behind the
    // 34-byte field. The count is given because the bytes end in a zero that belongs to them.
    std::memcpy(root + 34, "SP\x07\x01\xBE\xEF\x00", 7);
    const IsoMap map = disc.Read();
    ASSERT_TRUE(map.Found()) << IsoProblemText(map.Why(), map.ProblemBlock());
    Check(map, {172, IsoArea::DIRECTORY, "/", NO, 0, F1});
    Check(map, {176, IsoArea::FILE, "/DATA/LEVEL1.BIN", 0, 0, F1});
    // The same six entries as on the untouched disc: the extra bytes change nothing.
    EXPECT_EQ(map.Entries().size(), 6u);
}

// Two versions of one name in a directory: each path carries its version,
// the highest is the latest; a name recorded once keeps its bare path.
TEST(Iso9660, VersionsOfOneNameEachHaveTheirPath)
{
    // Renames two records in place, so that one directory holds two versions of LEVEL1.BIN at
    // different blocks, and leaves their order as it was.
    Disc disc;
    // LEVEL2.BIN becomes LEVEL1.BIN;2.
    disc.Record(DATA_DIR, "LEVEL2.BIN;1")[33 + 5] = '1';
    // Both records now read LEVEL1.BIN;1 and Record returns the first, which is the original at
    // block 26. It becomes version 2, so version 2 is at address 176 and version 1 at 216.
    disc.Record(DATA_DIR, "LEVEL1.BIN;1")[33 + 11] = '2';
    const IsoMap map = disc.Read();
    ASSERT_TRUE(map.Found()) << IsoProblemText(map.Why(), map.ProblemBlock());
    Check(map, {176, IsoArea::FILE, "/DATA/LEVEL1.BIN;2", 0, 0, F1});
    Check(map, {216, IsoArea::FILE, "/DATA/LEVEL1.BIN;1", 0, 0, F1});
    Check(map, {174, IsoArea::FILE, "/README.TXT", 0, 0, F1});
    const std::vector<IsoEntry> &e = map.Entries();
    // The numbers below follow the walk: 2 is README.TXT, 4 and 5 are the two files of /DATA in
    // the order of their records.
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[4].name, "LEVEL1.BIN");
    EXPECT_EQ(e[4].version, 2u);
    EXPECT_TRUE(e[4].latest);
    EXPECT_EQ(e[5].name, "LEVEL1.BIN");
    EXPECT_EQ(e[5].version, 1u);
    EXPECT_FALSE(e[5].latest);
    // README.TXT stands for the ordinary case: it has a version number, 1, but there is no second
    // one to tell apart, so its path leaves the number out.
    EXPECT_FALSE(e[2].versioned);
    EXPECT_EQ(e[2].version, 1u);
}

// A record whose name no path can hold is left out, with what lies below
// it, and kept for readers to name; the rest of the tree stands.
TEST(Iso9660, RecordsWithNamesNoPathCanHoldAreLeftOut)
{
    // The edits keep the records well formed, so the name is the sole reason to leave them out.
    // Parent 0 is the root and 1 is /DATA. The skipped name comes without its version: changing
    // byte 35, the third of the name, gives LE/EL2.BIN, and a name that starts with a semicolon
    // leaves nothing at all.
    const struct {
        const char *name;
        void (*change)(Disc &);
        const char *skipped;      // its name as left out
        uint32_t parent;          // its directory's entry
        bool directory;
        std::vector<Expect> expect;  // what its sectors are now
    } cases[] = {
        {"name with a slash", [](Disc &d) { d.Record(DATA_DIR, "LEVEL2.BIN;1")[35] = '/'; }, "LE/EL2.BIN", 1,
         false, {{216, IsoArea::NONE, "", NO, 0, F1}, {176, IsoArea::FILE, "/DATA/LEVEL1.BIN", 0, 0, F1}}},
        {"name with a control character", [](Disc &d) { d.Record(ROOT, "README.TXT;1")[33] = 0x07; }, "\aEADME.TXT", 0,
         false, {{174, IsoArea::NONE, "", NO, 0, F1}, {228, IsoArea::FILE, "/STREAM.XA", 0, 0, F2}}},
        {"name that is only a version",
         [](Disc &d) { std::memcpy(d.Record(ROOT, "README.TXT;1") + 33, ";1........;1", 12); }, "", 0, false,
         {{174, IsoArea::NONE, "", NO, 0, F1}}},
        {"directory named ..",
         [](Disc &d) {
             // The record is looked up once and kept, since it can no longer be found as DATA
             // after the edit. Leaving out this directory also leaves LEVEL1.BIN at 176 without an
             // owner.
             uint8_t *r = d.Record(ROOT, "DATA");
             r[32] = 2, r[33] = '.', r[34] = '.';
         },
         "..", 0, true,
         {{173, IsoArea::NONE, "", NO, 0, F1}, {176, IsoArea::NONE, "", NO, 0, F1}, {172, IsoArea::DIRECTORY, "/", NO, 0, F1}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Disc disc;
        c.change(disc);
        const IsoMap map = disc.Read();
        ASSERT_TRUE(map.Found()) << IsoProblemText(map.Why(), map.ProblemBlock());
        // Asserted, as the checks below use the first element.
        ASSERT_EQ(map.Skipped().size(), 1u);
        EXPECT_EQ(map.Skipped()[0].name, c.skipped);
        EXPECT_EQ(map.Skipped()[0].parent, c.parent);
        EXPECT_EQ(map.Skipped()[0].directory, c.directory);
        for (size_t i = 1; i < map.Entries().size(); ++i)  // the root has no name
            EXPECT_NE(map.Entries()[i].name, map.Skipped()[0].name);
        for (const Expect &e : c.expect)
            Check(map, e);
    }
}

// Records that are legal but unusual, each with the locations it changes.
TEST(Iso9660, FollowsExtentsOfEveryShape)
{
    // Each case changes one or two records of the sample disc and lists the sectors around the
    // change. Where two claims meet, the one met first in the walk keeps the sector, except that
    // directories win over files; the sector is then marked as shared.
    const struct {
        const char *name;
        void (*change)(Disc &);
        // A selection, not the whole disc: the addresses at the edges of what the change moved.
        std::vector<Expect> expect;
        // Addresses that must be marked as shared. Others may be shared as well without failing
        // the case, as with the interleaved file, which runs into further sectors of LEVEL2.BIN
        // and the stream.
        std::vector<uint32_t> shared;
    } cases[] = {
        {"multi-extent file: LEVEL1 continues in LEVEL2's blocks",
         [](Disc &d) {
             // The first part is given the flag 0x80 and a size of 40 full blocks, so the second
             // part starts at 40 * 2048. The other record must take the same name, or it would not
             // count as the next part.
             uint8_t *first = d.Record(DATA_DIR, "LEVEL1.BIN;1");
             first[25] = 0x80;
             PutBoth32(first + 10, 40 * 2048);
             d.Record(DATA_DIR, "LEVEL2.BIN;1")[33 + 5] = '1';
         },
         {{215, IsoArea::FILE, "/DATA/LEVEL1.BIN", 39 * 2048, 39, F1},
          {216, IsoArea::FILE, "/DATA/LEVEL1.BIN", 40 * 2048, 40, F1},
          {227, IsoArea::FILE, "/DATA/LEVEL1.BIN", 51 * 2048, 51, F1}},
         {}},
        {"interleaved: units of 2 blocks, gaps of 1",
         [](Disc &d) {
             // Units of 2 and gaps of 1 put sector n at block 26 + n / 2 * 3 + n % 2. Sector 2 is
             // at block 29, address 179, and sector 27 at 26 + 39 + 1 = 66, address 216. The last
             // one, 39, lands on block 84, address 234, which the stream had first.
             uint8_t *r = d.Record(DATA_DIR, "LEVEL1.BIN;1");
             r[26] = 2;
             r[27] = 1;
         },
         {{176, IsoArea::FILE, "/DATA/LEVEL1.BIN", 0, 0, F1},
          {177, IsoArea::FILE, "/DATA/LEVEL1.BIN", 2048, 1, F1},
          {178, IsoArea::NONE, "", NO, 0, F1},
          {179, IsoArea::FILE, "/DATA/LEVEL1.BIN", 2 * 2048, 2, F1},
          // Block 66 = unit 13, its second block; LEVEL1 comes first in the walk.
          {216, IsoArea::FILE, "/DATA/LEVEL1.BIN", 27 * 2048, 27, F1},
          {217, IsoArea::FILE, "/DATA/LEVEL2.BIN", 1 * 2048, 1, F1},
          {234, IsoArea::FILE, "/STREAM.XA", 6 * 2324, 6, F2}},
         {216, 234}},
        {"units of 3 blocks without gaps: contiguous",
         [](Disc &d) { d.Record(DATA_DIR, "LEVEL1.BIN;1")[26] = 3; },
         {{178, IsoArea::FILE, "/DATA/LEVEL1.BIN", 2 * 2048, 2, F1},
          {179, IsoArea::FILE, "/DATA/LEVEL1.BIN", 3 * 2048, 3, F1},
          {216, IsoArea::FILE, "/DATA/LEVEL2.BIN", 0, 0, F1}},
         {}},
        {"XA interleaved stream: sector known, offset not",
         [](Disc &d) { d.Record(ROOT, "STREAM.XA;1")[33 + 11 + 4] |= SAMPLE_XA_INTERLEAVED >> 8; },
         {{230, IsoArea::FILE, "/STREAM.XA", NO, 2, F2}},
         {}},
        {"CD-DA file: 2352 bytes a sector",
         [](Disc &d) { d.Record(ROOT, "STREAM.XA;1")[33 + 11 + 4] = SAMPLE_XA_CDDA >> 8; },
         {{230, IsoArea::FILE, "/STREAM.XA", 2 * 2352, 2, IsoForm::CDDA}},
         {}},
        {"extended attribute record of 2 blocks",
         [](Disc &d) { d.Record(DATA_DIR, "LEVEL2.BIN;1")[1] = 2; },
         {{216, IsoArea::EXTENDED_ATTRIBUTES, "/DATA/LEVEL2.BIN", NO, 0, F1},
          {217, IsoArea::EXTENDED_ATTRIBUTES, "/DATA/LEVEL2.BIN", NO, 0, F1},
          {218, IsoArea::FILE, "/DATA/LEVEL2.BIN", 0, 0, F1},
          {227, IsoArea::FILE, "/DATA/LEVEL2.BIN", 9 * 2048, 9, F1},
          // Pushed into the stream, which the walk met first.
          {229, IsoArea::FILE, "/STREAM.XA", 2324, 1, F2}},
         {229}},
        {"hard link: README names LEVEL1's blocks",
         [](Disc &d) { PutBoth32(d.Record(ROOT, "README.TXT;1") + 2, 26); },
         {{174, IsoArea::NONE, "", NO, 0, F1}, {176, IsoArea::FILE, "/README.TXT", 0, 0, F1},
          {178, IsoArea::FILE, "/DATA/LEVEL1.BIN", 2 * 2048, 2, F1}},
         {176, 177}},
        {"file over the directories: structures win",
         [](Disc &d) { PutBoth32(d.Record(ROOT, "README.TXT;1") + 2, 21); },
         {{171, IsoArea::FILE, "/README.TXT", 0, 0, F1}, {172, IsoArea::DIRECTORY, "/", NO, 0, F1}},
         {172}},
        {"file of 4 GiB - 1: cut at the image's end",
         [](Disc &d) { PutBoth32(d.Record(DATA_DIR, "LEVEL2.BIN;1") + 10, 0xFFFFFFFFu); },
         {{228, IsoArea::FILE, "/STREAM.XA", 0, 0, F2},
          {258, IsoArea::FILE, "/DATA/LEVEL2.BIN", 42 * 2048, 42, F1},
          {349, IsoArea::FILE, "/DATA/LEVEL2.BIN", 133 * 2048, 133, F1},
          {350, IsoArea::NONE, "", NO, 0, F1}},
         {228}},
        {"file past the image's end",
         [](Disc &d) { PutBoth32(d.Record(DATA_DIR, "LEVEL2.BIN;1") + 2, 0xFFFFFFF0u); },
         {{216, IsoArea::NONE, "", NO, 0, F1}},
         {}},
        {"empty file at block 0",
         [](Disc &d) {
             // An empty file covers no block, so pointing it at block 0 must not take the first
             // sector from the system area. Its old sector at 174 becomes free.
             PutBoth32(d.Record(ROOT, "README.TXT;1") + 2, 0);
             PutBoth32(d.Record(ROOT, "README.TXT;1") + 10, 0);
         },
         {{150, IsoArea::SYSTEM_AREA, "", NO, 0, F1}, {174, IsoArea::NONE, "", NO, 0, F1}},
         {}},
        {"name without extension or version",
         [](Disc &d) { std::memcpy(d.Record(ROOT, "README.TXT;1") + 33, "README.;1   ", 12); },
         {{174, IsoArea::FILE, "/README", 0, 0, F1}},
         {}},
        {"record without an XA field",
         [](Disc &d) { d.Record(ROOT, "STREAM.XA;1")[33 + 11 + 6] = 0; },
         {{230, IsoArea::FILE, "/STREAM.XA", 2 * 2048, 2, F1}},
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Disc disc;
        c.change(disc);
        const IsoMap map = disc.Read();
        ASSERT_TRUE(map.Found()) << IsoProblemText(map.Why(), map.ProblemBlock());
        for (const Expect &e : c.expect)
            Check(map, e);
        // Goes over the whole disc, not just the listed addresses, to hold one rule everywhere: a
        // sector that belongs to nothing cannot be shared.
        for (uint32_t a = 150; a < 150 + SECTORS; ++a) {
            const bool shared = std::find(c.shared.begin(), c.shared.end(), a) != c.shared.end();
            if (shared) {
                EXPECT_TRUE(map.Locate(a).shared) << a;
            }
            if (map.Locate(a).area == IsoArea::NONE) {
                EXPECT_FALSE(map.Locate(a).shared) << a;
            }
        }
    }
}

// A file in two parts, the second starting 6 blocks before the first ends:
// those blocks are the first part's (met first) and shared, and the
// sectors after them count on from all 40 of the first part.
TEST(Iso9660, PartsOfOneFileThatOverlap)
{
    // The two records are made parts of one file as in the multi-extent case, and then the second
    // is moved from block 66 back to 60. The first covers 26 to 65 and the second, with its 12
    // blocks, 60 to 71.
    Disc disc;
    uint8_t *first = disc.Record(DATA_DIR, "LEVEL1.BIN;1");
    first[25] = 0x80;
    PutBoth32(first + 10, 40 * 2048);
    uint8_t *second = disc.Record(DATA_DIR, "LEVEL2.BIN;1");
    second[33 + 5] = '1';
    PutBoth32(second + 2, 60);
    const IsoMap map = disc.Read();
    ASSERT_TRUE(map.Found()) << IsoProblemText(map.Why(), map.ProblemBlock());
    // Runs up to the stream at 78, so the blocks 72 to 77 that LEVEL2.BIN used to hold are seen to
    // be free.
    for (uint32_t block = 26; block < 78; ++block) {
        // Up to block 65 the first part counts from 26. Behind it the second counts from its own
        // start at 60, so block 66 is sector 40 + 6 = 46 and sectors 40 to 45 have no block of
        // their own.
        const uint32_t sector = block < 66 ? block - 26 : 40 + (block - 60);
        if (block < 72)
            Check(map, {150 + block, IsoArea::FILE, "/DATA/LEVEL1.BIN", sector * 2048ull, sector, F1});
        else
            Check(map, {150 + block, IsoArea::NONE, "", NO, 0, F1});
        EXPECT_EQ(map.Locate(150 + block).shared, block >= 60 && block < 66) << block;
    }
}

// A chain of directories /DATA/D/D/..., one block each from block 110.
void ChainDirectories(Disc &disc, uint32_t length)
{
    // Records written with these attributes get an XA field, so . and .. take 48 bytes each and
    // the entry D starts at 96.
    const uint16_t xa = SAMPLE_XA_DIRECTORY | SAMPLE_XA_FORM1 | SAMPLE_XA_PERMISSIONS;
    uint32_t parent = DATA_DIR;
    // Runs length + 1 times: turn 0 rewrites /DATA itself, and turns 1 to length write the
    // directories below it at blocks 110 on. The last turn writes no D and so ends the chain.
    for (uint32_t i = 0; i <= length; ++i) {
        const uint32_t self = i == 0 ? uint32_t(DATA_DIR) : 109 + i;
        uint8_t *d = disc.Data(self);
        // Clears the old records first. In /DATA this drops LEVEL1.BIN and LEVEL2.BIN, and
        // elsewhere the zeros behind the last record mark the end.
        std::memset(d, 0, ISO_BLOCK_SIZE);
        // The identifiers of . and .. are the single bytes 0 and 1. Their length is passed along
        // because a zero byte would otherwise read as an empty string.
        size_t at = PutSampleDirectoryRecord(d, "\0", 1, self, 2048, true, xa, 0);
        at += PutSampleDirectoryRecord(d + at, "\1", 1, i == 0 ? uint32_t(ROOT) : parent, 2048, true, xa, 0);
        if (i < length)
            PutSampleDirectoryRecord(d + at, "D", 1, 110 + i, 2048, true, xa, 0);
        // The directory just written is the parent that the next one names in its ".." record.
        parent = self;
    }
}

// Three chains: one that just reaches the limit, one that is a single level deeper, and one that
// bites its own tail.
TEST(Iso9660, DeepTreesUpToTheLimit)
{
    Disc deep;
    ChainDirectories(deep, ISO_MAX_DEPTH - 1);  // /DATA at depth 1, the last D at depth 64
    const IsoMap map = deep.Read();
    ASSERT_TRUE(map.Found()) << IsoProblemText(map.Why(), map.ProblemBlock());
    std::string path = "/DATA";
    for (int i = 0; i < ISO_MAX_DEPTH - 1; ++i)
        path += "/D";
    // With 63 directories below /DATA the last is at block 109 + 63 = 172, which is address 322.
    EXPECT_EQ(map.Locate(150 + 109 + ISO_MAX_DEPTH - 1).path, path);
    EXPECT_EQ(map.Locate(150 + 109 + ISO_MAX_DEPTH - 1).area, IsoArea::DIRECTORY);

    Disc tooDeep;
    // One directory more puts the last at depth 65. This costs the whole map, unlike a damaged
    // subdirectory, which is merely marked as unreadable.
    ChainDirectories(tooDeep, ISO_MAX_DEPTH);
    EXPECT_FALSE(tooDeep.Read().Found());

    // The chain's last directory names the first: a loop, caught before it is walked twice.
    Disc loop;
    ChainDirectories(loop, 10);
    // A chain of 10 ends at block 119, whose records stop at byte 96. The D added there leads back
    // to block 110, the first below /DATA.
    PutSampleDirectoryRecord(loop.Data(119) + 96, "D", 1, 110, 2048, true, SAMPLE_XA_DIRECTORY, 0);
    const IsoMap looped = loop.Read();
    EXPECT_FALSE(looped.Found());
    // The loop has to be noticed from the block number, before the directory is read again.
    for (const auto &[block, times] : loop.reads)
        EXPECT_EQ(times, 1) << "block " << block;
}

// An image of 2^32 - 1 blocks (the reader serves only the sample's) with an
// interleaved file of 4 GiB - 1 near the top of the address range: cut at
// the image's end, no overflow.
TEST(Iso9660, ExtentsAtTheTopOfTheAddressRange)
{
    // Addresses are 32 bits wide and lie 150 above the blocks, so sums of block, offset and 150
    // come close to wrapping here.
    Disc disc;
    disc.blocks = UINT32_MAX;
    uint8_t *r = disc.Record(DATA_DIR, "LEVEL2.BIN;1");
    // The extent starts at block 2^32 - 161, ten blocks below the highest that an address can
    // name.
    PutBoth32(r + 2, UINT32_MAX - 160);
    PutBoth32(r + 10, 0xFFFFFFFFu);
    // Units of 1 block and gaps of 1 put the sectors at even offsets. Offset 10 is therefore
    // sector 5, and offset 9, one address lower, falls into a gap and belongs to nothing.
    r[26] = 1;
    r[27] = 1;
    const IsoMap map = disc.Read();
    ASSERT_TRUE(map.Found()) << IsoProblemText(map.Why(), map.ProblemBlock());
    // Block 2^32 - 151 is the highest a sector address reaches: offset 10
    // in the extent, the file's sector 5.
    Check(map, {UINT32_MAX, IsoArea::FILE, "/DATA/LEVEL2.BIN", 5 * 2048, 5, F1});
    Check(map, {UINT32_MAX - 1, IsoArea::NONE, "", NO, 0, F1});
}

// Joliet and Rock Ridge on the sample disc, in blocks it leaves free:
//   16 primary, 17 Joliet (%/E), 18 terminator; the primary path tables
//   moved to 20 and 21;
//   108, 109 the Joliet path tables; 110 the Joliet root, 111 its /DATA,
//   whose ".." names itself as libisofs writes it; the Joliet records name
//   the primary tree's files, one file only the Joliet tree names
//   (120..122) and one whose name lies beyond UCS-2 (123);
//   112..114 SUSP continuation areas: the primary root "." record opens
//   with SP (14 bytes to skip: the XA field) and a CE at block 112, offset
//   0, 300 bytes; README.TXT's CE, behind its XA field and an NM entry, at
//   113, offset 100, 2000 bytes.
enum { JOLIET_VD = 17, JOLIET_ROOT = 110, JOLIET_DATA = 111, CONTINUATION = 112, JOLIET_ONLY = 120 };

// Joliet names are big-endian, two bytes to a unit. A character beyond 16 bits is already a
// surrogate pair in the string and comes out as four bytes: U+1F600 gives D8 3D DE 00.
std::string Ucs2(const std::u16string &text)
{
    std::string bytes;
    for (char16_t c : text) {
        bytes += char(c >> 8);
        bytes += char(c & 0xFF);
    }
    return bytes;
}

// "." and ".." are the bytes 0 and 1 in a Joliet tree too.
size_t PutDots(uint8_t *p, uint32_t self, uint32_t parent)
{
    // Without an XA field each of the two records is 34 bytes long, so ".." starts at 34 here and
    // not at 48 as in the primary tree. Both lengths are returned together, for the caller to
    // place the next record.
    const size_t at = PutSampleDirectoryRecord(p, "\0", 1, self, 2048, true, 0, 0, false);
    return at + PutSampleDirectoryRecord(p + at, "\1", 1, parent, 2048, true, 0, 0, false);
}

// Returns the length of the record for the caller to step on by. The identifier's length counts
// bytes, not characters: readme.txt;1 has 12 characters and 24 bytes.
size_t PutJoliet(uint8_t *p, const std::u16string &name, uint32_t extent, uint32_t size, bool directory)
{
    const std::string id = Ucs2(name);
    return PutSampleDirectoryRecord(p, id.data(), id.size(), extent, size, directory, 0, 0, false);
}

// Builds a SUSP CE entry: signature, length 28, version 1, and then block, offset and length, each
// in both byte orders. 4 + 3 * 8 makes the 28 bytes.
std::vector<uint8_t> ContinuationEntry(uint32_t block, uint32_t offset, uint32_t length)
{
    std::vector<uint8_t> e{'C', 'E', 28, 1};
    e.resize(28);
    PutBoth32(e.data() + 4, block);
    PutBoth32(e.data() + 12, offset);
    PutBoth32(e.data() + 20, length);
    return e;
}

// Appends SUSP entries to a record's system use field.
size_t AppendSystemUse(uint8_t *record, const std::vector<uint8_t> &entries)
{
    // Writes directly behind the record and so over whatever is there; entries have to be added
    // before the next record is placed. The new length must still fit the one byte it is kept in.
    std::memcpy(record + record[0], entries.data(), entries.size());
    record[0] = uint8_t(record[0] + entries.size());
    return record[0];
}

void AddJolietAndRockRidge(Disc &d)
{
    std::memcpy(d.Data(20), d.Data(18), 2 * ISO_BLOCK_SIZE);
    // The terminator has to be saved to block 18 before the Joliet descriptor is written over it
    // at 17. Without it behind both descriptors the walk would find no terminator.
    std::memcpy(d.Data(18), d.Data(17), ISO_BLOCK_SIZE);  // the terminator
    uint8_t *pvd = d.Data(16);
    // The first location is little-endian from byte 140 and the second big-endian up to 151, so
    // for such small numbers one byte each is enough.
    pvd[140] = 20, pvd[151] = 21;  // the type L and type M tables' blocks

    uint8_t *svd = d.Data(JOLIET_VD);
    // Starts from the primary descriptor, so that volume size, block size and the root's size
    // carry over. What must differ is then set: the type 2, the escape sequence at 88 that marks
    // Joliet, the path tables and the root's block.
    std::memcpy(svd, pvd, ISO_BLOCK_SIZE);
    svd[0] = 2;
    std::memcpy(svd + 88, "%/E", 3);
    svd[140] = 108, svd[151] = 109;
    PutBoth32(svd + 156 + 2, JOLIET_ROOT);

    uint8_t *root = d.Data(JOLIET_ROOT);
    // The root is its own parent, so both records name the same block.
    size_t at = PutDots(root, JOLIET_ROOT, JOLIET_ROOT);
    at += PutJoliet(root + at, u"DATA", JOLIET_DATA, 2048, true);
    // Same block and size as the primary README.TXT: both trees describe one set of data under two
    // names.
    at += PutJoliet(root + at, u"readme.txt;1", 24, 3000, false);
    at += PutJoliet(root + at, u"stream.xa;1", STREAM, 30 * 2048, false);
    // 5000 bytes take three blocks, 120 to 122. Together with the file at 123 this is the data
    // that the primary tree does not know.
    at += PutJoliet(root + at, u"joliet only.bin;1", JOLIET_ONLY, 5000, false);
    PutJoliet(root + at, u"\U0001F600.txt;1", JOLIET_ONLY + 3, 100, false);
    uint8_t *data = d.Data(JOLIET_DATA);
    at = PutDots(data, JOLIET_DATA, JOLIET_DATA);
    at += PutJoliet(data + at, u"level1.bin;1", 26, 81420, false);
    PutJoliet(data + at, u"L\u00e9v\u00e9l 2.bin;1", 66, 24576, false);

    // The primary root again, its "." opening with SP and README.TXT's
    // system use field carrying a CE behind its XA field.
    const std::vector<uint8_t> old(d.Data(ROOT), d.Data(ROOT) + ISO_BLOCK_SIZE);
    uint8_t *out = d.Data(ROOT);
    // Cleared after the old records were copied away, since they are written back below at new
    // places.
    std::memset(out, 0, ISO_BLOCK_SIZE);
    at = PutSampleDirectoryRecord(out, "\0", 1, ROOT, 2048, true, 0, 0, false);
    // The SP entry holds its length 7, version 1, the check bytes BE EF and the number of bytes to
    // skip in the other records: 14, the XA field. This record has no XA field, so SP stands at
    // byte 34 directly.
    std::vector<uint8_t> dot{'S', 'P', 7, 1, 0xBE, 0xEF, 14};
    const std::vector<uint8_t> rootCe = ContinuationEntry(CONTINUATION, 0, 300);
    dot.insert(dot.end(), rootCe.begin(), rootCe.end());
    // 34 bytes of record, 7 of SP and 28 of CE put the next record at 69.
    at = AppendSystemUse(out, dot);
    // Starts behind the old "." record, which has just been replaced, and copies the rest in their
    // order, ".." first.
    for (size_t o = old[0]; old[o] != 0; o += old[o]) {
        std::memcpy(out + at, &old[o], old[o]);
        if (old[o + 32] == 12 && std::memcmp(&old[o + 33], "README.TXT;1", 12) == 0) {
            // The NM entry is 9 bytes with its 4 letters. It stands before the CE, so a reader has
            // to step over an entry it does not need to reach the CE.
            std::vector<uint8_t> su{'N', 'M', 9, 1, 0, 'r', 'e', 'a', 'd'};
            // From offset 100, 2000 bytes end at 2100, past the block's 2048, so this one area
            // covers both blocks 113 and 114.
            const std::vector<uint8_t> ce = ContinuationEntry(CONTINUATION + 1, 100, 2000);
            su.insert(su.end(), ce.begin(), ce.end());
            AppendSystemUse(out + at, su);
        }
        // Steps by the length in the new copy, which has grown if entries were appended.
        at += out[at];
    }
}

// The primary map must stay as it was on the plain disc apart from the blocks that moved, with the
// Joliet structures, the Joliet-only files and the continuation areas added to it.
TEST(Iso9660, MapsTheJolietTreeAndRockRidgeContinuationAreas)
{
    Disc disc;
    AddJolietAndRockRidge(disc);
    const IsoMap map = disc.Read();
    ASSERT_TRUE(map.Found()) << IsoProblemText(map.Why(), map.ProblemBlock());
    // Address 169, block 19, held a path table on the plain disc and is free now. The terminator
    // took 168 and the tables went to 170 and 171.
    const Expect table[] = {
        {166, IsoArea::VOLUME_DESCRIPTOR, "", NO, 0, F1},
        {167, IsoArea::VOLUME_DESCRIPTOR, "", NO, 0, F1},  // Joliet's
        {168, IsoArea::VOLUME_DESCRIPTOR, "", NO, 0, F1},
        {169, IsoArea::NONE, "", NO, 0, F1},
        {170, IsoArea::PATH_TABLE, "", NO, 0, F1},
        {171, IsoArea::PATH_TABLE, "", NO, 0, F1},
        {172, IsoArea::DIRECTORY, "/", NO, 0, F1},
        {173, IsoArea::DIRECTORY, "/DATA", NO, 0, F1},
        // Data both trees name keeps its primary name.
        {175, IsoArea::FILE, "/README.TXT", 2048, 1, F1},
        {216, IsoArea::FILE, "/DATA/LEVEL2.BIN", 0, 0, F1},
        {229, IsoArea::FILE, "/STREAM.XA", 2324, 1, F2},
        {257, IsoArea::FILE, "/STREAM.XA", 29 * 2324, 29, F2},
        {258, IsoArea::JOLIET_PATH_TABLE, "", NO, 0, F1},
        {259, IsoArea::JOLIET_PATH_TABLE, "", NO, 0, F1},
        {260, IsoArea::JOLIET_DIRECTORY, "/", NO, 0, F1},
        {261, IsoArea::JOLIET_DIRECTORY, "/DATA", NO, 0, F1},
        {262, IsoArea::ROCK_RIDGE, "", NO, 0, F1},
        {263, IsoArea::ROCK_RIDGE, "", NO, 0, F1},
        {264, IsoArea::ROCK_RIDGE, "", NO, 0, F1},
        {265, IsoArea::NONE, "", NO, 0, F1},
        {270, IsoArea::FILE, "/joliet only.bin", 0, 0, F1},
        {272, IsoArea::FILE, "/joliet only.bin", 2 * 2048, 2, F1},
        {273, IsoArea::FILE, "/\xF0\x9F\x98\x80.txt", 0, 0, F1},
        {274, IsoArea::NONE, "", NO, 0, F1},
    };
    for (const Expect &e : table)
        Check(map, e);
    // Most files are named by both trees, yet none may count as shared: the mark is for two claims
    // within the map, not for a second name of the same data.
    for (uint32_t a = 150; a < 150 + SECTORS; ++a)
        EXPECT_FALSE(map.Locate(a).shared) << a;

    // The Joliet entries are kept in a list of their own, so entry numbers in the primary list do
    // not change.
    EXPECT_EQ(map.Entries().size(), 6u);
    // By level, as in the primary tree, with versions dropped and the names turned into UTF-8.
    const char *joliet[] = {"/", "/DATA", "/readme.txt", "/stream.xa", "/joliet only.bin", "/\xF0\x9F\x98\x80.txt",
                            "/DATA/level1.bin", "/DATA/L\xC3\xA9v\xC3\xA9l 2.bin"};
    ASSERT_EQ(map.JolietEntries().size(), std::size(joliet));
    for (uint32_t i = 0; i < std::size(joliet); ++i)
        EXPECT_EQ(map.JolietPathOf(i), joliet[i]);
    // Descriptors and both trees' directories, each once; neither files
    // nor continuation areas are read.
    std::vector<uint32_t> read;
    // The map is ordered by block, so the collected list is ascending whatever order the walk
    // took.
    for (const auto &[block, times] : disc.reads) {
        EXPECT_EQ(times, 1) << "block " << block;
        read.push_back(block);
    }
    EXPECT_EQ(read, (std::vector<uint32_t>{16, 17, 18, ROOT, DATA_DIR, JOLIET_ROOT, JOLIET_DATA}));
}

// A Joliet tree that cannot be walked, or a descriptor that is no Joliet
// one, leaves the Joliet tree out: the primary map stands as it was.
TEST(Iso9660, AJolietTreeThatCannotBeWalkedIsLeftOut)
{
    // At byte 88 of the descriptor is the escape sequence, and its third byte tells the level. The
    // last three cases damage the name readme.txt;1: 23 bytes are no whole number of units, DC72
    // is a low surrogate without a high one, and D872 is a high one followed by an ordinary
    // letter.
    const struct {
        const char *name;
        void (*change)(Disc &);
    } cases[] = {
        {"escape sequence of no Joliet level", [](Disc &d) { d.Data(JOLIET_VD)[90] = 'F'; }},
        {"block size copies differ", [](Disc &d) { d.Data(JOLIET_VD)[130] ^= 1; }},
        {"root past the image", [](Disc &d) { PutBoth32(d.Data(JOLIET_VD) + 158, 5000); }},
        {"root over a primary directory", [](Disc &d) { PutBoth32(d.Data(JOLIET_VD) + 158, DATA_DIR); }},
        {"unreadable directory", [](Disc &d) { d.failAt = JOLIET_DATA; }},
        {".. naming neither parent nor itself", [](Disc &d) { PutBoth32(d.Data(JOLIET_DATA) + 34 + 2, ROOT); }},
        {"directory that loops to the root",
         [](Disc &d) { PutBoth32(d.Record(JOLIET_ROOT, Ucs2(u"DATA")) + 2, JOLIET_ROOT); }},
        {"name of odd length", [](Disc &d) { d.Record(JOLIET_ROOT, Ucs2(u"readme.txt;1"))[32] = 23; }},
        {"lone surrogate", [](Disc &d) { d.Record(JOLIET_ROOT, Ucs2(u"readme.txt;1"))[33] = 0xDC; }},
        {"surrogate pair cut short",
         [](Disc &d) { d.Record(JOLIET_ROOT, Ucs2(u"readme.txt;1"))[33] = 0xD8; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Disc disc;
        AddJolietAndRockRidge(disc);
        // The change has to come after the Joliet tree is in place, since it edits the blocks just
        // written.
        c.change(disc);
        const IsoMap map = disc.Read();
        ASSERT_TRUE(map.Found()) << IsoProblemText(map.Why(), map.ProblemBlock());
        EXPECT_EQ(map.Why(), IsoProblem::NONE);
        // One bad directory drops the whole Joliet tree, where the primary tree would just mark
        // that directory. The primary map still reports no problem.
        EXPECT_TRUE(map.JolietEntries().empty());
        EXPECT_EQ(map.Entries().size(), 6u);
        // The descriptor at block 17 stays mapped as a descriptor in every case, whether or not
        // its tree can be used.
        Check(map, {167, IsoArea::VOLUME_DESCRIPTOR, "", NO, 0, F1});
        Check(map, {172, IsoArea::DIRECTORY, "/", NO, 0, F1});
        Check(map, {216, IsoArea::FILE, "/DATA/LEVEL2.BIN", 0, 0, F1});
        Check(map, {262, IsoArea::ROCK_RIDGE, "", NO, 0, F1});
        // The path tables, both directories and the files that just the Joliet tree names go back
        // to belonging to nothing.
        for (uint32_t a : {258u, 259u, 260u, 261u, 270u, 273u})
            Check(map, {a, IsoArea::NONE, "", NO, 0, F1});
        for (const auto &[block, times] : disc.reads)
            EXPECT_EQ(times, 1) << "block " << block;
    }
}

// The continuation areas named, each change with the blocks it leaves to
// no area.
TEST(Iso9660, RockRidgeContinuationAreasOnlyWhereSuspSaysSo)
{
    // In the root's "." record SP starts at 34 and CE at 41, and within the CE the block is at 4,
    // the offset at 12 and the length at 20. Damage to this CE loses address 262 alone, as
    // README.TXT has its own for 263 and 264. Damage to SP loses all, since SP is what announces
    // the entries. With nothing to skip, README.TXT's field is read from its XA bytes and its CE
    // is not found.
    const struct {
        const char *name;
        void (*change)(Disc &);
        std::vector<uint32_t> rockRidge;
    } cases[] = {
        {"as made", [](Disc &) {}, {262, 263, 264}},
        {"no SP entry: no SUSP", [](Disc &d) { d.Data(ROOT)[34] = 'X'; }, {}},
        {"SP with wrong check bytes", [](Disc &d) { d.Data(ROOT)[34 + 5] = 0xEE; }, {}},
        {"SP that skips nothing: README's CE lies behind its XA field", [](Disc &d) { d.Data(ROOT)[34 + 6] = 0; },
         {262}},
        {"CE copies differ", [](Disc &d) { d.Data(ROOT)[34 + 7 + 4] ^= 1; }, {263, 264}},
        {"CE offset past its block", [](Disc &d) { PutBoth32(d.Data(ROOT) + 34 + 7 + 12, 2048); }, {263, 264}},
        {"CE of no bytes", [](Disc &d) { PutBoth32(d.Data(ROOT) + 34 + 7 + 20, 0); }, {263, 264}},
        {"CE entry too short", [](Disc &d) { d.Data(ROOT)[34 + 7 + 2] = 20; }, {263, 264}},
        {"ST entry ends the entries before the CE",
         [](Disc &d) { std::memcpy(d.Data(ROOT) + 34 + 7, "ST\x04\x01", 4); }, {263, 264}},
        {"CE of 4 GiB - 1 bytes: cut at the image's end",
         [](Disc &d) { PutBoth32(d.Data(ROOT) + 34 + 7 + 20, 0xFFFFFFFFu); },
         [] {
             // Every address from block 112 to the end of the image. That takes in 270 to 273,
             // where the Joliet-only files lie, so a continuation area wins over those.
             std::vector<uint32_t> all;
             for (uint32_t a = 262; a < 150 + SECTORS; ++a)
                 all.push_back(a);
             return all;
         }()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Disc disc;
        AddJolietAndRockRidge(disc);
        c.change(disc);
        const IsoMap map = disc.Read();
        ASSERT_TRUE(map.Found()) << IsoProblemText(map.Why(), map.ProblemBlock());
        // Damage to these entries leaves the Joliet tree alone, with the 8 entries it has on the
        // unchanged disc.
        EXPECT_EQ(map.JolietEntries().size(), 8u);
        // Checks each address both ways, so an area that is too long fails as surely as one that
        // is missing.
        for (uint32_t a = 150; a < 150 + SECTORS; ++a) {
            const IsoArea area = map.Locate(a).area;
            const bool named = std::find(c.rockRidge.begin(), c.rockRidge.end(), a) != c.rockRidge.end();
            if (named)
                EXPECT_EQ(area, IsoArea::ROCK_RIDGE) << a;
            else
                EXPECT_NE(area, IsoArea::ROCK_RIDGE) << a;
        }
    }
}

} // namespace
