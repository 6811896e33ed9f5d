// Extraction in-process: the names a folder may take, record dates, files
// bounded by the image, links planted after the check, and an ISO image
// that a stop leaves nowhere.
#include "disc/disc.h"
#include "words/words.h"
#include "image_builder.h"
#include "samples/samples.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>

namespace fs = std::filesystem;

namespace {

struct BufferSink : DataSink {
    std::vector<uint8_t> bytes;
    int stopAfter = -1;  // blocks, or -1 for never
    bool Write(const uint8_t *data, size_t size) override
    {
        bytes.insert(bytes.end(), data, data + size);
        return true;
    }
    bool StopRequested() override { return stopAfter >= 0 && stopAfter-- == 0; }
};

TEST(Extract, NamesAFolderMayTake)
{
    const struct {
        const char *name, *kept;
        NameProblem why;
    } cases[] = {
        {"README.TXT", "README.TXT", NameProblem::NONE},
        {"README.", "README", NameProblem::NONE},
        {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC", NameProblem::NONE},
        {".", nullptr, NameProblem::DOT},
        {"..", nullptr, NameProblem::DOT},
        {"...", nullptr, NameProblem::DOT},  // ".." once its trailing dot is dropped
        {"", nullptr, NameProblem::DOT},
        {"../X", nullptr, NameProblem::SEPARATOR},
        {"A/B", nullptr, NameProblem::SEPARATOR},
        {"A\\B", nullptr, NameProblem::SEPARATOR},
        {"C:D", nullptr, NameProblem::SEPARATOR},
        {"TAB\tX", nullptr, NameProblem::CONTROL},
        {"DEL\x7F", nullptr, NameProblem::CONTROL},
    };
    for (const auto &c : cases) {
        std::string name = c.name;
        SCOPED_TRACE(name);
        EXPECT_EQ(CheckedName(name), c.why);
        if (c.kept) {
            EXPECT_EQ(name, c.kept);
        }
    }
    std::string withNul("A\0B", 3);
    EXPECT_EQ(CheckedName(withNul), NameProblem::CONTROL);
}

TEST(Extract, RecordDatesInUtc)
{
    EXPECT_EQ(SecondsOfIsoDate({120, 5, 6, 7, 8, 9, 0}), 1588748889);   // 2020-05-06 07:08:09 GMT
    EXPECT_EQ(SecondsOfIsoDate({120, 5, 6, 8, 8, 9, 4}), 1588748889);   // the same at GMT+1
    EXPECT_EQ(SecondsOfIsoDate({70, 1, 1, 0, 0, 0, 0}), 0);
    EXPECT_EQ(SecondsOfIsoDate({0, 0, 0, 0, 0, 0, 0}), NO_FILE_TIME);  // no date recorded
}

class SampleDiscFiles : public testing::Test {
protected:
    void SetUp() override
    {
        SampleSummary summary;
        const std::vector<uint8_t> bytes = MakeSampleIsoImage(7, 300, summary);
        std::ofstream(bin, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
        ASSERT_EQ(OpenDisc(bin, {}, FILE_READ_SHARED, disc).refusal, DiscRefusal::NONE);
        map = ReadDiscFiles(disc);
        ASSERT_TRUE(map.Found()) << IsoProblemText(map.Why(), map.ProblemBlock());
        source = SourceOfTrack(disc, disc.tracks.front());
    }

    TempDir dir;
    const std::string bin = dir.File("disc.bin"), out = dir.File("out"), outside = dir.File("outside");
    Disc disc;
    IsoMap map;
    SectorSource source;
};

// A record that claims more than the image holds gives what the image
// holds, and says where the rest would have been.
TEST_F(SampleDiscFiles, NoFileIsLongerThanTheImage)
{
    IsoEntry hostile = map.Entries()[2];  // a Form 1 file
    hostile.extents = {{290, 0xFFFFF000u, 0, 0, 0}};
    hostile.size = 0xFFFFF000u;
    BufferSink sink;
    const DataResult got = ReadFileData(source, hostile, FileForm::USER_DATA, sink);
    EXPECT_EQ(got.status, DataStatus::DONE);
    EXPECT_EQ(sink.bytes.size(), 10u * 2048);  // blocks 290..299
    ASSERT_EQ(got.troubles.size(), 1u);
    EXPECT_EQ(got.troubles[0].kind, TroubleKind::PAST_IMAGE);
    EXPECT_EQ(got.troubles[0].firstByte, 10u * 2048);
    EXPECT_EQ(got.troubles[0].endByte, 0xFFFFF000u);
}

// The one check of an output's target, case by case: what may be written
// (nothing there; a folder to write into; with overwrite, a regular file
// of one name) and what never (a file of the image by any name, a file of
// several names, a link, a FIFO, a device; a folder where a file goes).
TEST(Extract, TheCheckOfATarget)
{
    TempDir dir;
    const std::string image = dir.File("image.bin"), elsewhere = dir.File("elsewhere");
    std::ofstream(image) << "image";
    std::ofstream(elsewhere) << "elsewhere";
    FileIdentity imageIdentity;
    ASSERT_EQ(PathFileIdentity(image.c_str(), &imageIdentity), 0);
    const std::vector<FileIdentity> discFiles{imageIdentity};
    const struct {
        const char *name;
        std::function<bool(const std::string &)> make;  // false: skipped (a device needs root)
        bool directory, overwrite, fits;
        TargetKind found;
        bool isImage, linked;
    } cases[] = {
        {"nothing", [](const std::string &) { return true; }, false, false, true, TargetKind::MISSING, false, false},
        {"a file", [](const std::string &at) { return bool(std::ofstream(at) << "x"); }, false, false, false,
         TargetKind::FILE, false, false},
        {"a file, overwritten", [](const std::string &at) { return bool(std::ofstream(at) << "x"); }, false, true, true,
         TargetKind::FILE, false, false},
        {"the image by a second name", [&](const std::string &at) { return link(image.c_str(), at.c_str()) == 0; },
         false, true, false, TargetKind::FILE, true, true},
        {"a file of two names", [&](const std::string &at) { return link(elsewhere.c_str(), at.c_str()) == 0; }, false,
         true, false, TargetKind::FILE, false, true},
        {"a folder for a file", [](const std::string &at) { return fs::create_directory(at); }, false, true, false,
         TargetKind::FOLDER, false, false},
        {"a folder for a folder", [](const std::string &at) { return fs::create_directory(at); }, true, false, true,
         TargetKind::FOLDER, false, false},
        {"a link to a file", [&](const std::string &at) { return symlink(elsewhere.c_str(), at.c_str()) == 0; }, false,
         true, false, TargetKind::LINK, false, false},
        {"a link to a folder", [&](const std::string &at) { return symlink(dir.path().c_str(), at.c_str()) == 0; },
         true, true, false, TargetKind::LINK, false, false},
        {"a FIFO", [](const std::string &at) { return mkfifo(at.c_str(), 0600) == 0; }, false, true, false,
         TargetKind::OTHER, false, false},
        {"a device", [](const std::string &at) { return geteuid() == 0 && mknod(at.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
         false, true, false, TargetKind::OTHER, false, false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir.File("case" + std::to_string(n++));
        fs::create_directory(folder);
        if (!c.make(folder + "/T")) {
            std::cout << "skipped (needs root): " << c.name << "\n";
            continue;
        }
        TargetConflict conflict;
        EXPECT_EQ(CheckTarget(folder, {"T"}, c.directory, c.overwrite, discFiles, conflict), c.fits);
        EXPECT_EQ(conflict.found, c.found);
        EXPECT_EQ(conflict.image, c.isImage);
        EXPECT_EQ(conflict.linked, c.linked);
    }
}

// Links put in place after the targets were checked are neither followed
// nor written through, even with overwriting.
TEST_F(SampleDiscFiles, LinksPlantedAfterTheCheckLeadNowhere)
{
    const ExtractPlan plan = PlanExtraction(map, {});
    ASSERT_TRUE(CheckTargets(out, plan, true, {}).empty());
    fs::create_directories(outside);
    std::ofstream(fs::path(outside) / "victim") << "keep";
    fs::create_directories(out);
    fs::create_symlink(fs::path(outside) / "victim", fs::path(out) / "README.TXT");
    fs::create_symlink(outside, fs::path(out) / "DATA");

    struct Quiet : ExtractObserver {
        std::vector<ExtractedItem> done;
        void OnItem(const ExtractPlan &, const ExtractedItem &d) override { done.push_back(d); }
    } observer;
    const ExtractResult result = WriteExtraction(out, plan, source, FileForm::USER_DATA, true, observer);
    EXPECT_TRUE(result.troubled);
    EXPECT_EQ(fs::read_symlink(fs::path(out) / "README.TXT"), fs::path(outside) / "victim");
    std::ifstream victim(fs::path(outside) / "victim");
    std::string kept;
    victim >> kept;
    EXPECT_EQ(kept, "keep");
    size_t refused = 0;
    for (const ExtractedItem &d : observer.done)
        refused += d.created != OPEN_OK || d.placed != OPEN_OK;
    // DATA and the two files in it never begun; README.TXT written beside
    // the link and refused the link's name, its temporary file deleted.
    EXPECT_EQ(refused, 4u);
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(fs::path(out) / "README.TXT.partial"));
    EXPECT_TRUE(fs::exists(fs::path(out) / "STREAM.XA"));
}

// Stopped part-way, an extraction leaves whole files only: the one in
// hand is deleted, the rest never begun.
TEST_F(SampleDiscFiles, AStoppedExtractionLeavesNoFileCutShort)
{
    const ExtractPlan plan = PlanExtraction(map, {});
    struct StopSoon : ExtractObserver {
        int asked = 0;
        void OnItem(const ExtractPlan &, const ExtractedItem &) override {}
        bool StopRequested() override { return ++asked > 3; }
    } observer;
    const ExtractResult result = WriteExtraction(out, plan, source, FileForm::USER_DATA, false, observer);
    EXPECT_TRUE(result.stopped);
    size_t files = 0;
    for (const ExtractItem &item : plan.items) {
        fs::path path = out;
        for (const std::string &part : item.parts)
            path /= part;
        if (item.directory || !fs::exists(path))
            continue;
        ++files;
        EXPECT_EQ(fs::file_size(path), item.entry.form == IsoForm::FORM1 ? item.entry.size
                                                                           : (item.entry.size + 2047) / 2048 * 2336)
            << path;
    }
    EXPECT_EQ(files, result.files);
    EXPECT_LT(files, 4u);
}

// Stopped part-way, the ISO image is neither under its name nor under the
// temporary one.
TEST_F(SampleDiscFiles, AStoppedIsoImageLeavesNothing)
{
    const std::string iso = dir.File("disc.iso");
    int asked = 0;
    const IsoImageResult stopped = WriteIsoImage(source, 150, 450, iso, false, [&] { return ++asked > 2; });
    EXPECT_EQ(stopped.data.status, DataStatus::STOPPED);
    EXPECT_GT(stopped.data.bytes, 0u);
    EXPECT_FALSE(stopped.finished);
    EXPECT_FALSE(fs::exists(iso));
    EXPECT_FALSE(fs::exists(stopped.temporary));

    const IsoImageResult whole = WriteIsoImage(source, 150, 450, iso, false, [] { return false; });
    EXPECT_TRUE(whole.finished);
    EXPECT_EQ(fs::file_size(iso), 300u * 2048);
    EXPECT_FALSE(fs::exists(whole.temporary));
    // Never over an existing file without overwrite.
    const IsoImageResult again = WriteIsoImage(source, 150, 160, iso, false, [] { return false; });
    EXPECT_FALSE(again.finished);
    EXPECT_EQ(fs::file_size(iso), 300u * 2048);
    EXPECT_FALSE(fs::exists(again.temporary));
}

} // namespace
