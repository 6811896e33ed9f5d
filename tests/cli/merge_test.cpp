// merge: dumps of the sample disc, each damaged elsewhere, in the layouts
// dumping tools write (one file, one file per track, with and without the
// pregap), merged into the image they were read from.
#include "audio_files.h"
#include "cli_runner.h"
#include "image_builder.h"

#include "samples/samples.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// At 75 sectors a second these are 4 seconds of data, 1 second and 45 sectors of audio in each
// audio track, and a pregap of 2 seconds. The cue sheets below spell the same lengths out as
// times, so a change here must be carried over to them.
constexpr uint32_t DATA_SECTORS = 300, AUDIO_SECTORS = 120, PREGAP = 150;

// Binary mode keeps bytes equal to a newline from being translated. The stream closes on return,
// so the bytes are in the file before the program under test opens it.
void WriteBytes(const std::string &path, const Bytes &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Goes through the raw bytes so that the CR LF line ends of a written cue sheet take part in the
// comparison.
std::string ReadText(const std::string &path)
{
    const Bytes bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The tests call this again with seed 11 to get the image they compare with, so equal seeds must
// give equal bytes. Expectations that name sector 173 or /DATA also hang on this seed and size.
Bytes SampleData(uint64_t seed)
{
    SampleSummary summary;
    return MakeSampleIsoImage(seed, DATA_SECTORS, summary);
}

// Audio sectors that hold no sync pattern: count of them, from a seed.
Bytes AudioBytes(uint32_t count, uint32_t seed)
{
    // Widened to size_t before multiplying, so the byte count is not computed in 32 bits.
    Bytes bytes(size_t{count} * CD_SECTOR_SIZE);
    uint32_t x = seed;
    for (uint8_t &b : bytes) {
        // A linear congruential step that wraps modulo 2^32, which is well defined for unsigned
        // values.
        x = x * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat quickly. The shift
        // binds before the OR, which makes every byte odd: a sync pattern starts with a zero byte,
        // so none can occur. Seed 2 gives x = 0x838CCD13 first, hence the byte 0x83.
        b = static_cast<uint8_t>(x >> 24 | 1);
    }
    return bytes;
}

// The sectors of the data track (from address 172 on) whose own codes pass:
// damage placed there is the dumps' own, never the sample's.
std::vector<uint32_t> SoundSectors(const Bytes &data, size_t count)
{
    // Holds addresses in ascending order and may end up shorter than count, when the track has too
    // few such sectors. A test that indexes the result depends on enough being found.
    std::vector<uint32_t> found;
    for (uint32_t a = 172; a < FIRST_ADDRESS + DATA_SECTORS && found.size() < count; ++a) {
        // The data must start with the disc's first sector, since the offset is computed from the
        // address alone.
        const uint8_t *s = data.data() + SectorOffset(a);
        if (IsForm1Sector(s) && VerifyForm1Sector(s, a))
            found.push_back(a);
    }
    return found;
}

// A scratch over bytes first..first+count-1 of the sector at address.
void Scratch(Bytes &data, uint32_t address, size_t first, size_t count)
{
    // XOR with 0xFF changes every byte it touches, whatever it held, and a second scratch over the
    // same bytes would undo the first. Nothing stops at the sector's end: first + count must stay
    // within 2352 or the next sector is hit too.
    for (size_t i = first; i < first + count; ++i)
        data[SectorOffset(address) + i] ^= 0xFF;
}

// The disc: a data track, then two audio tracks, each with a stored pregap.
struct Disc {
    // MakeDisc fills these by position, so their order matters. It isn't the order on the disc,
    // where each pregap comes before its audio.
    Bytes data, audio2, audio3, pregap2, pregap3;
    Bytes OneFile() const
    {
        // Joins the parts in disc order: 300 + 150 + 120 + 150 + 120 = 840 sectors.
        Bytes all = data;
        for (const Bytes *b : {&pregap2, &audio2, &pregap3, &audio3})
            all.insert(all.end(), b->begin(), b->end());
        return all;
    }
};

Disc MakeDisc()
{
    // The pregaps are all zero bytes. A dump that leaves them out therefore loses no content, and
    // a merge can still give the full disc back.
    Disc d{SampleData(11), AudioBytes(AUDIO_SECTORS, 2), AudioBytes(AUDIO_SECTORS, 3), Bytes(size_t{PREGAP} * CD_SECTOR_SIZE),
           Bytes(size_t{PREGAP} * CD_SECTOR_SIZE)};
    return d;
}

// Times count from the start of the file. Track 2's pregap starts at sector 300 (00:04:00) and its
// audio at 450 (00:06:00); track 3's pregap starts at 570, which is 7 * 75 + 45 (00:07:45), and
// its audio at 720 (00:09:45). One test compares a written sheet with this text byte for byte,
// line ends included.
const char ONE_FILE_CUE[] =
    "FILE \"disc.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n    INDEX 00 00:04:00\r\n    INDEX 01 00:06:00\r\n"
    "  TRACK 03 AUDIO\r\n    INDEX 00 00:07:45\r\n    INDEX 01 00:09:45\r\n";

// Each test gets a folder of its own. The helpers that write dumps also remember every file they
// write, and the check after the test reads those files again.
class CliMerge : public testing::Test {
protected:
    // The dump's files, as written, to prove that the merge only read them.
    void Remember(const std::string &path) { dumps_[path] = ReadFileBytes(path); }
    // Runs after a failed ASSERT too, and before the members are destroyed, so the temporary
    // folder still exists here.
    void TearDown() override
    {
        // Compared inside EXPECT_TRUE, so a mismatch prints the path and not hundreds of thousands
        // of bytes.
        for (const auto &[path, bytes] : dumps_)
            EXPECT_TRUE(ReadFileBytes(path) == bytes) << path << " changed";
    }
    // Only the dumps' files in the folder: nothing written, no temporary left.
    void ExpectNothingWritten() const
    {
        // Looks paths up as text, so a dump must be remembered under the same spelling the folder
        // listing gives. Call this before a test adds files of its own, since those would count as
        // written. A dump that vanished is not noticed here but in TearDown.
        for (const auto &entry : fs::directory_iterator(dir.path()))
            EXPECT_EQ(dumps_.count(entry.path().string()), 1u) << entry.path() << " was written";
    }
    // Returns the path, so a dump can be created right inside the argument list of a merge.
    std::string Bare(const std::string &name, const Bytes &bytes)
    {
        const std::string path = dir.File(name);
        WriteBytes(path, bytes);
        Remember(path);
        return path;
    }
    std::string OneFileDump(const std::string &name, const Bytes &bytes)
    {
        Bare(name + ".bin", bytes);
        std::string cue = ONE_FILE_CUE;
        // 8 is the length of "disc.bin", which occurs once in the sheet.
        cue.replace(cue.find("disc.bin"), 8, name + ".bin");
        WriteText(dir.File(name + ".cue"), cue);
        Remember(dir.File(name + ".cue"));
        return dir.File(name + ".cue");
    }
    // One file per track; the audio tracks' pregaps in their files, or left
    // out and given as PREGAP.
    std::string SplitDump(const std::string &name, const Disc &d, bool pregaps)
    {
        // With pregaps an audio file has 150 + 120 = 270 sectors, without them 120.
        Bytes two = pregaps ? d.pregap2 : Bytes{}, three = pregaps ? d.pregap3 : Bytes{};
        two.insert(two.end(), d.audio2.begin(), d.audio2.end());
        three.insert(three.end(), d.audio3.begin(), d.audio3.end());
        Bare(name + " (Track 1).bin", d.data);
        Bare(name + " (Track 2).bin", two);
        Bare(name + " (Track 3).bin", three);
        // Times here count from the start of each track's own file: with a stored pregap the audio
        // begins at sector 150 (00:02:00), without one at 0. Both audio tracks share the text
        // because their pregaps are equally long.
        const std::string gap = pregaps ? "    INDEX 00 00:00:00\r\n    INDEX 01 00:02:00\r\n"
                                        : "    PREGAP 00:02:00\r\n    INDEX 01 00:00:00\r\n";
        const std::string cue = "FILE \"" + name + " (Track 1).bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n"
                                "    INDEX 01 00:00:00\r\n"
                                "FILE \"" + name + " (Track 2).bin\" BINARY\r\n  TRACK 02 AUDIO\r\n" + gap +
                                "FILE \"" + name + " (Track 3).bin\" BINARY\r\n  TRACK 03 AUDIO\r\n" + gap;
        WriteText(dir.File(name + ".cue"), cue);
        Remember(dir.File(name + ".cue"));
        return dir.File(name + ".cue");
    }

    TempDir dir;
    // Full path to the bytes first written there; remembering a path again replaces them.
    std::map<std::string, Bytes> dumps_;
};

TEST_F(CliMerge, ThreeDumpsWithDisjointDamageGiveThePristineImage)
{
    const Bytes pristine = SampleData(11);
    const std::vector<uint32_t> at = SoundSectors(pristine, 4);
    ASSERT_EQ(at.size(), 4u);
    Bytes a = pristine, b = pristine, c = pristine;
    // The first three sectors are each damaged in one dump only, so two intact copies remain. For
    // at[0] those are dumps 2 and 3, hence "copied 2,3" below.
    Scratch(a, at[0], 100, 400);
    Scratch(b, at[1], 30, 2000);
    // The whole sector, its sync pattern and header included.
    Scratch(c, at[2], 0, 2352);
    // Damaged in all three, at different bytes: the vote gives it back.
    Scratch(a, at[3], 100, 300), Scratch(b, at[3], 900, 300), Scratch(c, at[3], 1800, 300);
    const std::string out = dir.File("best.bin");
    const CliRun run = RunCli({"merge", Bare("a.bin", a), Bare("b.bin", b), Bare("c.bin", c), "-o", out});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadFileBytes(out) == pristine);
    EXPECT_NE(run.out.find(std::to_string(at[0]) + " "), std::string::npos);
    EXPECT_NE(run.out.find(" copied 2,3 "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" voted 1,2,3 "), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(dir.File("best.cue")));  // one track: no cue sheet
}

TEST_F(CliMerge, TwoDumpsScratchedBeyondCorrectionComeBackRunByRun)
{
    const Bytes pristine = SampleData(11);
    const std::vector<uint32_t> at = SoundSectors(pristine, 1);
    // Pins the sector because the expected row spells out its time and file: 173 = 2 * 75 + 23, so
    // 00:02:23.
    ASSERT_EQ(at, std::vector<uint32_t>{173});  // the directory /DATA, as the row below names it
    Bytes a = pristine, b = pristine;
    // The dumps differ in two runs, bytes 100 to 599 and 1200 to 1699. Two dumps give no majority,
    // but of the four ways to choose a dump for each run, exactly one gives the pristine sector: b
    // for the first run and a for the second.
    Scratch(a, at[0], 100, 500), Scratch(b, at[0], 1200, 500);
    const std::string out = dir.File("two.bin");
    const CliRun run = RunCli({"merge", Bare("a.bin", a), Bare("b.bin", b), "-o", out, "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadFileBytes(out) == pristine);
    // Compared as a whole line, so the order of the keys counts too. A directory has no file
    // offset, hence the null.
    const std::string row = "{\"address\":" + std::to_string(at[0]) + ",\"msf\":\"" + "00:02:23" +
                            "\",\"outcome\":\"combined\",\"from\":[1,2],\"area\":\"directory\",\"file\":\"/DATA\"," +
                            "\"file_offset\":null,\"track\":1}";
    const std::vector<std::string> lines = Lines(run.out);
    const bool combined = std::find(lines.begin(), lines.end(), row) != lines.end();
    EXPECT_TRUE(combined) << run.out;
}

// Many small damages in each dump, none where the other's lie: too many
// runs to choose between, the parity fills the bytes where they differ.
TEST_F(CliMerge, TwoDumpsWithScatteredDamageComeBackCorrected)
{
    const Bytes pristine = SampleData(11);
    const std::vector<uint32_t> at = SoundSectors(pristine, 1);
    Bytes a = pristine, b = pristine;
    DamageRectangles(a.data() + SectorOffset(at[0]), 4, 6, 0);
    DamageRectangles(b.data() + SectorOffset(at[0]), 4, 24, 1);
    const std::string out = dir.File("best.bin");
    const CliRun run = RunCli({"merge", Bare("a.bin", a), Bare("b.bin", b), "-o", out});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadFileBytes(out) == pristine);
    // The time is fixed text, so this also expects the first sound sector to be 173.
    EXPECT_NE(run.out.find(std::to_string(at[0]) + " 00:02:23 corrected 1,2 "), std::string::npos) << run.out;
}

TEST_F(CliMerge, UnreadEverywhereIsMissingAndDamagedAlikeIsKept)
{
    Bytes pristine = SampleData(11);
    const std::vector<uint32_t> at = SoundSectors(pristine, 2);
    // Must come after the search for sound sectors, which would otherwise pass this one over, and
    // before the copies, so that both dumps carry the same damage. From here on "pristine" means
    // the image with it.
    Scratch(pristine, at[1], 500, 3);  // alike in both: written as it is
    Bytes a = pristine, b = pristine;
    // One dump holds nothing but zeros in this sector and the other nothing but 0x55. They
    // disagree, yet neither has data to take, so the row names no source dump.
    std::fill_n(a.begin() + static_cast<ptrdiff_t>(SectorOffset(at[0])), CD_SECTOR_SIZE, uint8_t{0});
    std::fill_n(b.begin() + static_cast<ptrdiff_t>(SectorOffset(at[0])), CD_SECTOR_SIZE, uint8_t{0x55});
    const std::string out = dir.File("best.bin");
    const CliRun run = RunCli({"merge", Bare("a.bin", a), Bare("b.bin", b), "-o", out});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find(std::to_string(at[0]) + " " ), std::string::npos);
    EXPECT_NE(run.out.find(" missing - "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(std::to_string(at[1]) + " "), std::string::npos);
    EXPECT_NE(run.out.find(" kept 1,2 "), std::string::npos) << run.out;
    const Bytes merged = ReadFileBytes(out);
    // Only the kept sector is compared; what is written in place of the missing one is left open.
    EXPECT_TRUE(std::equal(merged.begin() + static_cast<ptrdiff_t>(SectorOffset(at[1])),
                           merged.begin() + static_cast<ptrdiff_t>(SectorOffset(at[1]) + CD_SECTOR_SIZE),
                           pristine.begin() + static_cast<ptrdiff_t>(SectorOffset(at[1]))));
    EXPECT_NE(run.err.find("still damaged: "), std::string::npos) << run.err;
}

TEST_F(CliMerge, DumpsOfEverySplitMeetAtTheirAddresses)
{
    const Disc pristine = MakeDisc();
    const std::vector<uint32_t> at = SoundSectors(pristine.data, 3);
    Disc split = pristine, gapless = pristine, glitched = pristine;
    Scratch(split.data, at[0], 0, 1000);
    Scratch(gapless.data, at[1], 200, 1000);
    Bytes one = pristine.OneFile();
    Scratch(one, at[2], 50, 2000);
    // The audio is in a buffer of its own, so FIRST_ADDRESS + 7 selects the eighth sector of that
    // buffer, not a disc address. Bytes 40 to 42 are changed.
    Scratch(split.audio2, FIRST_ADDRESS + 7, 40, 3);  // a glitch the other two outvote
    const std::string first = SplitDump("split", split, true);
    const std::string second = SplitDump("gapless", gapless, false);
    const std::string third = OneFileDump("one", one);

    // The first dump sets the layout of the result: here one file per track with the pregaps
    // stored. Giving the dumps in another order, as below, changes the files written.
    const CliRun run = RunCli({"merge", first, second, third, "-o", dir.File("best.cue")});
    EXPECT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_TRUE(ReadFileBytes(dir.File("best (Track 1).bin")) == pristine.data);
    Bytes two = pristine.pregap2;
    two.insert(two.end(), pristine.audio2.begin(), pristine.audio2.end());
    EXPECT_TRUE(ReadFileBytes(dir.File("best (Track 2).bin")) == two);
    const CliRun again = RunProgram({DRAVONIS_CLI, "scan", dir.File("best.cue")});
    EXPECT_EQ(again.status, 1) << again.err;  // the sample's own damage, kept

    // The one-file dump comes first now, so all tracks go into one image with a cue sheet beside
    // it. The name must be disc.bin for that sheet to match ONE_FILE_CUE.
    const CliRun whole = RunCli({"merge", third, first, second, "-o", dir.File("disc.bin")});
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_TRUE(ReadFileBytes(dir.File("disc.bin")) == pristine.OneFile());
    EXPECT_EQ(ReadText(dir.File("disc.cue")), ONE_FILE_CUE);

    // In the gapless dump's layout: its pregaps as PREGAP, the files as its
    // own. Two dumps only: the audio glitch has no majority, and the first
    // dump's bytes are written, unverified.
    const CliRun gap = RunCli({"merge", second, first, "-o", dir.File("gap.cue")});
    EXPECT_EQ(gap.status, 1) << gap.err;
    EXPECT_NE(gap.err.find("track 02: 1 sector unverified"), std::string::npos) << gap.err;
    // Dump "gapless" is named first and its audio was never touched, so even the unverified sector
    // comes out pristine.
    EXPECT_TRUE(ReadFileBytes(dir.File("gap (Track 2).bin")) == pristine.audio2);
    EXPECT_EQ(ReadText(dir.File("gap.cue")),
              "FILE \"gap (Track 1).bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n"
              "FILE \"gap (Track 2).bin\" BINARY\r\n  TRACK 02 AUDIO\r\n    PREGAP 00:02:00\r\n    INDEX 01 00:00:00\r\n"
              "FILE \"gap (Track 3).bin\" BINARY\r\n  TRACK 03 AUDIO\r\n    PREGAP 00:02:00\r\n    INDEX 01 00:00:00\r\n");
    EXPECT_TRUE(ReadFileBytes(dir.File("gap (Track 3).bin")) == pristine.audio3);
    EXPECT_EQ(RunProgram({DRAVONIS_CLI, "scan", dir.File("gap.cue")}).status, 1);
}

TEST_F(CliMerge, DumpsOfAnotherDiscAndAnOutThatIsADumpAreRefused)
{
    const Bytes pristine = SampleData(11);
    // One sector short, 299 against 300, is enough to count as another disc.
    Bytes shorter(pristine.begin(), pristine.end() - CD_SECTOR_SIZE);
    const std::string a = Bare("a.bin", pristine), b = Bare("b.bin", pristine), c = Bare("c.bin", shorter);
    const CliRun other = RunCli({"merge", a, c, "-o", dir.File("best.bin")});
    EXPECT_EQ(other.status, 2);
    EXPECT_NE(other.err.find(c + ": another disc: track 01 has 299 sectors here, 300 in " + a + "; nothing written"),
              std::string::npos)
        << other.err;
    ExpectNothingWritten();
    // Tried with the first and the second dump as the output, as --force must not open the way to
    // overwriting either.
    for (const std::string &out : {a, b}) {
        const CliRun self = RunCli({"merge", a, b, "-o", out, "--force"});
        EXPECT_EQ(self.status, 2);
        EXPECT_NE(self.err.find(out + ": "), std::string::npos) << self.err;
        ExpectNothingWritten();
    }
    const std::string link = dir.File("link.bin");
    // The same dump under another name: comparing path texts alone would not catch it. TearDown
    // then proves that nothing was written through the link.
    fs::create_symlink(a, link);
    EXPECT_EQ(RunCli({"merge", a, b, "-o", link, "--force"}).status, 2);
    fs::remove(link);
    // Not remembered on purpose: the last merge replaces this file, which TearDown would report as
    // a changed dump. Without --force it must survive, with --force it may go, since it is no
    // dump.
    WriteText(dir.File("taken.bin"), "mine");
    EXPECT_EQ(RunCli({"merge", a, b, "-o", dir.File("taken.bin")}).status, 2);
    EXPECT_EQ(ReadText(dir.File("taken.bin")), "mine");
    EXPECT_EQ(RunCli({"merge", a, b, "-o", dir.File("taken.bin"), "--force"}).status, 0);
    EXPECT_TRUE(ReadFileBytes(dir.File("taken.bin")) == pristine);
}

TEST_F(CliMerge, AudioInAWaveFileIsRefused)
{
    const Disc pristine = MakeDisc();
    const std::string split = SplitDump("split", pristine, true);
    Bare("wave (Track 1).bin", pristine.data);
    Bytes wave;
    // The header is given the length of the sound that follows, pregap and audio: 270 * 2352 =
    // 635040 bytes.
    const std::string header = WaveHeader(static_cast<uint32_t>(pristine.pregap2.size() + pristine.audio2.size()));
    wave.insert(wave.end(), header.begin(), header.end());
    wave.insert(wave.end(), pristine.pregap2.begin(), pristine.pregap2.end());
    wave.insert(wave.end(), pristine.audio2.begin(), pristine.audio2.end());
    Bare("wave (Track 2).wav", wave);
    const std::string cue = dir.File("wave.cue");
    WriteText(cue, "FILE \"wave (Track 1).bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n"
                   "FILE \"wave (Track 2).wav\" WAVE\r\n  TRACK 02 AUDIO\r\n    INDEX 00 00:00:00\r\n"
                   "    INDEX 01 00:02:00\r\n");
    // Remembered by hand because no helper wrote this sheet; otherwise ExpectNothingWritten would
    // take it for output.
    Remember(cue);
    const CliRun run = RunCli({"merge", split, cue, "-o", dir.File("best.cue")});
    EXPECT_EQ(run.status, 2);
    // This dump also has two tracks against three in the other, so the test settles which refusal
    // is reported. The message names the sound file, not the cue sheet.
    EXPECT_NE(run.err.find(dir.File("wave (Track 2).wav") + ": audio in a WAVE, AIFF or FLAC file"), std::string::npos)
        << run.err;
    ExpectNothingWritten();
}

} // namespace
