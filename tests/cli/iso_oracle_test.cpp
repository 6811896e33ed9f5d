// The ISO 9660 walker against an independent reader of the same disc:
// Debian's libcdio-utils on the `.cue` that `sample --iso --cue` writes.
//   cd-info --iso9660 (the .cue through libcdio's bin/cue driver): every
//     file and directory with its first block and recorded size;
//   cd-read -m m2f1 (the same driver): the user data of every block, a plain
//     2048-byte image on which
//   iso-info -l: the XA Form 2 attribute and a Form 2 file's size in 2324-byte
//     sectors, and
//   iso-read: each Form 1 file's contents, which must be the user data of the
//     sectors the walker maps to that file, at the offsets it gives.
// (iso-info and iso-read of libcdio 2.1 open only 2048-byte images, not
// raw ones or cue sheets, hence cd-read in between.)
//
// Without the tools the test skips, unless DRAVONIS_REQUIRE_ORACLES is set
// (tools/test.sh sets it: there tools/deps.sh has installed them).
#include "cli_runner.h"
#include "image_builder.h"
#include "iso9660.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace {

enum { SECTORS = 240 };

std::string Lower(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct Listed {
    bool directory = false;
    uint32_t block = 0;
    uint64_t size = 0;
    bool form2 = false;  // iso-info only: the XA Form 2 attribute
};

// "/DIR/:" headers, then one line per record, whose first word is its mode
// ("d", "-"; iso-info's "---2-xrxrxr" marks Form 2 in its fourth place),
// then "[LSN n]" and the size, and last the name:
//   cd-info:  "  - [LSN     24]      3000 Dec 22 2026 04:00:00  readme.txt"
//   iso-info: "  ---2-xrxrxr 0 0 [fn 01] [LSN     78]     69720 (    61440) Dec ...  stream.xa"
// "." and ".." left out. Paths in lower case (libcdio prints names that
// way), without a trailing "/".
std::map<std::string, Listed> ParseListing(const std::string &text)
{
    std::map<std::string, Listed> listed;
    std::string dir;
    for (const std::string &line : Lines(text)) {
        if (line.size() > 1 && line[0] == '/' && line.back() == ':') {
            dir = Lower(line.substr(0, line.size() - 1));
            if (dir.back() != '/')
                dir += '/';
            continue;
        }
        const size_t lsn = line.find("[LSN ");
        if (line.rfind("  ", 0) != 0 || lsn == std::string::npos)
            continue;
        std::istringstream words(line);
        std::string mode;
        words >> mode;
        std::istringstream rest(line.substr(lsn + 5));
        Listed l;
        char bracket = 0;
        rest >> l.block >> bracket >> l.size;
        const std::string name = line.substr(line.rfind(' ') + 1);
        if (!rest || bracket != ']' || name == "." || name == "..")
            continue;
        l.directory = mode[0] == 'd';
        l.form2 = mode.size() > 3 && mode[3] == '2';
        listed[dir + Lower(name)] = l;
    }
    return listed;
}

bool HaveTool(const char *name)
{
    return RunProgram({"sh", "-c", std::string("command -v ") + name}).status == 0;
}

class IsoOracle : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char *tool : {"cd-info", "cd-read", "iso-info", "iso-read"}) {
            if (HaveTool(tool))
                continue;
            if (std::getenv("DRAVONIS_REQUIRE_ORACLES"))
                FAIL() << tool << " is missing: tools/deps.sh installs libcdio-utils";
            GTEST_SKIP() << tool << " is missing (libcdio-utils; tools/deps.sh installs it)";
        }
        const CliRun sample = RunCli({"sample", bin, "--iso", "--cue", "--seed", "5", "--sectors",
                                      std::to_string(SECTORS)});
        ASSERT_EQ(sample.status, 0) << sample.err;
        image = ReadFileBytes(bin);
        ASSERT_EQ(image.size(), size_t(SECTORS) * CD_SECTOR_SIZE);
        map = ReadIsoMap(
            [this](uint32_t block, uint8_t *data) {
                return IsoBlockFromRawSector(image.data() + size_t(block) * CD_SECTOR_SIZE, data);
            },
            SECTORS);
        ASSERT_TRUE(map.Found()) << map.Problem();
    }

    CliRun Run(const std::vector<std::string> &words)
    {
        CliRun run = RunProgram(words);
        EXPECT_EQ(run.status, 0) << words[0] << ": " << run.err;
        return run;
    }

    // The file's contents as the walker places them: the user data of each
    // sector it maps to the file, at its offset, cut to the recorded size.
    std::vector<uint8_t> WalkerContents(const std::string &path, uint64_t size)
    {
        std::vector<uint8_t> contents(size, 0xEE);
        for (uint32_t b = 0; b < SECTORS; ++b) {
            const IsoLocation at = map.Locate(150 + b);
            if (at.area != IsoArea::FILE || at.path != path)
                continue;
            uint8_t data[ISO_BLOCK_SIZE];
            EXPECT_TRUE(IsoBlockFromRawSector(image.data() + size_t(b) * CD_SECTOR_SIZE, data));
            for (uint64_t i = 0; i < ISO_BLOCK_SIZE && at.fileOffset + i < size; ++i)
                contents[at.fileOffset + i] = data[i];
        }
        return contents;
    }

    TempDir dir;
    const std::string bin = dir.File("disc.bin");
    const std::string cue = dir.File("disc.cue");
    std::vector<uint8_t> image;
    IsoMap map;
};

TEST_F(IsoOracle, SameFilesExtentsAndContentsAsLibcdio)
{
    const std::map<std::string, Listed> cdInfo = ParseListing(
        Run({"cd-info", "--no-header", "--no-device-info", "--no-cddb", "--iso9660", "-c", cue}).out);

    const std::string plain = dir.File("user.iso");
    Run({"cd-read", "--no-header", "-c", cue, "-m", "m2f1", "-s", "0", "-n", std::to_string(SECTORS), "-o", plain});
    const std::map<std::string, Listed> isoInfo = ParseListing(Run({"iso-info", "--no-header", "-l", plain}).out);

    const std::vector<IsoEntry> &entries = map.Entries();
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(cdInfo.size(), entries.size() - 1);  // the listings leave out the root
    EXPECT_EQ(isoInfo.size(), entries.size() - 1);
    int form1Files = 0, form2Files = 0;
    for (uint32_t i = 1; i < entries.size(); ++i) {
        const IsoEntry &e = entries[i];
        const std::string path = map.PathOf(i);
        SCOPED_TRACE(path);
        ASSERT_TRUE(cdInfo.count(Lower(path)) && isoInfo.count(Lower(path)));
        const Listed &c = cdInfo.at(Lower(path)), &l = isoInfo.at(Lower(path));
        EXPECT_EQ(c.directory, e.directory);
        EXPECT_EQ(l.directory, e.directory);
        EXPECT_EQ(c.block, e.extents[0].block);
        EXPECT_EQ(l.block, e.extents[0].block);
        EXPECT_EQ(c.size, e.size);
        EXPECT_EQ(l.form2, e.form == IsoForm::FORM2);
        if (e.directory) {
            EXPECT_EQ(map.Locate(150 + e.extents[0].block).area, IsoArea::DIRECTORY);
            EXPECT_EQ(map.Locate(150 + e.extents[0].block).path, path);
        } else if (e.form == IsoForm::FORM2) {
            // libcdio counts a Form 2 file in 2324-byte sectors: its size
            // ends where the walker's last sector ends.
            const uint32_t sectors = static_cast<uint32_t>((e.size + ISO_BLOCK_SIZE - 1) / ISO_BLOCK_SIZE);
            const IsoLocation last = map.Locate(150 + e.extents[0].block + sectors - 1);
            EXPECT_EQ(last.path, path);
            EXPECT_EQ(last.fileOffset + ISO_FORM2_DATA_SIZE, l.size);
            EXPECT_NE(map.Locate(150 + e.extents[0].block + sectors).path, path);
            ++form2Files;
        } else {
            EXPECT_EQ(l.size, e.size);
            const std::string out = dir.File("extracted");
            std::remove(out.c_str());
            Run({"iso-read", "--no-header", "-i", plain, "-e", Lower(path), "-o", out});
            EXPECT_EQ(ReadFileBytes(out), WalkerContents(path, e.size));
            ++form1Files;
        }
    }
    EXPECT_EQ(form1Files, 3);
    EXPECT_EQ(form2Files, 1);
}

} // namespace
