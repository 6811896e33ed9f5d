// The patch readers on patches built by hand from each format's layout:
// every record kind, the optional parts, and the ways a patch is broken.
#include "disc/patch_formats.h"
#include "patch_writers.h"

#include <gtest/gtest.h>

namespace {

// A literal passed here ends at its first zero byte, so patches that contain zeros are written as
// number lists or appended piece by piece instead.
std::vector<uint8_t> Bytes(const std::string &text)
{
    return {text.begin(), text.end()};
}

// BuildBpsTarget over a source in memory, its parts gathered.
std::vector<uint8_t> BuildInMemory(const ParsedPatch &patch, const std::vector<uint8_t> &source)
{
    std::vector<uint8_t> target;
    // The second reader is over the same vector the callback appends to, which lets TargetCopy
    // reach parts already delivered. The offset check requires the parts to arrive in order, with
    // no gap or overlap.
    EXPECT_TRUE(BuildBpsTarget(patch, ReaderOver(source), ReaderOver(target), [&](uint64_t offset, const std::vector<uint8_t> &part) {
        EXPECT_EQ(offset, target.size());
        target.insert(target.end(), part.begin(), part.end());
    }));
    return target;
}

TEST(PatchFormats, FormatsAreToldByTheirMagicBytes)
{
    EXPECT_EQ(PatchFormatOf(Bytes("PATCHEOF")), PatchFormat::IPS);
    EXPECT_EQ(PatchFormatOf(Bytes("PPF10")), PatchFormat::PPF1);
    EXPECT_EQ(PatchFormatOf(Bytes("PPF20")), PatchFormat::PPF2);
    EXPECT_EQ(PatchFormatOf(Bytes("PPF30")), PatchFormat::PPF3);
    EXPECT_EQ(PatchFormatOf(Bytes("BPS1")), PatchFormat::BPS);
    // The first three bytes are the letters VCD with their high bits set, followed by the version,
    // 0.
    EXPECT_EQ(PatchFormatOf({0xD6, 0xC3, 0xC4, 0}), PatchFormat::VCDIFF);
    // One letter short of the IPS magic: a partial match must not be taken for the format.
    EXPECT_EQ(PatchFormatOf(Bytes("PATC")), PatchFormat::UNKNOWN);
    EXPECT_EQ(ParsePatch(Bytes("hello")).problem, PatchProblem::UNKNOWN_FORMAT);
}

// A plain record, an RLE record and the truncation extension.
TEST(PatchFormats, IpsRecordsRleAndTruncation)
{
    std::vector<uint8_t> patch = IpsPatch({{0x123456, {1, 2, 3}}});
    patch.resize(patch.size() - 3);  // EOF off, an RLE record on
    // Offset 0x000010, then a size of 0, which marks an RLE record, then the count 0x0004 and the
    // byte to repeat. The reader is expected to expand it to four bytes of 0xAB.
    patch.insert(patch.end(), {0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x04, 0xAB});
    Append(patch, "EOF");
    // Three big-endian bytes after EOF give the length the patched file is cut to.
    AppendNumber(patch, 0x2000, 3, true);
    const ParsedPatch parsed = ParseIps(patch);
    ASSERT_TRUE(parsed.Read());
    ASSERT_EQ(parsed.runs.size(), 2u);
    EXPECT_EQ(parsed.runs[0].offset, 0x123456u);
    EXPECT_EQ(parsed.runs[0].bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(parsed.runs[1].offset, 0x10u);
    EXPECT_EQ(parsed.runs[1].bytes, std::vector<uint8_t>(4, 0xAB));
    EXPECT_EQ(parsed.truncateTo, 0x2000u);
    // IPS stores neither a size nor a checksum of the file it was made for, so there is nothing to
    // compare a base with.
    EXPECT_FALSE(ChecksBase(parsed));
}

TEST(PatchFormats, BrokenIpsPatchesSayWhere)
{
    std::vector<uint8_t> noEof = IpsPatch({{10, {1, 2}}});
    noEof.resize(noEof.size() - 3);
    EXPECT_EQ(ParseIps(noEof).problem, PatchProblem::TRUNCATED);
    // The magic takes 5 bytes and the record 3 + 2 + 2, so 12 is the patch's end, where another
    // record or EOF had to follow.
    EXPECT_EQ(ParseIps(noEof).at, 12u);
    std::vector<uint8_t> cut = IpsPatch({{10, {1, 2, 3, 4}}});
    // The data of the record starts at byte 10, so this leaves two of the four bytes it announces.
    cut.resize(12);
    EXPECT_EQ(ParseIps(cut).problem, PatchProblem::TRUNCATED);
    std::vector<uint8_t> tail = IpsPatch({});
    // After EOF a patch may have nothing or a three-byte length; a single byte is neither.
    tail.push_back(1);
    EXPECT_EQ(ParseIps(tail).problem, PatchProblem::GARBLED);
    // A record at offset 1 with size 0 and a repeat count of 0: an RLE record that would write
    // nothing is refused rather than skipped.
    const std::vector<uint8_t> emptyRle{'P', 'A', 'T', 'C', 'H', 0, 0, 1, 0, 0, 0, 0, 7, 'E', 'O', 'F'};
    EXPECT_EQ(ParseIps(emptyRle).problem, PatchProblem::GARBLED);
}

// Each PPF version: its records, description, block, size, undo data and
// file_id.diz where the version has them.
TEST(PatchFormats, PpfVersionsCarryWhatTheirLayoutSays)
{
    // Large enough for the 1024-byte validation block at 0x9320 and for the run at 0x9400, whose
    // old bytes the PPF3 patch carries as undo data.
    std::vector<uint8_t> base(0x9320 + 2048);
    for (size_t i = 0; i < base.size(); ++i)
        base[i] = static_cast<uint8_t>(i * 13);
    // The higher offset comes first on purpose of the checks below, which expect the runs in the
    // patch's order, not sorted by address.
    const std::vector<TestRun> runs{{0x9400, {9, 8, 7}}, {5, {1}}};
    for (int version : {1, 2, 3}) {
        SCOPED_TRACE(version);
        const ParsedPatch parsed = ParsePpf(PpfPatch(version, runs, base, "greetings"));
        ASSERT_TRUE(parsed.Read());
        EXPECT_EQ(parsed.description, "Dravonis test patch");
        ASSERT_EQ(parsed.runs.size(), 2u);
        EXPECT_EQ(parsed.runs[0].offset, 0x9400u);
        EXPECT_EQ(parsed.runs[0].bytes, runs[0].bytes);
        EXPECT_EQ(parsed.block.size(), version == 1 ? 0u : 1024u);
        EXPECT_EQ(parsed.fileIdDiz, version == 1 ? "" : "greetings");
        EXPECT_EQ(parsed.baseSize.has_value(), version == 2);
        EXPECT_EQ(parsed.undo.size(), version == 3 ? 2u : 0u);
        // Refuses a range past the end instead of reading outside the vector. It captures base by
        // reference, so the change made below is seen by the second check.
        const ImageReader read = [&](uint64_t offset, uint8_t *data, size_t count) {
            if (offset + count > base.size())
                return false;
            std::copy_n(base.begin() + static_cast<ptrdiff_t>(offset), count, data);
            return true;
        };
        EXPECT_EQ(CheckPatchBase(parsed, base.size(), read), BaseMismatch::NONE);
        EXPECT_EQ(ChecksBase(parsed), version > 1);
        // The block covers 0x9320..0x971F and this is its last byte, so a comparison that stopped
        // early would miss the change. PPF1 has no block and accepts the base regardless. The
        // second flip restores the base for the next version's patch.
        base[0x9320 + 1023] ^= 1;
        EXPECT_EQ(CheckPatchBase(parsed, base.size(), read), version == 1 ? BaseMismatch::NONE : BaseMismatch::BLOCK);
        base[0x9320 + 1023] ^= 1;
    }
}

TEST(PatchFormats, Ppf1RleAndPpf3WithoutBlock)
{
    std::vector<uint8_t> ppf1 = PpfPatch(1, {}, {});
    // A little-endian offset of 0x10, then a length of 0 that marks RLE, then the value and its
    // count, 3.
    ppf1.insert(ppf1.end(), {0x10, 0, 0, 0, 0, 0xEE, 3});
    const ParsedPatch rle = ParsePpf(ppf1);
    ASSERT_TRUE(rle.Read());
    ASSERT_EQ(rle.runs.size(), 1u);
    EXPECT_EQ(rle.runs[0].bytes, std::vector<uint8_t>(3, 0xEE));

    // A PPF1 patch without runs is just the 56-byte header: magic, method byte and description.
    // Changing the version digit and the method turns it into the start of a PPF3 patch, whose
    // four flag bytes follow.
    std::vector<uint8_t> ppf3 = PpfPatch(1, {}, {});
    ppf3[3] = '3';
    ppf3[5] = 2;
    ppf3.insert(ppf3.end(), {1, 0, 0, 0});  // a GI image, no block, no undo data
    // The offset needs 33 bits, so a reader that kept only 32 would place the run at 0.
    AppendNumber(ppf3, 0x1'0000'0000ull, 8, false);
    ppf3.insert(ppf3.end(), {1, 0x42});
    const ParsedPatch wide = ParsePpf(ppf3);
    ASSERT_TRUE(wide.Read());
    EXPECT_TRUE(wide.block.empty());
    ASSERT_EQ(wide.runs.size(), 1u);
    EXPECT_EQ(wide.runs[0].offset, 0x1'0000'0000ull);
    EXPECT_FALSE(ChecksBase(wide));
    ppf3.pop_back();
    EXPECT_EQ(ParsePpf(ppf3).problem, PatchProblem::TRUNCATED);
    // Byte 57 is the block flag, the second of the four after the header. The run is still cut
    // short here, so the expected problem also shows that the flag is judged before the records.
    ppf3[57] = 7;
    EXPECT_EQ(ParsePpf(ppf3).problem, PatchProblem::GARBLED);
}

// BPS: every action, the copies relative and overlapping, checked against
// the patch's CRC; a copy outside the source is refused when read.
TEST(PatchFormats, BpsBuildsItsTargetFromEveryAction)
{
    const std::vector<uint8_t> source = Bytes("abcdefgh");
    std::vector<uint8_t> patch;
    Append(patch, "BPS1");
    AppendVarint(patch, source.size());
    // The actions below produce 3 + 2 + 3 + 6 = 14 bytes. Each action number holds the length less
    // one above two bits for the kind, so SourceRead 3 is (2 << 2) | 0.
    AppendVarint(patch, 14);
    AppendVarint(patch, 3);
    Append(patch, "meta");
    patch.pop_back();                // three bytes of metadata
    AppendVarint(patch, (2 << 2) | 0);  // SourceRead 3: abc
    AppendVarint(patch, (1 << 2) | 1);  // TargetRead 2: XY
    Append(patch, "XY");
    AppendVarint(patch, (2 << 2) | 2);  // SourceCopy 3 from +5: fgh
    // Copy offsets are signed and relative to where the last copy of that kind ended; the lowest
    // bit is the sign, so 5 << 1 means +5.
    AppendVarint(patch, 5 << 1);
    AppendVarint(patch, (5 << 2) | 3);  // TargetCopy 6 from +3, overlapping what it writes
    AppendVarint(patch, 3 << 1);
    // The last copy starts at byte 3 while byte 8 is being written. It reads X, Y, f, g, h from
    // bytes 3..7, and its sixth byte is the X it has just written at 8.
    const std::string target = "abcXYfghXYfghX";
    AppendNumber(patch, ReferenceCrc32(source.data(), source.size()), 4, false);
    AppendNumber(patch, ReferenceCrc32(reinterpret_cast<const uint8_t *>(target.data()), target.size()), 4, false);
    // This checksum covers everything before it, including the other two, so it has to be computed
    // and appended last.
    AppendNumber(patch, ReferenceCrc32(patch.data(), patch.size()), 4, false);
    const ParsedPatch parsed = ParseBps(patch);
    ASSERT_TRUE(parsed.Read()) << int(parsed.problem) << " at " << parsed.at;
    EXPECT_EQ(parsed.baseSize, 8u);
    const std::vector<uint8_t> built = BuildInMemory(parsed, source);
    EXPECT_EQ(std::string(built.begin(), built.end()), target);

    std::vector<uint8_t> damaged = patch;
    // Byte 8 lies in the metadata, after four bytes of magic and three one-byte numbers. No action
    // is affected, so only the patch's checksum can notice the change.
    damaged[8] ^= 1;
    EXPECT_EQ(ParseBps(damaged).problem, PatchProblem::PATCH_CHECKSUM);
    std::vector<uint8_t> outside;
    Append(outside, "BPS1");
    AppendVarint(outside, 2);
    AppendVarint(outside, 4);
    AppendVarint(outside, 0);
    AppendVarint(outside, (3 << 2) | 0);  // SourceRead 4 from a source of 2
    // Zeros stand in the places of the source and target checksums. The patch's own checksum is
    // real, so the refusal comes from the read past the source and not from a damaged patch.
    outside.insert(outside.end(), 8, 0);
    AppendNumber(outside, ReferenceCrc32(outside.data(), outside.size()), 4, false);
    EXPECT_EQ(ParseBps(outside).problem, PatchProblem::GARBLED);
}

// A target of several parts, its copies reaching back across them.
TEST(PatchFormats, BpsTargetsOfSeveralPartsCopyAcrossThem)
{
    std::vector<uint8_t> source(3 << 20);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 31 + (i >> 12));
    // The shifted term in the source pattern changes every 4096 bytes, so a copy taken from the
    // wrong block does not match by accident.
    std::vector<uint8_t> patch;
    Append(patch, "BPS1");
    const uint64_t mib = 1 << 20;
    AppendVarint(patch, source.size());
    AppendVarint(patch, 4 * mib);
    AppendVarint(patch, 0);
    AppendVarint(patch, ((2 * mib - 1) << 2) | 0);  // SourceRead 2 MiB
    AppendVarint(patch, ((mib - 1) << 2) | 3);      // TargetCopy 1 MiB from 100
    AppendVarint(patch, 100 << 1);
    AppendVarint(patch, ((mib - 1) << 2) | 3);      // TargetCopy 1 MiB overlapping: from 3 MiB - 7
    // The first copy ended at 100 + 1 MiB, and the offset counts from there. Reaching 3 MiB - 7
    // takes a step of 2 MiB - 107, or 2097045.
    AppendVarint(patch, (((3 * mib - 7) - (100 + mib)) << 1));
    std::vector<uint8_t> target(source.begin(), source.begin() + 2 * mib);
    for (uint64_t i = 0; i < mib; ++i)
        target.push_back(target[100 + i]);
    // Copied byte by byte because after seven bytes the source of the copy is what this loop has
    // appended, so the same seven bytes repeat through the last MiB.
    for (uint64_t i = 0; i < mib; ++i)
        target.push_back(target[3 * mib - 7 + i]);
    AppendNumber(patch, ReferenceCrc32(source.data(), source.size()), 4, false);
    AppendNumber(patch, ReferenceCrc32(target.data(), target.size()), 4, false);
    AppendNumber(patch, ReferenceCrc32(patch.data(), patch.size()), 4, false);
    const ParsedPatch parsed = ParseBps(patch);
    ASSERT_TRUE(parsed.Read()) << int(parsed.problem) << " at " << parsed.at;
    EXPECT_TRUE(BuildInMemory(parsed, source) == target);
}

TEST(PatchFormats, RunsBetweenTwoImagesIncludeWhatGrew)
{
    // Bytes 4..7 all need writing, yet two runs are expected: one for the changed bytes 4 and 5,
    // and one starting at 6, where the old image ends.
    const std::vector<PatchRun> runs = RunsBetween(Bytes("abcdef"), Bytes("aXcdYYgh"));
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].offset, 1u);
    EXPECT_EQ(runs[1].offset, 4u);
    EXPECT_EQ(runs[1].bytes, Bytes("YY"));
    EXPECT_EQ(runs[2].offset, 6u);
    EXPECT_EQ(runs[2].bytes, Bytes("gh"));
}

} // namespace
