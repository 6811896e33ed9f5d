// The merge's decision for one address, over copies built with the codec;
// how dumps are compared and laid out by address; the workflow's refusals.
#include "disc/merge.h"
#include "disc/merge_layout.h"
#include "disc/merge_sector.h"

#include "image_builder.h"
#include "test_sectors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// The address shared by the data sectors built below and the requests passed to MergeSector, so
// that a copy's header agrees with the place being merged. 1022 is 13 * 75 + 47, which a header
// states as 00:13:47.
constexpr uint32_t ADDRESS = 1022;

Sector Pristine() { return MakeSector(SECTOR_MODE2_FORM1, ADDRESS); }

// bytes first..first+count-1 of s inverted: a scratch.
Sector Scratched(Sector s, size_t first, size_t count)
{
    // Inverting guarantees that every byte in the range is wrong, whatever it held. It also undoes
    // itself: scratching the same range twice brings the first bytes back.
    for (size_t i = first; i < first + count; ++i)
        s[i] ^= 0xFF;
    return s;
}

// The fill covers sync and header too, so nothing marks the result as a data sector. The cases
// below expect such a copy to count as unread, whether the value is 0 or 0x55, and in audio as
// well.
Sector Filled(uint8_t value)
{
    Sector s;
    s.fill(value);
    return s;
}

// What a dropout of the whole sector leaves: sync, header, zeros.
Sector ZeroSector()
{
    // The braces zero the user data; without them the array would start with indeterminate bytes
    // and the sector would not be the same on each run.
    Sector s{};
    BuildSector(s.data(), SECTOR_MODE2_FORM1, ADDRESS);
    return s;
}

// Audio has no sync, header or codes, so only comparing copies can tell which is right. The factor
// 7 is odd, so the pattern runs through all 256 byte values before it repeats, starting 3, 10, 17.
Sector Audio()
{
    Sector s;
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<uint8_t>(i * 7 + 3);
    return s;
}

// A Form 2 sector may leave its EDC zero, meaning that none was recorded. Two such sectors with
// different fills therefore disagree with no code to say which is right.
Sector Form2ZeroEdc(uint8_t fill)
{
    Sector s = MakeSector(SECTOR_MODE2_FORM2, ADDRESS);
    std::memset(s.data() + CD_FORM2_DATA_OFFSET, fill, CD_FORM2_DATA_SIZE);
    std::memset(s.data() + CD_FORM2_EDC_OFFSET, 0, CD_EDC_SIZE);
    return s;
}

Sector Rectangles(Sector s, int rectangles, int c0, int b)
{
    DamageRectangles(s.data(), rectangles, c0, b);
    return s;
}

// Nine wrong bytes, three on each of three P and three Q codewords: more
// than the two checks of any of them fill as erasures.
Sector Grid(Sector s, uint8_t error)
{
    // c picks the P codeword, a column of 16-bit words, and d the Q codeword, a diagonal whose row
    // moves down one with each column and wraps at 26. Rows are 86 bytes long and start at byte
    // 12. For c = 16 and d = 19 the row is 35 % 26 = 9, so the byte is 12 + 774 + 32 = 818. Adding
    // one more would reach the other byte plane, which has codewords of its own.
    for (int c : {16, 19, 22})
        for (int d : {2, 11, 19})
            s[static_cast<size_t>(12 + 86 * ((d + c) % 26) + 2 * c)] ^= error; // plane 0
    return s;
}

// Builds the mask that SectorMerge::from is compared with: dump n is bit n - 1, so dumps 2 and 3
// give binary 110. Numbers must lie in 1..64, since any other shift of a 64-bit value is
// undefined.
uint64_t Dumps(std::initializer_list<int> counted_from_1)
{
    uint64_t mask = 0;
    for (int d : counted_from_1)
        mask |= uint64_t{1} << (d - 1);
    return mask;
}

// One merge and its expected result. The position in copies is the dump's number less one, from
// names the dumps the result is credited to (0 when none was readable), and written is the exact
// sector expected in the output.
struct Case {
    std::string name;
    std::vector<Sector> copies;
    bool audio;
    MergeOutcome outcome;
    uint64_t from;
    Sector written;
};

std::vector<Case> Cases()
{
    const Sector p = Pristine(), a = Audio();
    // The three ranges, 100..499, 1000..1399 and 1700..2099, do not overlap, so at each byte at
    // least two of the three copies are right and a bytewise vote restores the sector. The last
    // range also runs past the user data into the EDC and the first parity bytes.
    const Sector scratchA = Scratched(p, 100, 400), scratchB = Scratched(p, 1000, 400), scratchC = Scratched(p, 1700, 400);
    const Sector other = MakeSector(SECTOR_MODE2_FORM1, ADDRESS + 7);
    Sector otherHere = other;
    // The content made for address 1029 is given this address and sealed again. It is then a sound
    // sector for the same place with other data, which the codes cannot tell from the right one.
    WriteSectorHeader(otherHere.data(), SECTOR_MODE2_FORM1, ADDRESS);
    BuildSector(otherHere.data(), SECTOR_MODE2_FORM1, ADDRESS);
    // 16 bytes each, 32 runs of one byte where they differ: 2^32 combinations
    const Sector rectanglesA = Rectangles(p, 4, 6, 0), rectanglesB = Rectangles(p, 4, 24, 1);
    // A single flipped bit is enough to make two audio copies differ, and nothing in the sector
    // itself reveals it.
    Sector glitch = a;
    glitch[500] ^= 0x40;
    // The order of the copies matters: in a tie, or where nothing can be verified, the first
    // dump's sector is expected. In the case scratched in the same bytes, the second scratch at
    // 120..124 inverts those five bytes back to their right values, so the copies differ there
    // while the other 395 bytes are wrong in both.
    return {
        {"the same passing sector everywhere", {p, p, p}, false, MergeOutcome::SAME, Dumps({1, 2, 3}), p},
        {"damage in one dump of three", {scratchA, p, p}, false, MergeOutcome::COPIED, Dumps({2, 3}), p},
        {"damage at different bytes in all three", {scratchA, scratchB, scratchC}, false, MergeOutcome::VOTED,
         Dumps({1, 2, 3}), p},
        {"two dumps scratched beyond correction", {scratchA, scratchB}, false, MergeOutcome::COMBINED, Dumps({1, 2}), p},
        {"a few bytes wrong in the one readable copy", {Filled(0), Scratched(p, 40, 3)}, false,
         MergeOutcome::CORRECTED, Dumps({2}), p},
        {"unread in every dump", {Filled(0), Filled(0x55), Filled(0)}, false, MergeOutcome::MISSING, 0, Filled(0)},
        {"damaged alike in every dump", {scratchA, scratchA}, false, MergeOutcome::KEPT, Dumps({1, 2}), scratchA},
        {"the zero sector against a sound copy", {ZeroSector(), p}, false, MergeOutcome::COPIED, Dumps({2}), p},
        {"the zero sector against a correctable copy", {ZeroSector(), Scratched(p, 40, 3)}, false,
         MergeOutcome::CORRECTED, Dumps({2}), p},
        {"two sound copies that differ", {otherHere, p, p}, false, MergeOutcome::CONFLICT, Dumps({2, 3}), p},
        {"two sound copies that differ, a tie", {otherHere, p}, false, MergeOutcome::CONFLICT, Dumps({1}), otherHere},
        {"audio outvoted in one of three", {a, glitch, a}, true, MergeOutcome::VOTED, Dumps({1, 2, 3}), a},
        {"audio in two dumps that differ", {glitch, a}, true, MergeOutcome::UNVERIFIED, Dumps({1}), glitch},
        {"audio read alike by every dump that read it", {Filled(0), a, a}, true, MergeOutcome::VOTED, Dumps({2, 3}), a},
        {"a Form 2 sector without EDC in two dumps that differ", {Form2ZeroEdc(1), Form2ZeroEdc(2)}, false,
         MergeOutcome::UNVERIFIED, Dumps({1}), Form2ZeroEdc(1)},
        {"scratched beyond correction in the same bytes", {scratchA, Scratched(scratchA, 120, 5)}, false,
         MergeOutcome::LOST, Dumps({1, 2}), scratchA},
        {"many small damages at other bytes in each of two dumps", {rectanglesA, rectanglesB}, false,
         MergeOutcome::CORRECTED, Dumps({1, 2}), p},
        {"and at the same bytes too many for the erasures", {Grid(rectanglesA, 0x11), Grid(rectanglesB, 0x22)}, false,
         MergeOutcome::LOST, Dumps({1, 2}), Grid(rectanglesA, 0x11)},
    };
}

TEST(MergeSector, DecidesEachCaseByTheCodes)
{
    for (const Case &c : Cases()) {
        SCOPED_TRACE(c.name);
        // These pointers reach into the case's own sectors, which stay alive because the loop
        // holds the vector returned by Cases() until it ends.
        std::vector<const uint8_t *> copies;
        for (const Sector &s : c.copies)
            copies.push_back(s.data());
        Sector out{};
        const SectorMerge merge = MergeSector({copies.data(), copies.size(), ADDRESS, c.audio}, out.data());
        EXPECT_EQ(merge.outcome, c.outcome);
        EXPECT_EQ(merge.from, c.from);
        EXPECT_TRUE(out == c.written);
    }
}

TEST(MergeSector, ADumpWithoutTheSectorIsNoVote)
{
    const Sector p = Pristine(), scratched = Scratched(p, 100, 400);
    // The null entry keeps its place, so the sound copy is still dump 3 and the expected mask is
    // binary 100. If missing dumps were squeezed out, it would be credited as dump 2.
    const uint8_t *copies[] = {scratched.data(), nullptr, p.data()};
    Sector out{};
    const SectorMerge merge = MergeSector({copies, 3, ADDRESS, false}, out.data());
    EXPECT_EQ(merge.outcome, MergeOutcome::COPIED);
    EXPECT_EQ(merge.from, Dumps({3}));
    EXPECT_TRUE(out == p);
}

} // namespace

namespace {

// The tracks of a second dump and the difference expected from the first. track is 0 when no
// single track is to blame, as when the dumps are alike or their track counts differ.
struct LayoutCase {
    std::string name;
    std::vector<DumpTrack> other;
    DumpDifferenceKind kind;
    int track;
};

TEST(MergeLayout, TheFirstDifferenceOfTwoDumpsTracks)
{
    const std::vector<DumpTrack> first{{1, TrackType::MODE2_2352, 150, 1150}, {2, TrackType::AUDIO, 1300, 2000}};
    // Each row changes one property, so the expected kind cannot come from another. The moved
    // track goes from 1300..2000 to 1301..2001 and keeps its 700 sectors; the short one keeps its
    // start and has 999 sectors instead of 1000.
    const std::vector<LayoutCase> cases{
        {"the same tracks", first, DumpDifferenceKind::NONE, 0},
        {"CDI for MODE2", {{1, TrackType::CDI_2352, 150, 1150}, first[1]}, DumpDifferenceKind::NONE, 0},
        {"a track fewer", {first[0]}, DumpDifferenceKind::TRACKS, 0},
        {"data for audio", {first[0], {2, TrackType::MODE1_2352, 1300, 2000}}, DumpDifferenceKind::TYPE, 2},
        {"another start", {first[0], {2, TrackType::AUDIO, 1301, 2001}}, DumpDifferenceKind::START, 2},
        {"a sector short", {{1, TrackType::MODE2_2352, 150, 1149}, first[1]}, DumpDifferenceKind::LENGTH, 1},
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.name);
        Dump a, b;
        a.tracks = first;
        b.tracks = c.other;
        const DumpDifference d = CompareDumps(a, b);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.track, c.track);
    }
}

TEST(MergeLayout, APregapIsTheNextTracksAndPastTheLastIsAudio)
{
    Dump dump;
    // A track's end address is the first one past it: 1149 is still data, while 1150..1299 lies
    // between the tracks and is counted with track 2.
    dump.tracks = {{1, TrackType::MODE2_2352, 150, 1150}, {2, TrackType::AUDIO, 1300, 2000}};
    EXPECT_FALSE(IsAudioAddress(dump, 1149));
    EXPECT_TRUE(IsAudioAddress(dump, 1150));  // track 2's pregap
    EXPECT_EQ(TrackOfAddress(dump, 1200), 2);
    EXPECT_TRUE(IsAudioAddress(dump, 2000));
}

} // namespace

namespace {

// Stops at the first row it is told of.
class StopAtFirstRow : public MergeObserver {
public:
    // Returning false asks the merge to stop; the plain MergeObserver used below lets it run to
    // its end.
    bool OnRow(const MergeRow &) override { return false; }
};

TEST(MergeDumps, RefusalsAndAStopAreValuesAndLeaveNothing)
{
    TempDir dir;
    TestImage image = TestImage::Clean(40);
    // a.bin must be written before the image is changed, so that the two dumps differ in the
    // sector at 180 and nowhere else. Resealing makes both versions sound, hence exactly one
    // conflict later.
    image.WriteTo(dir.File("a.bin"));
    image.At(180)[500] ^= 0x10;  // another pressing: its codes sealed in
    BuildSector(image.At(180).data(), SECTOR_MODE2_FORM1, 180);
    image.WriteTo(dir.File("b.bin"));
    MergeObserver quiet;
    const struct {
        std::vector<std::string> dumps;
        std::string out;
        MergeRefusal refusal;
    } cases[] = {
        {{dir.File("a.bin")}, dir.File("o.bin"), MergeRefusal::TOO_FEW_DUMPS},
        {{dir.File("a.bin"), dir.File("none.bin")}, dir.File("o.bin"), MergeRefusal::OPENING},
        {{dir.File("a.bin"), dir.File("b.bin")}, dir.File("o.iso"), MergeRefusal::OUT_NAME},
        {{dir.File("a.bin"), dir.File("b.bin")}, dir.File("b.bin"), MergeRefusal::TARGET},
    };
    for (const auto &c : cases) {
        MergeRequest request;
        request.dumps = c.dumps;
        request.out = c.out;
        // With overwriting allowed, the refusal of b.bin as the output can only come from its
        // being one of the dumps, not from the file already existing.
        request.overwrite = true;
        EXPECT_EQ(MergeDumps(request, quiet).refusal, c.refusal) << c.out;
    }
    MergeRequest request;
    request.dumps = {dir.File("a.bin"), dir.File("b.bin")};
    request.out = dir.File("o.bin");
    StopAtFirstRow stop;
    const MergeResult stopped = MergeDumps(request, stop);
    EXPECT_EQ(stopped.end, MergeEnd::STOPPED);
    // The two entries are a.bin and b.bin. As the refused requests used the same directory, this
    // also shows that they left no output behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
    // The same request runs again without overwrite being set, which relies on the stopped merge
    // having left no o.bin in the way.
    const MergeResult merged = MergeDumps(request, quiet);
    EXPECT_EQ(merged.end, MergeEnd::COMPLETED);
    EXPECT_EQ(merged.Count(MergeOutcome::CONFLICT), 1u);
    EXPECT_FALSE(merged.Clean());
    EXPECT_EQ(merged.written, std::vector<std::string>{dir.File("o.bin")});
}

} // namespace
