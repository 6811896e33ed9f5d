// Bad input and bad arguments: the engine's texts, status 2, and nothing
// on standard output.
#include "cli_runner.h"
#include "image_builder.h"

#include <sys/stat.h>

#include <cstring>

#include <gtest/gtest.h>

namespace {

// Shared by three rows of the table below: the Mode 0 image, the empty file and the file of 15
// bytes. The tests compare the whole of standard error, so a change of one character in the
// program's text has to be made here too.
const char NOT_RAW_MODE2[] = "This isn't a RAW Mode 2 image format, I can't go on.";

// Returns the path it was given, so that a case's make can create its file and hand back the path
// in one expression. A file already there is replaced, since an output stream opened this way
// truncates.
std::string WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // bytes are in the file before the path is returned and a command opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Sectors of CD audio: no sync pattern anywhere.
std::vector<uint8_t> AudioBytes(size_t sectors)
{
    std::vector<uint8_t> bytes(sectors * CD_SECTOR_SIZE);
    // The final | 1 makes every byte odd, so no byte is 0. A sync pattern begins and ends with a 0
    // byte, which is why none can turn up by chance. For i = 2 the sum is 262, made 263, and the
    // byte kept is 7.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>((i * 131 + i / 7) | 1);
    return bytes;
}

// sectors raw sectors of kind, each followed by 96 bytes of subchannel, as
// .mdf files and dumping tools' "2448" images hold them.
std::vector<uint8_t> SubchannelImage(uint32_t sectors, int kind)
{
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < sectors; ++i) {
        // The addresses run on from 150, so each sector taken alone is a good one; only the
        // distance from one sync pattern to the next, 2352 + 96 = 2448 bytes, sets this image
        // apart from a plain raw one.
        const Sector s = MakeSector(kind, 150 + i);
        bytes.insert(bytes.end(), s.begin(), s.end());
        // Twelve bytes of 0xFF, then 84 that change with the sector and wrap at 256: in sector 1
        // byte 12 is 7 + 12 = 19, and in sector 48 byte 95 is 336 + 95 = 431, kept as 175.
        for (int b = 0; b < 96; ++b)
            bytes.push_back(static_cast<uint8_t>(b < 12 ? 0xFF : i * 7 + b));  // P set, then Q and the rest
    }
    return bytes;
}

// One row of the refusal table. Either reason or text has to be set: when reason is null the test
// builds a string from text, which must not be null then. The name becomes part of the test's
// name, so it has to be unique and made of letters, digits and underscores only.
struct BadImageCase {
    const char *name;
    // Called inside the test with that test's own folder, so whatever it creates belongs to a
    // single case. Rows for missing files create nothing and only form a path.
    std::function<std::string(const TempDir &)> make;  // returns the path to pass
    const char *reason;  // after "Error opening file: "; null: text
    const char *text;    // the whole text, when reason is null
};

// Expected for two quite different files: one with a RIFF header of type CDXA, and one of bare
// 2336-byte sectors that has no header at all.
const char XA_STREAM_TEXT[] = "an XA stream copied off a disc (audio or video sectors without sync, header or "
                              "codes): give the disc's image (.bin/.cue) that holds it";

// Each row becomes a test of its own, run through scan, scan --json and repair. To cover another
// kind of file, add a row; the test body needs no change as long as the refusal has one of the two
// forms of text.
const BadImageCase BadImageCases[] = {
    {"missingFile", [](const TempDir &d) { return d.File("none.bin"); }, "no such file", nullptr},
    {"missingFolder", [](const TempDir &d) { return d.File("none/none.bin"); }, "no such file", nullptr},
    // A cue sheet that is not there is refused for the same reason as an image.
    {"missingCueSheetFolder", [](const TempDir &d) { return d.File("none/none.cue"); }, "no such file", nullptr},
    {"fifo",
     [](const TempDir &d) {
         const std::string p = d.File("fifo.bin");
         // Nothing ever opens the other end of this FIFO. A plain open for reading would wait for
         // a writer for ever, so a program that did not look at the file's type first would hang
         // here instead of failing.
         mkfifo(p.c_str(), 0600);
         return p;
     },
     "it is not a regular file (a device, pipe or socket)", nullptr},
    {"device", [](const TempDir &) { return std::string("/dev/zero"); },
     "it is not a regular file (a device, pipe or socket)", nullptr},
    {"mode0Image",
     [](const TempDir &d) {
         const std::string p = d.File("mode0.bin");
         TestImage::Clean(40, SECTOR_MODE0).WriteTo(p);
         return p;
     },
     nullptr, NOT_RAW_MODE2},
    {"emptyFile",
     [](const TempDir &d) {
         const std::string p = d.File("empty.bin");
         // The braces matter: with parentheses this statement would declare a stream named p
         // instead of opening the file p names. The temporary creates the file and closes it at
         // once, with no bytes in it.
         std::ofstream{p};
         return p;
     },
     nullptr, NOT_RAW_MODE2},
    {"fifteenBytes",
     [](const TempDir &d) {
         const std::string p = d.File("short.bin");
         const Sector s = MakeSector(SECTOR_MODE2_FORM1, 150);
         // Fifteen bytes are the 12 of the sync pattern and the 3 of the address; the mode byte,
         // at offset 15, is the first one cut off. The start looks like a good sector, yet its
         // mode cannot be read.
         std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char *>(s.data()), 15);
         return p;
     },
     nullptr, NOT_RAW_MODE2},
    // Files of other kinds, named by their magic bytes or sizes.
    {"iso2048",
     [](const TempDir &d) {
         std::vector<uint8_t> bytes(20 * 2048);
         // An ISO 9660 volume descriptor stands in logical sector 16, here at byte 16 * 2048 =
         // 32768: type 1, the letters CD001, version 1. The other bytes stay zero, so these seven
         // are all there is to know the file by.
         std::memcpy(bytes.data() + 16 * 2048, "\1CD001\1", 7);
         return WriteBytes(d.File("disc.iso"), bytes);
     },
     nullptr, "a 2048-byte-sector ISO image: it holds no error codes to check"},
    {"sectors2336",
     [](const TempDir &d) {
         std::vector<uint8_t> bytes(20 * 2336);
         // The same descriptor in sectors of 2336 bytes. Each begins with 8 bytes of subheader, so
         // the descriptor's first byte is at 16 * 2336 + 8 = 37384.
         std::memcpy(bytes.data() + 16 * 2336 + 8, "\1CD001\1", 7);
         return WriteBytes(d.File("disc.bin"), bytes);
     },
     nullptr, "2336-byte sectors: no sync or header to check"},
    {"sectors2448",
     [](const TempDir &d) { return WriteBytes(d.File("disc.mdf"), SubchannelImage(40, SECTOR_MODE2_FORM1)); },
     nullptr, "2448-byte sectors: 2352 with 96 bytes of subchannel"},
    {"sectors2448Mode1",
     [](const TempDir &d) { return WriteBytes(d.File("pc.bin"), SubchannelImage(40, SECTOR_MODE1)); }, nullptr,
     "2448-byte sectors: 2352 with 96 bytes of subchannel"},
    // 49 sectors of 2448 bytes are 51 of 2352: the sync patterns decide.
    {"sectors2448OfBothSizes",
     [](const TempDir &d) { return WriteBytes(d.File("both.bin"), SubchannelImage(49, SECTOR_MODE2_FORM1)); },
     nullptr, "2448-byte sectors: 2352 with 96 bytes of subchannel"},
    {"sectors2448OneSector",
     [](const TempDir &d) { return WriteBytes(d.File("one.bin"), SubchannelImage(1, SECTOR_MODE2_FORM1)); },
     nullptr, "2448-byte sectors: 2352 with 96 bytes of subchannel"},
    {"audioOnly", [](const TempDir &d) { return WriteBytes(d.File("audio.bin"), AudioBytes(400)); }, nullptr,
     "audio only: no data sectors"},
    {"audioFirst",
     [](const TempDir &d) {
         // 300 sectors of audio and 100 of data make 400, the same size as the audioOnly case
         // above, so size cannot tell the two apart. The first sync pattern comes at byte 300 *
         // 2352 = 705600, far from the start.
         std::vector<uint8_t> bytes = AudioBytes(300);
         const std::vector<uint8_t> data = TestImage::Clean(100).Bytes();
         bytes.insert(bytes.end(), data.begin(), data.end());
         return WriteBytes(d.File("pce.bin"), bytes);
     },
     nullptr,
     "it begins with audio (its data track comes later): scan its cue sheet, which says where the data track "
     "starts"},
    {"chd",
     [](const TempDir &d) {
         std::vector<uint8_t> bytes(4096, 0);
         std::memcpy(bytes.data(), "MComprHD", 8);
         return WriteBytes(d.File("game.chd"), bytes);
     },
     nullptr, "a CHD (compressed) image: extract it to .bin/.cue first (chdman extractcd)"},
    {"ecm",
     [](const TempDir &d) {
         std::vector<uint8_t> bytes(4096, 7);
         // The fourth byte of the signature is a zero. The buffer is filled with 7 so that this
         // zero comes from the copy and not from the filling.
         std::memcpy(bytes.data(), "ECM\0", 4);
         return WriteBytes(d.File("game.bin.ecm"), bytes);
     },
     nullptr, "an ECM (compressed) image: unpack it to .bin first (unecm)"},
    {"nrg",
     [](const TempDir &d) {
         std::vector<uint8_t> bytes = AudioBytes(20);
         // This signature is near the end of the file, not at its start: the last 12 bytes follow
         // 20 sectors of audio. Looking at the beginning alone would find audio and give the wrong
         // reason.
         const uint8_t tail[12] = {'N', 'E', 'R', '5', 0, 0, 0, 0, 0, 0, 0, 40};
         bytes.insert(bytes.end(), tail, tail + 12);
         return WriteBytes(d.File("game.nrg"), bytes);
     },
     nullptr, "a Nero image (.nrg): convert it to .bin/.cue first"},
    {"toc",
     [](const TempDir &d) {
         // The game.bin it names is not created. The expected text speaks of the sheet itself, so
         // the refusal cannot wait until the named file is looked for.
         const std::string text = "CD_ROM_XA\n\nTRACK MODE2_RAW\nDATAFILE \"game.bin\"\n";
         return WriteBytes(d.File("game.toc"), std::vector<uint8_t>(text.begin(), text.end()));
     },
     nullptr, "a cdrdao .toc sheet: give the .bin it names, or a cue sheet of it"},
    // cdrdao writes comment lines before the first keyword.
    {"tocWithComments",
     [](const TempDir &d) {
         const std::string text = "// written by cdrdao\n\n// a second comment\nCD_DA\n\nTRACK AUDIO\nFILE \"a.bin\" 0\n";
         return WriteBytes(d.File("game.toc"), std::vector<uint8_t>(text.begin(), text.end()));
     },
     nullptr, "a cdrdao .toc sheet: give the .bin it names, or a cue sheet of it"},
    {"riffCdxa",
     [](const TempDir &d) {
         std::vector<uint8_t> bytes = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'C', 'D', 'X', 'A'};
         // The header's 12 bytes are kept and zeros follow, up to 44 bytes of header and four
         // sectors of 2352: 9452 bytes in all. No sync pattern is among them, so only the RIFF and
         // CDXA marks identify the file.
         bytes.resize(4 * CD_SECTOR_SIZE + 44, 0);
         return WriteBytes(d.File("MOVIE.XA"), bytes);
     },
     nullptr, XA_STREAM_TEXT},
    // Bare 2336-byte sectors (subheader copies that agree, then data), as a
    // stream's sectors are copied without a file system.
    {"bare2336Stream",
     [](const TempDir &d) {
         std::vector<uint8_t> bytes;
         for (int i = 0; i < 12; ++i) {
             // The 4-byte subheader is written twice, and the two copies agree. With the 2328
             // bytes that follow, a sector is 2336 bytes; twelve of them make 28032, which is no
             // multiple of 2048, 2352 or 2448.
             const uint8_t sub[8] = {1, 1, 0x64, 1, 1, 1, 0x64, 1};
             bytes.insert(bytes.end(), sub, sub + 8);
             for (int k = 0; k < 2328; ++k)
                 bytes.push_back(static_cast<uint8_t>(k * 7 + i));
         }
         return WriteBytes(d.File("VOICE.XA"), bytes);
     },
     nullptr, XA_STREAM_TEXT},
};

// Carries the table's row and no state of its own. The plain TESTs below share its name without a
// clash, because the parameterized ones are registered under Each/CliBadImage; a test filter of
// CliBadImage.* therefore runs only the plain ones.
class CliBadImage : public testing::TestWithParam<BadImageCase> {};

// Makes the row's file, runs the three commands on it in turn and wants the same refusal from
// each, with --json too: plain text on standard error and an empty standard output. The contents
// are compared once, after repair has had its turn.
TEST_P(CliBadImage, IsRefusedWithItsReason)
{
    TempDir dir;
    const std::string path = GetParam().make(dir);
    // Only a regular file is read. Reading the FIFO or /dev/zero would never come to an end, and a
    // missing file has no bytes, so for those rows an empty list is compared with an empty list.
    const auto contents = [&] {
        return std::filesystem::is_regular_file(path) ? ReadFileBytes(path) : std::vector<uint8_t>{};
    };
    const std::vector<uint8_t> before = contents();
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"scan", path}, {"scan", "--json", path}, {"repair", path}}) {
        SCOPED_TRACE(args[0]);
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // A reason gets its prefix and its full stop here, while a text is taken as it stands. The
        // missingFile row thus gives "Error opening file: no such file." after the program's name
        // and the path.
        const std::string text = GetParam().reason ? std::string("Error opening file: ") + GetParam().reason + "."
                                                   : GetParam().text;
        EXPECT_EQ(run.err, "dravonis-cli: " + path + ": " + text + "\n");
    }
    EXPECT_EQ(contents(), before);
}

// A folder is no image: scan points to --recursive, the other commands say
// only what it is; nothing is written either way.
TEST(CliBadImage, AFolderIsRefusedAndScanPointsToRecursive)
{
    TempDir dir;
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"scan", dir.path()}, {"scan", "--json", dir.path()}}) {
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "dravonis-cli: " + dir.path() +
                               ": Error opening file: it is a folder (scan --recursive scans the .cue and .bin "
                               "files in it).\n");
    }
    for (const char *command : {"repair", "files"}) {
        const CliRun run = RunCli({command, dir.path()});
        EXPECT_EQ(run.status, 2) << command;
        EXPECT_EQ(run.err, "dravonis-cli: " + dir.path() + ": Error opening file: it is a folder.\n") << command;
    }
    // The test puts nothing into this folder itself, so any entry found here would have been left
    // by one of the four runs.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A cue sheet that names a file of 2448-byte sectors as MODE2/2352: the
// file is refused, by its own name, and never written.
TEST(CliBadImage, A2448FileOfACueSheetIsRefused)
{
    TempDir dir;
    const std::string img = WriteBytes(dir.File("game.img"), SubchannelImage(60, SECTOR_MODE2_FORM1));
    const std::string text = "FILE \"game.img\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n";
    // The sheet names game.img without a folder, so the image has to be looked for beside the
    // sheet and not in the directory the tests run in.
    const std::string cue = WriteBytes(dir.File("game.cue"), std::vector<uint8_t>(text.begin(), text.end()));
    const std::vector<uint8_t> before = ReadFileBytes(img);
    for (const char *command : {"scan", "repair"}) {
        const CliRun run = RunCli({command, cue});
        EXPECT_EQ(run.status, 2);
        // The path expected is the image's, although the command was given the cue sheet. A sheet
        // can name several files, and the user needs to know which of them is refused.
        EXPECT_EQ(run.err, "dravonis-cli: " + img + ": 2448-byte sectors: 2352 with 96 bytes of subchannel\n");
    }
    EXPECT_EQ(ReadFileBytes(img), before);
}

// A raw image of 2352-byte sectors whose size is also a multiple of 2448
// (51 sectors are 49 of 2448): its sync patterns say it is one.
TEST(CliBadImage, A2352ImageOfA2448MultipleIsScanned)
{
    TempDir dir;
    const std::string path = dir.File("51.bin");
    TestImage::Clean(51).WriteTo(path);
    // Checks the premise of the test: 51 * 2352 = 119952 = 49 * 2448. If the image had another
    // size, the scan below would pass without proving anything. The sectors2448OfBothSizes row is
    // the opposite case, of the very same size.
    ASSERT_EQ(ReadFileBytes(path).size() % 2448, 0u);
    const CliRun scan = RunCli({"scan", path});
    EXPECT_EQ(scan.status, 0) << scan.err;
}

// The last argument names each test after its row, such as
// Each/CliBadImage.IsRefusedWithItsReason/fifo, so a failure shows its case and rows can be moved
// without renaming tests.
INSTANTIATE_TEST_SUITE_P(Each, CliBadImage, testing::ValuesIn(BadImageCases),
                         [](const testing::TestParamInfo<BadImageCase> &info) { return info.param.name; });

// A read-only image can be checked; repairing it needs write access, and
// the error says so.
TEST(CliImageAccess, ReadOnlyImageIsScannedButNotRepaired)
{
    TempDir dir;
    const std::string path = dir.File("ro.bin");
    TestImage image = TestImage::Clean(60);
    // At takes a sector address, not an index: 60 sectors from 150 reach 209. Byte 2100 is in the
    // P parity of a Form 1 sector (2076 to 2247), so the user data and the EDC stay as they were.
    image.At(200)[2100] ^= 1;
    image.WriteTo(path);
    // This has to come after WriteTo, which needs to write the file.
    chmod(path.c_str(), 0444);
    const std::vector<uint8_t> before = ReadFileBytes(path);

    const CliRun scan = RunCli({"scan", path});
    // Status 1 means that the scan ran and found damage; 2 is kept for commands that could not do
    // their work, as in the loop below. The address printed next, 200, is 2 * 75 + 50 frames,
    // hence 00:02:50.
    EXPECT_EQ(scan.status, 1) << scan.err;
    EXPECT_EQ(scan.out, "200 00:02:50 ecc-p codes\n");
    // The file any.dvb is never created. As restore is expected to complain of the image and not
    // of that file, access to the image has to be settled before the missing backup is reported.
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{"repair", path}, {"restore", path, dir.File("any.dvb")}}) {
        SCOPED_TRACE(args[0]);
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "dravonis-cli: " + path +
                               ": Error opening file: the file or its medium is read-only (this command "
                               "needs write access).\n");
    }
    EXPECT_EQ(ReadFileBytes(path), before);
}

// The command line has no path buffer of its own: a path of any length the
// system takes is served.
TEST(CliImageAccess, LongPathsAreServed)
{
    TempDir dir;
    const std::string folder = dir.File(std::string(150, 'f'));
    std::filesystem::create_directory(folder);
    // A single name may not pass 255 bytes on common Linux file systems, so the length is split
    // between a folder and a file of 150 characters each. The path exceeds 300 characters while
    // both of its parts stay allowed.
    const std::string path = folder + "/" + std::string(150, 'i');
    TestImage image = TestImage::Clean(40);
    // Byte 2073 belongs to the EDC (2072 to 2075) of a Form 1 sector. The three runs that follow
    // depend on their order: the damage is found, repaired, and then no longer found, each time
    // through the long path.
    image.At(180)[2073] ^= 1;
    image.WriteTo(path);
    EXPECT_EQ(RunCli({"scan", path}).out, "180 00:02:30 edc codes\n");
    EXPECT_EQ(RunCli({"repair", path}).status, 0);
    EXPECT_EQ(RunCli({"scan", path}).status, 0);
}

// The arguments come without the program's name, so an empty list is a run with no command at all.
// Only the first line of the error is kept here; the test checks the usage line after it for every
// row alike.
struct BadArgumentsCase {
    std::vector<std::string> args;
    const char *error;  // first line of standard error
};

// The images named here are not created, so each mistake has to be found before an image is
// opened, or the first line would speak of a missing file. Several rows sit just past a limit: 65
// jobs, 4294967296 (2 to the power 32, which is 0 in 32 bits), and 450000, one more than 99:59:74,
// which is 99 * 4500 + 59 * 75 + 74 = 449999.
const BadArgumentsCase BadArgumentsCases[] = {
    {{}, "dravonis-cli: missing command"},
    {{"fix", "a.bin"}, "dravonis-cli: unknown command 'fix'"},
    {{"--frobnicate"}, "dravonis-cli: unknown option '--frobnicate'"},
    {{"scan"}, "dravonis-cli: scan: missing IMAGE"},
    {{"repair", "a.bin", "b.bin"}, "dravonis-cli: repair: unexpected argument 'b.bin'"},
    {{"scan", "a.bin", "--jobs", "0"}, "dravonis-cli: --jobs needs a number of threads from 1 to 64, not '0'"},
    {{"scan", "a.bin", "--jobs=65"}, "dravonis-cli: --jobs needs a number of threads from 1 to 64, not '65'"},
    {{"repair", "a.bin", "--jobs", "two"}, "dravonis-cli: --jobs needs a number of threads from 1 to 64, not 'two'"},
    {{"scan", "a.bin", "--jobs"}, "dravonis-cli: scan: option '--jobs' needs a value"},
    {{"scan", "a.bin", "--sector", "200"}, "dravonis-cli: scan: unknown option '--sector'"},
    {{"scan", "--json=yes", "a.bin"}, "dravonis-cli: scan: option '--json' takes no value"},
    {{"repair", "a.bin", "--sector"}, "dravonis-cli: repair: option '--sector' needs a value"},
    {{"repair", "a.bin", "--sector", "12x"},
     "dravonis-cli: --sector needs a decimal sector address, or TRACK=address, not '12x'"},
    {{"repair", "a.bin", "--sector", "4294967296"},
     "dravonis-cli: --sector needs a decimal sector address, or TRACK=address, not '4294967296'"},
    {{"repair", "a.bin", "--sector", "0=200"},
     "dravonis-cli: --sector needs a decimal sector address, or TRACK=address, not '0=200'"},
    {{"repair", "a.bin", "--backup"}, "dravonis-cli: repair: option '--backup' needs a value"},
    {{"repair", "a.bin", "--backup", ""}, "dravonis-cli: repair: option '--backup' needs a value"},
    {{"repair", "a.bin", "--backup=", "--sector", "200"}, "dravonis-cli: repair: option '--backup' needs a value"},
    {{"repair", "a.bin", "--backup", "x.dvb", "--backup", "y.dvb"},
     "dravonis-cli: repair: option '--backup' is given more than once"},
    {{"scan", "a.bin", "--jobs", "2", "--jobs=3"}, "dravonis-cli: scan: option '--jobs' is given more than once"},
    // Every option that does not repeat, a flag too; and one address a track.
    {{"scan", "a.bin", "--json", "--json"}, "dravonis-cli: scan: option '--json' is given more than once"},
    {{"repair", "a.bin", "--correct", "--correct"}, "dravonis-cli: repair: option '--correct' is given more than once"},
    {{"repair", "a.bin", "--first-address", "150", "--first-address", "160"},
     "dravonis-cli: --first-address is given more than once for the track: give one address a track"},
    {{"repair", "d.cue", "--first-address", "2=150", "--first-address", "1=0", "--first-address", "2=150"},
     "dravonis-cli: --first-address is given more than once for track 02: give one address a track"},
    {{"scan", "d.cue", "--first-address", "150", "--first-address", "1=150"},
     "dravonis-cli: --first-address is given more than once for track 01: give one address a track"},
    {{"repair", "a.bin", "--from", "172", "--from=200"},
     "dravonis-cli: --from is given more than once for the track: give one address a track"},
    {{"scan", "d.cue", "--from", "3=172", "--from", "3=180"},
     "dravonis-cli: --from is given more than once for track 03: give one address a track"},
    // A header holds addresses up to 99:59:74; a base past it would be
    // written into every header wrapped.
    {{"repair", "a.bin", "--first-address", "4294964000"},
     "dravonis-cli: --first-address needs N or TRACK=N, N a sector address (decimal or mm:ss:ff) up to 449999 "
     "(99:59:74), not '4294964000'"},
    {{"scan", "a.bin", "--first-address", "450000"},
     "dravonis-cli: --first-address needs N or TRACK=N, N a sector address (decimal or mm:ss:ff) up to 449999 "
     "(99:59:74), not '450000'"},
    {{"scan", "a.bin", "--first-address", "2=100:00:00"},
     "dravonis-cli: --first-address needs N or TRACK=N, N a sector address (decimal or mm:ss:ff) up to 449999 "
     "(99:59:74), not '2=100:00:00'"},
    {{"restore", "a.bin"}, "dravonis-cli: restore: missing FILE"},
    {{"replace", "a.bin"}, "dravonis-cli: replace: missing PATH"},
    {{"replace", "a.bin", "/README.TXT"}, "dravonis-cli: replace: missing FILE"},
    {{"replace", "a.bin", "/README.TXT", "new.txt", "more"}, "dravonis-cli: replace: unexpected argument 'more'"},
    {{"sample"}, "dravonis-cli: sample: missing FILE"},
    {{"sample", "s.bin", "--sectors", "10"}, "dravonis-cli: --sectors needs a number from 200 to 1000000"},
    {{"sample", "s.bin", "--seed", "-1"}, "dravonis-cli: --seed needs a decimal number"},
    {{"sample", "s.bin", "--iso", "--sectors", "10001"},
     "dravonis-cli: --sectors needs a number from 200 to 10000 with --iso"},
    {{"sample", "s.cue", "--cue"}, "dravonis-cli: --cue needs an image name other than the cue sheet's"},
};

class CliBadArguments : public testing::TestWithParam<BadArgumentsCase> {};

TEST_P(CliBadArguments, GiveOneLineAndTheUsage)
{
    const CliRun run = RunCli(GetParam().args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> lines = Lines(run.err);
    // An assertion that ends the test, because the two lines below index into the list and would
    // read past its end if the program had printed less.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], GetParam().error);
    EXPECT_EQ(lines[1], "usage:");
}

// No names are given, so the tests are numbered by their row from 0, the missing command. A row
// put in the middle shifts the numbers of all that follow; adding at the end keeps them.
INSTANTIATE_TEST_SUITE_P(Each, CliBadArguments, testing::ValuesIn(BadArgumentsCases));

TEST(CliArguments, HelpAndVersion)
{
    // Help is also asked for after a command, once with its IMAGE missing and once with an image
    // that is not there. Both give status 0, so --help has to win over the checks of the other
    // arguments.
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"scan", "--help"}, {"repair", "x", "--help"}}) {
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 0);
        // Searching backwards from position 0 can match only at position 0, so this tests that the
        // output starts with the usage line, without looking through the rest.
        EXPECT_EQ(run.out.rfind("usage:\n", 0), 0u);
        EXPECT_NE(run.out.find("dravonis-cli repair IMAGE [--sector N]..."), std::string::npos);
        EXPECT_EQ(run.err, "");
    }
    const CliRun version = RunCli({"--version"});
    EXPECT_EQ(version.status, 0);
    // DRAVONIS_VERSION has to be a macro that expands to a string literal, since the compiler
    // joins it to the literals on either side.
    EXPECT_EQ(version.out, "dravonis-cli " DRAVONIS_VERSION "\n");
}

// Their text is all they give: lost to a full disk, they fail.
TEST(CliArguments, HelpAndVersionIntoAFullDeviceFail)
{
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{{"--help"}, {"--version"}}) {
        // On Linux every write to /dev/full fails with "no space left". Buffered output may not
        // meet that error until it is flushed, so the program has to check the flush before it
        // chooses its exit status.
        const CliRun run = RunCliWithOutputTo(args, "/dev/full");
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_EQ(run.err, "dravonis-cli: Error writing standard output.\n") << args[0];
    }
}

TEST(CliArguments, DoubleDashEndsTheOptions)
{
    TempDir dir;
    const std::string path = dir.File("--json");
    TestImage::Clean(30).WriteTo(path);
    const CliRun run = RunCli({"scan", "--", path});
    EXPECT_EQ(run.status, 0) << run.err;
}

} // namespace
