// `repair` and `restore`: what is rewritten, what is refused, and the backup
// that gives the original file back byte for byte.
#include "backup_bytes.h"
#include "cli_runner.h"
#include "image_builder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

// The names cover the offsets the tests below poke at. In the current format a record holds its
// address at 0, a checksum at 4, the sector at 8 and its own checksum in its last 4 bytes. In the
// first format the sector starts at 4 and no checksum follows.
enum { HEADER = BACKUP_HEADER, RECORD = BACKUP_RECORD, OLD_RECORD = BACKUP_OLD_RECORD };

// The stream is a temporary that closes at the end of the statement, so the bytes are on disk
// before the next command opens the file. Truncation matters where one path is reused for spoilt
// backups of different lengths, and an empty vector leaves an empty file.
void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A 90-sector image whose sectors 180, 200 and 230 carry damage that a
// rebuild mends completely (sync, ECC, header address), and its clean twin.
class CliRepair : public testing::Test {
protected:
    // Each change trips exactly one check. Byte 7 is 0xFF in a sound sync pattern, and byte 2300
    // lies in the Q parity, which runs from 2248 to 2351. Sector 230 gets the header of 231, and
    // Mode 2 codes leave the header address out, so no EDC or parity fails with it. The image is
    // read back into original, the reference for every "nothing was written" check.
    void SetUp() override
    {
        clean = TestImage::Clean(90);
        TestImage damaged = clean;
        damaged.At(180)[7] = 0x00;
        damaged.At(200)[2300] ^= 0x22;
        WriteSectorHeader(damaged.At(230).data(), SECTOR_MODE2_FORM1, 231);
        damaged.WriteTo(image);
        original = ReadFileBytes(image);
    }

    // The directory has to be declared before the two paths, because members are initialised in
    // declaration order and both paths call dir.File. The backup is only a name here: no such file
    // exists until a repair is asked to make one.
    TempDir dir;
    const std::string image = dir.File("game.bin");
    const std::string backup = dir.File("game.dvb");
    TestImage clean;
    std::vector<uint8_t> original;
};

// The exit status is part of what is tested: repair gives 0 when it did its work, scan gives 1
// while something is listed and 0 when nothing is, and a refusal gives 2.
TEST_F(CliRepair, RewritesEveryListedSectorThenTheScanIsClean)
{
    const CliRun run = RunCli({"repair", image});
    EXPECT_EQ(run.status, 0);
    // The time is the address in frames of 1/75 second: 230 = 3 * 75 + 5, hence 00:03:05.
    EXPECT_EQ(run.out, "180 00:02:30 sync codes regenerated\n"
                       "200 00:02:50 ecc-q codes regenerated\n"
                       "230 00:03:05 address codes regenerated\n");
    // Rows go to standard output and notes to standard error, so both can be compared whole and a
    // stray message on either one fails the test.
    EXPECT_EQ(run.err, "dravonis-cli: " + image + ": no file system found\n"
                       "dravonis-cli: " + image + ": 3 sectors rewritten\n");
    EXPECT_EQ(ReadFileBytes(image), clean.Bytes());
    EXPECT_FALSE(std::filesystem::exists(backup));

    const CliRun rescan = RunCli({"scan", image});
    EXPECT_EQ(rescan.status, 0);
    EXPECT_EQ(rescan.out, "");
}

TEST_F(CliRepair, SectorOptionLimitsTheRepair)
{
    // Both spellings of the option are used on purpose, and the two values add up instead of the
    // last one winning.
    const CliRun run = RunCli({"repair", image, "--sector", "200", "--sector=230"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "200 00:02:50 ecc-q codes regenerated\n230 00:03:05 address codes regenerated\n");
    const CliRun rescan = RunCli({"scan", image});
    EXPECT_EQ(rescan.status, 1);
    EXPECT_EQ(rescan.out, "180 00:02:30 sync codes\n");

    // Comma lists name several at once.
    EXPECT_EQ(RunCli({"repair", image, "--sector", "180,180"}).out, "180 00:02:30 sync codes regenerated\n");
    // Naming 180 twice gave one row and one rewrite. The two partial repairs together must leave
    // the same bytes as a single full one.
    EXPECT_EQ(ReadFileBytes(image), clean.Bytes());
}

TEST_F(CliRepair, AnUnlistedAddressIsRefusedAndNothingIsWritten)
{
    // Sector 200 is listed and could be repaired, but 201 is not. The whole request has to be
    // checked before the first write, or 200 would be changed and a backup left behind by a
    // command that failed.
    const CliRun run = RunCli({"repair", image, "--sector", "200", "--sector", "201", "--backup", backup});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "dravonis-cli: " + image + ": sector 201 is not listed by the scan; nothing was written\n");
    EXPECT_EQ(ReadFileBytes(image), original);
    EXPECT_FALSE(std::filesystem::exists(backup));
}

// A header holds addresses up to 99:59:74 (449999). A sector past it is
// listed, but no repair writes it (its minute byte would be 0xA0, no BCD),
// and the repair says why; a sector before it is regenerated.
TEST(CliRepairLastAddress, ASectorPast99_59_74IsListedButNeverWritten)
{
    // The 200 sectors run from 449900 to 450099, so the last address a header can hold falls
    // inside the file. One damaged sector lies on each side of it: 449950 is 99:59:25 and 450050
    // is 100:00:50.
    TempDir dir;
    const std::string image = dir.File("late.bin");
    const uint32_t first = 449900;
    std::vector<uint8_t> bytes;
    for (uint32_t a = first; a < first + 200; ++a) {
        Sector s = MakeSector(SECTOR_MODE2_FORM1, a);
        if (a == 449950 || a == 450050)
            s[1000] ^= 0x01;  // a data byte: the EDC and parity disagree with it
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    // The option gives the address of the file's first sector, from which the listed addresses are
    // counted. Being past the limit does not stop a sector from being examined and diagnosed.
    const CliRun scan = RunCli({"scan", image, "--first-address", "449900"});
    EXPECT_EQ(scan.status, 1);
    EXPECT_EQ(scan.out, "449950 99:59:25 edc,ecc-p,ecc-q correctable:1\n"
                        "450050 100:00:50 edc,ecc-p,ecc-q correctable:1\n");

    // The empty list stands for plain repair, as it adds no argument. The limit has to hold in all
    // three modes, even where the parity could give the byte back.
    for (const std::vector<std::string> &mode : std::vector<std::vector<std::string>>{{}, {"--correct"}, {"--correct-only"}}) {
        std::vector<std::string> args{"repair", image, "--first-address", "449900", "--sector", "450050"};
        args.insert(args.end(), mode.begin(), mode.end());
        const CliRun repair = RunCli(args);
        EXPECT_EQ(repair.status, 2);
        EXPECT_EQ(repair.out, "450050 100:00:50 edc,ecc-p,ecc-q correctable:1 failed\n");
        EXPECT_NE(repair.err.find("1 sector lies past 99:59:74 (449999), the last address a sector header can hold: "
                                  "listed, but never regenerated (a header's minutes are two BCD digits)"),
                  std::string::npos)
            << repair.err;
        // This also keeps the rounds independent: each mode meets the same damaged file as the one
        // before.
        EXPECT_EQ(ReadFileBytes(image), bytes);
    }
    // The same file, option and kind of damage below the limit succeed, which shows that the
    // address alone caused the failures above.
    const CliRun before = RunCli({"repair", image, "--first-address", "449900", "--sector", "449950", "--correct"});
    EXPECT_EQ(before.status, 0) << before.err;
    EXPECT_EQ(before.out, "449950 99:59:25 edc,ecc-p,ecc-q correctable:1 corrected\n");
}

TEST_F(CliRepair, BackupThenRestoreGivesBackTheOriginalFile)
{
    // The image is made private first so that the mode check below can fail: a backup created as
    // 0644 would leave 0044 after the image's 0600 bits are masked out.
    chmod(image.c_str(), 0600);
    const CliRun repair = RunCli({"repair", image, "--backup", backup, "--sector", "180,230"});
    ASSERT_EQ(repair.status, 0) << repair.err;

    // Header, then each record: address, the checksum of the sector as the
    // repair wrote it, the sector as it was, the record's checksum.
    const std::vector<uint8_t> saved = ReadFileBytes(backup);
    // Two records and no more: sector 200 is damaged too, but it was not asked for, so it is
    // neither rewritten nor saved.
    ASSERT_EQ(saved.size(), HEADER + 2u * RECORD);
    EXPECT_EQ(std::string(saved.begin(), saved.begin() + 8), "DRAVBAK2");
    EXPECT_EQ(GetLe(saved.data() + 8, 8), original.size());
    EXPECT_EQ(saved[16], 2);
    // The header's checksum covers the 20 bytes before it: the format mark, the image size and the
    // record count.
    EXPECT_EQ(GetLe(saved.data() + 20, 4), ReferenceCrc32(saved.data(), 20));
    const std::vector<uint8_t> repaired = ReadFileBytes(image);
    // Records stand in ascending address order, whatever is written. Each ties two states
    // together: the checksum at 4 is that of the sector in the repaired file, the bytes at 8 come
    // from the file before the repair.
    for (int i = 0; i < 2; ++i) {
        const uint8_t *record = saved.data() + HEADER + i * RECORD;
        const uint32_t address = i == 0 ? 180 : 230;
        EXPECT_EQ(GetLe(record, 4), address);
        EXPECT_EQ(GetLe(record + 4, 4), ReferenceCrc32(repaired.data() + SectorOffset(address), CD_SECTOR_SIZE));
        EXPECT_TRUE(std::equal(record + 8, record + 8 + CD_SECTOR_SIZE, original.begin() + SectorOffset(address)));
        EXPECT_EQ(GetLe(record + RECORD - 4, 4), ReferenceCrc32(record, RECORD - 4));
    }
    // Without this the restore below would prove nothing, since an image that was never changed
    // equals its original too.
    EXPECT_NE(repaired, original);
    struct stat imageInfo {}, backupInfo {};
    stat(image.c_str(), &imageInfo);
    stat(backup.c_str(), &backupInfo);
    EXPECT_EQ(backupInfo.st_mode & 0777 & ~(imageInfo.st_mode & 0777), 0u) << "wider than the image";

    const CliRun restore = RunCli({"restore", image, backup});
    EXPECT_EQ(restore.status, 0);
    EXPECT_EQ(restore.out, "180 00:02:30 restored\n230 00:03:05 restored\n");
    EXPECT_EQ(restore.err, "dravonis-cli: " + image + ": 2 sectors restored\n");
    EXPECT_EQ(ReadFileBytes(image), original);
}

TEST_F(CliRepair, AnExistingBackupFileIsNeverOverwritten)
{
    { std::ofstream(backup) << "an older backup"; }
    // The stream above closed with its block, so the old text is on disk before the command looks
    // for the file. The refusal has to come before the image is touched, or the repair would have
    // no backup.
    const CliRun run = RunCli({"repair", image, "--backup", backup});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(backup + ": The backup file already exists"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileBytes(image), original);
    const std::vector<uint8_t> kept = ReadFileBytes(backup);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "an older backup");
}

TEST_F(CliRepair, RestoreRefusesAnUnsoundBackupAndWritesNothing)
{
    // The full repair gives three records, 180, 200 and 230, at indexes 0, 1 and 2. The cases
    // below count on that order and number.
    ASSERT_EQ(RunCli({"repair", image, "--backup", backup}).status, 0);
    const std::vector<uint8_t> repaired = ReadFileBytes(image);
    const std::vector<uint8_t> good = ReadFileBytes(backup);

    // Each case changes a copy of a good backup through spoil and names a part of the message it
    // must cause, so a refusal for the wrong reason fails as well.
    struct Case {
        const char *name;
        std::function<void(std::vector<uint8_t> &)> spoil;
        const char *text;
    };
    const Case cases[] = {
        {"truncated", [](std::vector<uint8_t> &b) { b.pop_back(); }, "truncated or damaged"},
        {"trailing byte", [](std::vector<uint8_t> &b) { b.push_back(0); }, "truncated or damaged"},
        {"a flipped byte in a sector", [](std::vector<uint8_t> &b) { b[HEADER + 8 + 1000] ^= 1; },
         "a checksum does not match"},
        {"a flipped byte in the header", [](std::vector<uint8_t> &b) { b[9] ^= 1; }, "a checksum does not match"},
        {"addresses out of order",
         [](std::vector<uint8_t> &b) {
             // The second record's address goes from 200 to 170, below the 180 before it. Both fit
             // in the low byte of the little-endian field, so one assignment is enough. Reseal
             // follows so that the order, not a stale checksum, is what gets refused.
             b[HEADER + RECORD] = 170;
             Reseal(b);
         },
         "truncated or damaged"},
        {"past the end",
         [](std::vector<uint8_t> &b) {
             // The third address becomes 250, while 90 sectors from 150 end at 239. The order 180,
             // 200, 250 is still ascending, so only the range is wrong.
             b[HEADER + 2 * RECORD] = 250;
             Reseal(b);
         },
         "truncated or damaged"},
        {"other image size",
         [](std::vector<uint8_t> &b) {
             // The size field's low byte changes, so 211680 (90 * 2352) reads as 211681. The
             // header case above also alters the size field but is not resealed, and must be
             // reported as a checksum mismatch instead.
             b[8] ^= 1;
             Reseal(b);
         },
         "an image of another size"},
        {"not a backup", [](std::vector<uint8_t> &b) { b[0] = 'X'; }, "isn't a Dravonis backup"},
        {"empty", [](std::vector<uint8_t> &b) { b.clear(); }, "isn't a Dravonis backup"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> spoilt = good;
        c.spoil(spoilt);
        const std::string path = dir.File("spoilt.dvb");
        WriteBytes(path, spoilt);
        const CliRun run = RunCli({"restore", image, path});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.text), std::string::npos) << run.err;
        // The image must still be as the repair left it after every refusal, which also gives each
        // case the same starting point.
        EXPECT_EQ(ReadFileBytes(image), repaired);
    }
    const CliRun missing = RunCli({"restore", image, dir.File("none.dvb")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "dravonis-cli: " + dir.File("none.dvb") + ": Error opening file: no such file.\n");
    const CliRun noImage = RunCli({"restore", dir.File("none.bin"), backup});
    EXPECT_EQ(noImage.status, 2);
    EXPECT_EQ(noImage.err, "dravonis-cli: " + dir.File("none.bin") + ": Error opening file: no such file.\n");
    // A backup that is no regular file is refused before it is read.
    const std::string fifo = dir.File("fifo.dvb");
    // Reading any of these blindly would go wrong in its own way: opening a pipe with no writer
    // blocks, /dev/zero never ends, and a folder has no bytes to read.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string &notFile : {fifo, std::string("/dev/zero"), dir.path()}) {
        const CliRun run = RunCli({"restore", image, notFile});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(notFile + ": Error opening file: it is"), std::string::npos) << run.err;
        EXPECT_EQ(ReadFileBytes(image), repaired);
    }
}

// A backup goes back only onto the image its repair left: not onto another
// image of the same size, nor onto the image edited since, unless --force.
TEST_F(CliRepair, RestoreRefusesAnImageThatIsNotAsTheRepairLeftIt)
{
    ASSERT_EQ(RunCli({"repair", image, "--backup", backup}).status, 0);
    const std::string other = dir.File("other.bin");
    // The repaired image equals the clean one, so this image differs from it only in sector 180.
    // Sectors 200 and 230 would pass, yet a single mismatch must stop the whole restore before any
    // of them is written.
    TestImage otherImage = TestImage::Clean(90);
    otherImage.At(180)[500] ^= 0x01;  // its data differ from the repaired image's
    otherImage.WriteTo(other);
    const std::vector<uint8_t> otherBytes = ReadFileBytes(other);

    const CliRun onOther = RunCli({"restore", other, backup});
    EXPECT_EQ(onOther.status, 2);
    EXPECT_EQ(onOther.out, "");
    EXPECT_NE(onOther.err.find(other + ": Sector 180 no longer holds what the repair wrote"), std::string::npos)
        << onOther.err;
    EXPECT_EQ(ReadFileBytes(other), otherBytes);

    // Edited after the repair: refused; --force puts the backup back anyway.
    Sector edited = ReadSectorAt(image, 230);
    // Byte 100 is user data in a sector the backup holds, so its checksum no longer matches what
    // the repair wrote.
    edited[100] ^= 1;
    WriteSectorAt(image, 230, edited);
    const std::vector<uint8_t> before = ReadFileBytes(image);
    EXPECT_EQ(RunCli({"restore", image, backup}).status, 2);
    EXPECT_EQ(ReadFileBytes(image), before);
    // Forcing discards the later edit: sector 230 goes back to its state before the repair, and so
    // the file equals the original again.
    const CliRun forced = RunCli({"restore", image, backup, "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(ReadFileBytes(image), original);
}

// Backups of the first format carry no checksums: restored as before, with
// a note that nothing could be checked.
TEST_F(CliRepair, RestoresABackupOfTheFirstFormat)
{
    // Only sector 200 is repaired because the hand-made backup below has one record. Sectors 180
    // and 230 keep their damage, as they do in original.
    ASSERT_EQ(RunCli({"repair", image, "--sector", "200"}).status, 0);
    // The zero fill matters: the 4 bytes at 20, where the newer format keeps its header checksum,
    // must be zero here, and the first refusal below sets one of their bits.
    std::vector<uint8_t> old(HEADER + OLD_RECORD, 0);
    std::memcpy(old.data(), "DRAVBAK1", 8);
    PutLe(old.data() + 8, original.size(), 8);
    PutLe(old.data() + 16, 1, 4);
    PutLe(old.data() + HEADER, 200, 4);
    std::copy(original.begin() + SectorOffset(200), original.begin() + SectorOffset(200) + CD_SECTOR_SIZE,
              old.begin() + HEADER + 4);
    WriteBytes(backup, old);

    // Refused, it is said to be refused, and never "restored as it stands".
    const std::vector<uint8_t> repaired = ReadFileBytes(image);
    // Nothing has to be resealed in this format, so flipping one bit at the given offset reaches
    // the check of that field directly.
    const struct {
        const char *name;
        size_t at;
        const char *said;
    } refusals[] = {{"its zero field set", 20, "This isn't a Dravonis backup file."},
                    {"another size", 8, "The backup was made from an image of another size"}};
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.name);
        std::vector<uint8_t> spoilt = old;
        spoilt[r.at] ^= 1;
        WriteBytes(dir.File("spoilt.dvb"), spoilt);
        const CliRun refused = RunCli({"restore", image, dir.File("spoilt.dvb")});
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.err.find(r.said), std::string::npos) << refused.err;
        EXPECT_EQ(refused.err.find("restored as it stands"), std::string::npos) << refused.err;
        EXPECT_EQ(ReadFileBytes(image), repaired);
    }

    const CliRun run = RunCli({"restore", image, backup});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "200 00:02:50 restored\n");
    EXPECT_NE(run.err.find("without checksums"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileBytes(image), original);
}

// The two arguments swapped: the backup is named as what it is, and
// neither file is touched.
TEST_F(CliRepair, ABackupGivenWhereTheImageGoesIsNamed)
{
    ASSERT_EQ(RunCli({"repair", image, "--backup", backup}).status, 0);
    const std::vector<uint8_t> repaired = ReadFileBytes(image), saved = ReadFileBytes(backup);
    const CliRun run = RunCli({"restore", backup, image});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "dravonis-cli: " + backup + ": the first argument is a backup; the image comes first\n");
    EXPECT_EQ(ReadFileBytes(image), repaired);
    EXPECT_EQ(ReadFileBytes(backup), saved);
    const CliRun scan = RunCli({"scan", backup});
    EXPECT_EQ(scan.status, 2);
    EXPECT_NE(scan.err.find("a Dravonis backup, not an image"), std::string::npos) << scan.err;
}

// Where the account of the writes cannot be printed, the command fails.
TEST_F(CliRepair, AFullStandardOutputIsAnError)
{
    // Every write to /dev/full fails for lack of space. Scan goes first because it needs damaged
    // sectors to have rows to print. The error outranks the usual status, which would be 1 for
    // this scan and 0 for this repair.
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{"scan", image}, {"repair", image}}) {
        SCOPED_TRACE(args[0]);
        const CliRun run = RunCliWithOutputTo(args, "/dev/full");
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("dravonis-cli: Error writing standard output."), std::string::npos) << run.err;
    }
}

TEST_F(CliRepair, ABackupPathThatIsAFolderIsCalledSo)
{
    const CliRun run = RunCli({"repair", image, "--backup", dir.path()});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "dravonis-cli: " + dir.path() +
                           ": The backup path is a folder; name a new file. Nothing was written to the image.\n");
    EXPECT_EQ(ReadFileBytes(image), original);
}

TEST_F(CliRepair, NothingListedMeansNothingToDo)
{
    // This replaces the damaged image that SetUp wrote.
    clean.WriteTo(image);
    const CliRun run = RunCli({"repair", image, "--json"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "dravonis-cli: " + image + ": 0 sectors rewritten\n");
    EXPECT_EQ(ReadFileBytes(image), clean.Bytes());
}

TEST_F(CliRepair, JsonLinesCarryTheOutcome)
{
    const CliRun run = RunCli({"repair", image, "--json", "--sector", "200"});
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> lines = Lines(run.out);
    // One object per sector and nothing after it: unlike the JSON of scan, that of repair ends
    // without a summary line.
    ASSERT_EQ(lines.size(), 1u);
    std::map<std::string, std::string> f;
    ASSERT_TRUE(ParseJsonObject(lines[0], f)) << lines[0];
    // The whole map is compared, so an added or dropped field fails too. No byte was corrected,
    // because the parity was rebuilt from the data and not used to mend it. An image given without
    // a cue sheet counts as track 1.
    const std::map<std::string, std::string> expected{
        {"address", "200"},     {"msf", "00:02:50"},       {"reasons", "ecc-q"}, {"diagnosis", "codes"},
        {"corrected_bytes", "0"}, {"outcome", "regenerated"}, {"track", "1"},       {"track_file", image}};
    EXPECT_EQ(f, expected);
}

// Damaged data against edited data: sector 180 has one flipped data byte
// (its parity gives the original back), 200 a run of new data (an edit, or
// damage beyond the code), 205 a damaged EDC only.
class CliCorrect : public testing::Test {
protected:
    void SetUp() override
    {
        // Sixty sectors run from 150 to 209, which takes in all three damaged addresses.
        clean = TestImage::Clean(60);
        damaged = clean;
        damaged.At(180)[1000] ^= 0x01;
        // Rows of new text over half the sector: more than its parity
        // can explain (a short run would look like damage it can undo).
        for (int i = 0; i < 1024; ++i)
            damaged.At(200)[CD_FORM1_DATA_OFFSET + 100 + i] = static_cast<uint8_t>('A' + i % 26);
        damaged.At(205)[CD_FORM1_EDC_OFFSET + 1] ^= 0x80;
        damaged.WriteTo(image);
    }

    // The sector of address in the image file as it is now.
    Sector SectorNow(uint32_t address)
    {
        // The file is read again on every call, so the result reflects the last command run on it.
        const std::vector<uint8_t> bytes = ReadFileBytes(image);
        Sector sector{};
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(SectorOffset(address)), CD_SECTOR_SIZE, sector.begin());
        return sector;
    }

    TempDir dir;
    const std::string image = dir.File("disc.bin");
    const std::string backup = dir.File("disc.dvb");
    // A corrected sector is compared with clean, and one that was left alone or sealed with its
    // current data is compared with damaged.
    TestImage clean, damaged;
};

TEST_F(CliCorrect, ScanTellsDamagedDataFromAnEditAndFromDamagedCodes)
{
    const CliRun run = RunCli({"scan", image});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "180 00:02:30 edc,ecc-p,ecc-q correctable:1\n"
                       "200 00:02:50 edc,ecc-p,ecc-q data\n"
                       "205 00:02:55 edc codes\n");
}

TEST_F(CliCorrect, CorrectGivesTheFlippedByteBackAndRegeneratesTheRest)
{
    const CliRun run = RunCli({"repair", image, "--correct"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "180 00:02:30 edc,ecc-p,ecc-q correctable:1 corrected\n"
                       "200 00:02:50 edc,ecc-p,ecc-q data regenerated\n"
                       "205 00:02:55 edc codes regenerated\n");
    // Only the last line is compared, since other notes may come before the count.
    EXPECT_EQ(Lines(run.err).back(), "dravonis-cli: " + image + ": 3 sectors rewritten (1 corrected, 2 regenerated)");
    EXPECT_EQ(SectorNow(180), clean.At(180));
    EXPECT_EQ(SectorNow(205), clean.At(205));
    // The edit is kept, now with codes that match it.
    Sector edited = damaged.At(200);
    // The expected sector is made from the damaged copy, not the clean one: the new text stays and
    // only the codes around it are computed again.
    RebuildForm1Sector(edited.data(), 200);
    EXPECT_EQ(SectorNow(200), edited);
    EXPECT_EQ(RunCli({"scan", image}).status, 0);
}

TEST_F(CliCorrect, PlainRepairSealsTheCurrentDataIn)
{
    ASSERT_EQ(RunCli({"repair", image}).status, 0);
    Sector flipped = damaged.At(180), edited = damaged.At(200);
    // The flipped byte in 180 is kept and gets matching codes, so a later scan can no longer tell
    // it from sound data. That is the price of plain repair, and the reason the correcting modes
    // exist beside it.
    RebuildForm1Sector(flipped.data(), 180);
    RebuildForm1Sector(edited.data(), 200);
    EXPECT_EQ(SectorNow(180), flipped);
    EXPECT_EQ(SectorNow(200), edited);
    EXPECT_EQ(SectorNow(205), clean.At(205));
}

TEST_F(CliCorrect, CorrectOnlyLeavesEveryOtherSectorUntouched)
{
    const CliRun run = RunCli({"repair", image, "--correct-only", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u);
    std::vector<std::string> outcomes;
    for (const std::string &line : lines) {
        std::map<std::string, std::string> f;
        ASSERT_TRUE(ParseJsonObject(line, f)) << line;
        outcomes.push_back(f["address"] + " " + f["diagnosis"] + " " + f["corrected_bytes"] + " " + f["outcome"]);
    }
    EXPECT_EQ(outcomes, (std::vector<std::string>{"180 correctable 1 corrected", "200 data 0 left", "205 codes 0 left"}));
    EXPECT_EQ(Lines(run.err).back(),
              "dravonis-cli: " + image + ": 1 sector rewritten (1 corrected, 0 regenerated), 2 left as they were");
    // Comparing the whole file with the damaged image, one sector replaced, shows that the two
    // left sectors were not even partly rewritten.
    TestImage expected = damaged;
    expected.At(180) = clean.At(180);
    EXPECT_EQ(ReadFileBytes(image), expected.Bytes());
    // Sectors that were left stay listed, although the repair itself ended with status 0.
    EXPECT_EQ(RunCli({"scan", image}).out, "200 00:02:50 edc,ecc-p,ecc-q data\n205 00:02:55 edc codes\n");
}

// The backup holds what each repair wrote, whatever it was: only the
// sectors written, and restore gives the image back byte for byte.
TEST_F(CliCorrect, BackupAndRestoreFollowWhatTheRepairWrote)
{
    const std::vector<uint8_t> before = ReadFileBytes(image);
    for (const char *mode : {"--correct", "--correct-only"}) {
        SCOPED_TRACE(mode);
        // The second round would otherwise be refused, as an existing backup is never overwritten.
        // In the first round there is no file, and remove then just returns false.
        std::filesystem::remove(backup);
        ASSERT_EQ(RunCli({"repair", image, mode, "--backup", backup}).status, 0);
        const std::vector<uint8_t> saved = ReadFileBytes(backup);
        ASSERT_GE(saved.size(), 24u);
        // The count is that of sectors written, not listed: --correct writes all three,
        // --correct-only just sector 180. The size check above keeps this read inside the header.
        EXPECT_EQ(GetLe(saved.data() + 16, 4), std::string(mode) == "--correct" ? 3u : 1u);
        const CliRun restore = RunCli({"restore", image, backup});
        EXPECT_EQ(restore.status, 0) << restore.err;
        EXPECT_EQ(ReadFileBytes(image), before);
    }
    // The two modes contradict each other on what to do with sectors that cannot be corrected, so
    // together they are refused before anything is written.
    EXPECT_EQ(RunCli({"repair", image, "--correct", "--correct-only"}).status, 2);
    EXPECT_EQ(ReadFileBytes(image), before);
}

} // namespace
