// The file workflows in one call each, on the sample disc: every refusal
// writes nothing and tells the observer nothing, and what is written is
// what the counts say.
#include "disc/workflows.h"
#include "disc/disc_files.h"
#include "disc/repair_rules.h"
#include "disc/disc_scan.h"
#include "image_builder.h"
#include "samples/samples.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class SampleDisc : public testing::Test {
protected:
    void SetUp() override
    {
        SampleSummary summary;
        const std::vector<uint8_t> bytes = MakeSampleIsoImage(11, 300, summary);
        // The temporary stream closes at the end of the statement, so the whole image is on disk
        // before OpenDisc reads it on the next line.
        std::ofstream(bin, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
        ASSERT_EQ(OpenDisc(bin, {}, FILE_READ_SHARED, disc).refusal, DiscRefusal::NONE);
        std::ofstream(file) << "a file";
    }

    size_t Entries(const std::string &folder) const
    {
        // Something that is not a folder counts as 1 and a missing path as 0. A folder counts what
        // lies in it at any depth but not itself, so an empty one gives 0 too.
        if (!fs::is_directory(folder))
            return fs::exists(folder) ? 1 : 0;
        return std::distance(fs::recursive_directory_iterator(folder), {});
    }

    TempDir dir;
    const std::string bin = dir.File("disc.bin"), out = dir.File("out"), file = dir.File("file");
    Disc disc;
};

// What the observer heard, in order: "plan", then "item" for each item.
struct Heard : ExtractObserver {
    std::vector<std::string> told;
    void OnPlanned(const IsoMap &, const ExtractPlan &) override { told.push_back("plan"); }
    void OnItem(const ExtractPlan &, const ExtractedItem &) override { told.push_back("item"); }
};

TEST_F(SampleDisc, AnExtractionThatIsRefusedWritesNothing)
{
    const struct {
        const char *name;
        std::vector<std::string> paths;
        std::function<void(const std::string &)> before;  // makes what is at the folder
        bool overwrite;
        ExtractRefusal refusal;
    } cases[] = {
        {"a path not on the disc", {"/README.TXT", "/NOPE"}, [](const std::string &) {}, false,
         ExtractRefusal::UNKNOWN_PATHS},
        {"a file where the folder goes", {}, [](const std::string &at) { std::ofstream(at) << "x"; }, false,
         ExtractRefusal::FOLDER},
        {"a file in the way", {}, [](const std::string &at) {
             fs::create_directory(at);
             std::ofstream(at + "/README.TXT") << "x";
         }, false, ExtractRefusal::TARGETS},
        {"the image in the way", {}, [&](const std::string &at) {
             fs::create_directory(at);
             // A hard link gives the image a second name, so comparing paths would not show that
             // the target is the file being read. Overwriting is allowed in this case, and the
             // refusal must still come: writing README.TXT here would destroy the image. The
             // ASSERT leaves only this lambda, not the test.
             ASSERT_EQ(link(bin.c_str(), (at + "/README.TXT").c_str()), 0);
         }, true, ExtractRefusal::TARGETS},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ExtractRequest request;
        request.folder = dir.File("case" + std::to_string(n++));
        request.paths = c.paths;
        request.overwrite = c.overwrite;
        c.before(request.folder);
        // Counted after the case has put its own files there, so that the comparison below sees
        // only what the extraction added or removed.
        const size_t entries = Entries(request.folder);
        Heard heard;
        const Extraction e = ExtractFiles(disc, request, heard);
        EXPECT_EQ(e.refusal, c.refusal);
        EXPECT_FALSE(e.Whole());
        // Only items are counted: a refusal over targets may come after the plan has been told,
        // and this check leaves that open.
        EXPECT_EQ(std::count(heard.told.begin(), heard.told.end(), "item"), 0);
        EXPECT_EQ(Entries(request.folder), entries);
    }
    EXPECT_EQ(fs::file_size(bin), 300u * 2352);
}

TEST_F(SampleDisc, AnExtractionCountsWhatItWrote)
{
    ExtractRequest request;
    request.folder = out;
    request.jobs = 2;
    Heard heard;
    const Extraction e = ExtractFiles(disc, request, heard);
    ASSERT_EQ(e.refusal, ExtractRefusal::NONE);
    EXPECT_TRUE(e.Clean());
    EXPECT_EQ(e.written.files, 4u);
    EXPECT_EQ(e.written.directories, 1u);
    ASSERT_EQ(heard.told.size(), 1 + e.plan.items.size());
    EXPECT_EQ(heard.told.front(), "plan");
    // Not a whole number of 2048-byte blocks: 39 give 79,872 bytes and 40 give 81,920. The last
    // block therefore has to be cut to the file's own length.
    EXPECT_EQ(fs::file_size(fs::path(out) / "DATA" / "LEVEL1.BIN"), 81420u);
}

TEST_F(SampleDisc, OneFileIsRefusedBeforeAnythingIsWritten)
{
    // Each output name is taken under dir, where only disc.bin and file exist. "missing/new" has
    // no parent folder, and in "file/new" the parent is a plain file. The last case allows
    // overwriting and is refused all the same, because the target is the image being read.
    const struct {
        const char *path, *out;
        bool overwrite;
        FileRefusal refusal;
    } cases[] = {
        {"/README.TXT", "into/", false, FileRefusal::NAMES_FOLDER},
        {"/NOPE.TXT", "new", false, FileRefusal::NOT_FOUND},
        {"/DATA", "new", false, FileRefusal::DIRECTORY},
        {"/README.TXT", "missing/new", false, FileRefusal::NO_FOLDER},
        {"/README.TXT", "file/new", false, FileRefusal::NO_FOLDER},
        {"/README.TXT", "file", false, FileRefusal::TARGET},
        {"/README.TXT", "disc.bin", true, FileRefusal::TARGET},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.out);
        const FileExtraction got =
            ExtractFileTo(disc, c.path, FileForm::USER_DATA, dir.File(c.out), c.overwrite, nullptr);
        EXPECT_EQ(got.refusal, c.refusal);
        EXPECT_EQ(Entries(dir.path()), 2u);  // the image and the file, as they were
    }
    EXPECT_EQ(fs::file_size(bin), 300u * 2352);
    EXPECT_EQ(fs::file_size(file), 6u);
}

TEST_F(SampleDisc, OneFileIntoAFileOrABufferIsTheSameBytes)
{
    const std::string into = dir.File("level2");
    // The path is given in lower case here, and below in capitals with and without the ";1"
    // version suffix. All three spellings have to find the same file.
    const FileExtraction written = ExtractFileTo(disc, "/data/level2.bin", FileForm::USER_DATA, into, false, nullptr);
    ASSERT_EQ(written.refusal, FileRefusal::NONE);
    EXPECT_TRUE(written.done.Written());
    std::ifstream in(into, std::ios::binary);
    const std::vector<uint8_t> onDisk{std::istreambuf_iterator<char>(in), {}};

    // A null buffer of size 0 asks for the length alone: it is no refusal, and bytes says how
    // large a buffer the real call needs. One byte less than that is TOO_SMALL.
    const FileExtraction measured = ExtractFileToBuffer(disc, "/DATA/LEVEL2.BIN;1", FileForm::USER_DATA, nullptr, 0, nullptr);
    ASSERT_EQ(measured.refusal, FileRefusal::NONE);
    EXPECT_EQ(measured.bytes, onDisk.size());
    std::vector<uint8_t> buffer(onDisk.size());
    EXPECT_EQ(ExtractFileToBuffer(disc, "/DATA/LEVEL2.BIN", FileForm::USER_DATA, buffer.data(), buffer.size() - 1,
                                  nullptr).refusal,
              FileRefusal::TOO_SMALL);
    uint64_t asked = 0;
    const FileExtraction read = ExtractFileToBuffer(disc, "/DATA/LEVEL2.BIN", FileForm::USER_DATA, buffer.data(),
                                                    buffer.size(), [&](uint64_t, uint64_t total) {
                                                        EXPECT_EQ(total, onDisk.size());
                                                        ++asked;
                                                        // False lets the read go on, as the DONE status
                                                        // below confirms.
                                                        return false;
                                                    });
    EXPECT_EQ(read.done.data.status, DataStatus::DONE);
    // Without this the check of total inside the callback could pass by not being run at all.
    EXPECT_GT(asked, 0u);
    EXPECT_EQ(buffer, onDisk);
}

TEST_F(SampleDisc, TheIsoImageIsCheckedThenWrittenToItsVolumeSpace)
{
    EXPECT_EQ(MakeIsoImage(disc, dir.File("into/"), false, nullptr).refusal, IsoRefusal::NAMES_FOLDER);
    EXPECT_EQ(MakeIsoImage(disc, file, false, nullptr).refusal, IsoRefusal::TARGET);
    // Overwriting is allowed, so what refuses this call is that the target is the open image,
    // which conflict.image reports.
    const IsoImage onImage = MakeIsoImage(disc, bin, true, nullptr);
    EXPECT_EQ(onImage.refusal, IsoRefusal::TARGET);
    EXPECT_TRUE(onImage.conflict.image);
    EXPECT_EQ(fs::file_size(file), 6u);
    EXPECT_EQ(fs::file_size(bin), 300u * 2352);

    const std::string iso = dir.File("disc.iso");
    const IsoImage image = MakeIsoImage(disc, iso, false, nullptr);
    ASSERT_EQ(image.refusal, IsoRefusal::NONE);
    ASSERT_TRUE(image.written.finished);
    // The length follows the volume space of the file system and not the 300 sectors of the image.
    // The uint64_t keeps the multiplication in 64 bits.
    EXPECT_EQ(fs::file_size(iso), uint64_t{VolumeSpaceBlocks(SourceOfTrack(disc, disc.tracks.front()))} * 2048);
    // The stream's Form 2 sectors give their first 2048 bytes, the one whose
    // subheader copy is damaged too, once its own Form 2 EDC has put the
    // frame right: one run, in the stream, and no damage.
    ASSERT_EQ(image.written.data.troubles.size(), 1u);
    EXPECT_EQ(image.written.data.troubles[0].kind, TroubleKind::FORM2);
    // troubleFiles runs parallel to the list of troubles: entry 0 names the files that trouble 0
    // touches.
    EXPECT_EQ(image.troubleFiles[0], std::set<std::string>{"/STREAM.XA"});
    EXPECT_FALSE(image.Damaged());

    // A stream sector whose data fails its Form 2 EDC is damage that no
    // parity can restore, and said so, in the stream's words.
    const DataTrouble &stream = image.written.data.troubles[0];
    const uint64_t hit = stream.firstAddress + stream.sectors / 2;
    {
        // Opened for both reading and writing, as out alone would empty the file. The inner block
        // closes the stream, so the changed byte is on disk before the image is read again.
        std::fstream f(bin, std::ios::binary | std::ios::in | std::ios::out);
        // The image starts at address 150, so address 151 would begin at byte 2352. Byte 100 of a
        // sector lies past the 24 bytes of sync, header and subheader, in the data that the EDC
        // covers.
        f.seekp(static_cast<std::streamoff>((hit - 150) * 2352 + 100));
        f.put('\x5a');
    }
    const IsoImage damaged = MakeIsoImage(disc, iso, true, nullptr);
    ASSERT_EQ(damaged.refusal, IsoRefusal::NONE);
    bool form2Damaged = false;
    // Searched for and not taken by index, since the list may hold other runs of the stream as
    // well. The damaged run has to start exactly at the sector that was hit.
    for (const DataTrouble &t : damaged.written.data.troubles)
        form2Damaged = form2Damaged || (t.kind == TroubleKind::FORM2_DAMAGED && t.firstAddress == hit);
    EXPECT_TRUE(form2Damaged);
    EXPECT_TRUE(damaged.Damaged());
}

// Keeps every row, and stops the walk after the first when asked to.
struct Rows : DiscObserver {
    bool stopAtFirst = false;
    std::vector<TrackRow> rows;
    bool OnRow(size_t track, const SectorRow &row) override
    {
        // The row is copied with its track, as ListFiles needs the rows after the walk has ended.
        rows.push_back({row, track});
        return !stopAtFirst;
    }
};

TEST_F(SampleDisc, TheFilesOfAScanAndWhatItSaysOfTheDisc)
{
    Rows stopped;
    stopped.stopAtFirst = true;
    const DiscScan cut = ScanDisc(disc, stopped, 1);
    // Rows from a scan that was cut short would make unread files look whole, so the list is
    // refused.
    EXPECT_EQ(ListFiles(disc, cut, stopped.rows).refusal, FileListRefusal::SCAN);

    Rows all;
    const DiscScan scan = ScanDisc(disc, all, 1);
    EXPECT_EQ(scan.sectorKind, SECTOR_MODE2_FORM1);
    EXPECT_TRUE(scan.fileSystem);
    EXPECT_EQ(scan.afterFileSystem, 0u);
    const FileList list = ListFiles(disc, scan, all.rows);
    ASSERT_EQ(list.refusal, FileListRefusal::NONE);
    EXPECT_EQ(list.files.size(), 6u);  // the root, /DATA and four files
    EXPECT_TRUE(list.troubled);        // the sample's damage lies in its files
    uint64_t damaged = 0;
    // The four counts are added up because the test asks only that some file is troubled, whatever
    // the kind of damage.
    for (const FileHealth &f : list.files)
        damaged += f.codes + f.correctable + f.data + f.missing;
    EXPECT_GT(damaged, 0u);
}

} // namespace
