// Every committed fuzz input (the seed corpus and each input that once broke
// a target) replayed through its target in the ordinary suites, so a fixed
// finding stays fixed without the fuzz build.
#include "fuzz_target.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

int FuzzScanImage(const uint8_t *data, size_t size);
int FuzzImageFaults(const uint8_t *data, size_t size);
int FuzzCueSheet(const uint8_t *data, size_t size);
int FuzzAudioLength(const uint8_t *data, size_t size);
int FuzzBuildSector(const uint8_t *data, size_t size);
int FuzzCircDecode(const uint8_t *data, size_t size);
int FuzzSubcodeDecode(const uint8_t *data, size_t size);
int FuzzIso9660(const uint8_t *data, size_t size);
int FuzzPatchDecode(const uint8_t *data, size_t size);

namespace {

struct Target {
    const char *name;  // folder name under corpus/ and regressions/
    FuzzFunction run;
};

void PrintTo(const Target &target, std::ostream *os)
{
    *os << target.name;
}

const Target Targets[] = {
    {"scan_image", FuzzScanImage},     {"image_faults", FuzzImageFaults}, {"cue_sheet", FuzzCueSheet},
    {"audio_length", FuzzAudioLength}, {"build_sector", FuzzBuildSector}, {"circ_decode", FuzzCircDecode},
    {"subcode_decode", FuzzSubcodeDecode}, {"iso9660", FuzzIso9660}, {"patch_decode", FuzzPatchDecode},
};

class CorpusReplay : public ::testing::TestWithParam<Target> {};

TEST_P(CorpusReplay, EveryCommittedInputPasses)
{
    namespace fs = std::filesystem;
    int replayed = 0;
    for (const char *set : {"corpus", "regressions"}) {
        const fs::path folder = fs::path(FUZZ_INPUTS_DIR) / set / GetParam().name;
        if (!fs::is_directory(folder))
            continue;
        for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
            SCOPED_TRACE(entry.path().string());
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // A broken invariant aborts the target; empty input is legal.
            EXPECT_EQ(GetParam().run(bytes.data(), bytes.size()), 0);
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0) << "no committed inputs for " << GetParam().name;
    // Empty and tiny inputs always belong to a target's domain.
    const uint8_t one = 0xFF;
    EXPECT_EQ(GetParam().run(nullptr, 0), 0);
    EXPECT_EQ(GetParam().run(&one, 1), 0);
}

INSTANTIATE_TEST_SUITE_P(Each, CorpusReplay, ::testing::ValuesIn(Targets),
                         [](const ::testing::TestParamInfo<Target> &info) { return std::string(info.param.name); });

} // namespace
