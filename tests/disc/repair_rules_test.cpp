// The rules of a repair, each on its own: what it does with a listed
// sector in each mode, which of the listed sectors a user's names choose,
// which tracks it leaves alone, and what its backup holds.
#include "disc/disc.h"
#include "disc/repair_rules.h"

#include <gtest/gtest.h>

namespace {

SectorRow Row(uint32_t address, unsigned damage, unsigned diagnosis, bool form2 = false)
{
    SectorRow row{};
    row.address = address;
    row.damage = damage & 0x1FF;
    row.diagnosis = diagnosis;
    row.form2 = form2;
    return row;
}

TEST(RepairActionFor, EachKindOfRowInEachMode)
{
    using A = RepairAction;
    enum { CODES = SECTOR_DIAGNOSIS_CODES, CORRECTABLE = SECTOR_DIAGNOSIS_CORRECTABLE, DATA = SECTOR_DIAGNOSIS_DATA };
    struct Case {
        const char *name;
        SectorRow row;
        A regenerate, correct, correctOnly;
    };
    const Case cases[] = {
        {"damaged codes", Row(200, DAMAGE_EDC, CODES), A::REGENERATE, A::REGENERATE, A::LEAVE},
        {"correctable data", Row(200, DAMAGE_EDC, CORRECTABLE), A::REGENERATE, A::CORRECT, A::CORRECT},
        {"damaged data", Row(200, DAMAGE_EDC, DATA), A::REGENERATE, A::REGENERATE, A::LEAVE},
        // Nothing in a missing sector to restore from.
        {"missing", Row(200, REASON_MISSING, CORRECTABLE), A::LEAVE, A::LEAVE, A::LEAVE},
        // A damaged frame is given back as the codes confirm it, and never
        // guessed where nothing confirms it.
        {"a frame the codes confirm", Row(200, REASON_MODE, CODES), A::REFRAME, A::REFRAME, A::CORRECT},
        {"a frame the parity confirms", Row(200, REASON_SUBHEADER, CORRECTABLE), A::CORRECT, A::CORRECT, A::CORRECT},
        {"a frame nothing confirms", Row(200, REASON_MODE, DATA), A::LEAVE, A::LEAVE, A::LEAVE},
        // No parity in Form 2: only a confirmed frame is put right.
        {"Form 2, frame confirmed", Row(200, REASON_SUBHEADER, CORRECTABLE, true), A::CORRECT, A::CORRECT,
         A::CORRECT},
        {"Form 2, codes", Row(200, DAMAGE_EDC, CODES, true), A::LEAVE, A::LEAVE, A::LEAVE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RepairActionFor(c.row, RepairMode::REGENERATE), c.regenerate);
        EXPECT_EQ(RepairActionFor(c.row, RepairMode::CORRECT), c.correct);
        EXPECT_EQ(RepairActionFor(c.row, RepairMode::CORRECT_ONLY), c.correctOnly);
    }
}

// Two tracks of one file at two bases (numbers 1 and 2): address 200 is a
// sector of each.
Disc TwoTracks()
{
    Disc disc;
    disc.tracks.resize(2);
    disc.tracks[0].number = 1;
    disc.tracks[0].layout = {150, 172, 300, SECTOR_MODE2_FORM1};
    disc.tracks[1].number = 2;
    disc.tracks[1].layout = {100, 172, 400, SECTOR_MODE1};
    return disc;
}

std::vector<TrackRow> Listed()
{
    return {{Row(180, DAMAGE_EDC, 0), 0}, {Row(200, DAMAGE_EDC, 0), 0}, {Row(200, DAMAGE_EDC, 0), 1},
            {Row(300, DAMAGE_EDC, 0), 1}};
}

TEST(ChooseRows, KeepsTheNamedRowsAndRefusesUnlistedOrAmbiguousNames)
{
    using Names = std::set<NamedSector>;
    using Kept = std::vector<std::pair<uint32_t, size_t>>;
    struct Case {
        const char *name;
        Names wanted;
        Kept kept;
        std::vector<NamedSector> unlisted;
        std::map<uint32_t, std::vector<int>> ambiguous;
    };
    const Case cases[] = {
        {"none named: every row", {}, {{180, 0}, {200, 0}, {200, 1}, {300, 1}}, {}, {}},
        {"an address of one track", {{0, 300}}, {{300, 1}}, {}, {}},
        {"an address with its track", {{2, 200}}, {{200, 1}}, {}, {}},
        {"an address of two tracks", {{0, 200}}, {{200, 0}, {200, 1}}, {}, {{200, {1, 2}}}},
        {"unlisted, and listed in another track", {{0, 201}, {1, 300}, {0, 180}}, {{180, 0}}, {{0, 201}, {1, 300}},
         {}},
    };
    const Disc disc = TwoTracks();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TrackRow> rows = Listed();
        const SectorChoice choice = ChooseRows(disc, rows, c.wanted);
        Kept kept;
        for (const TrackRow &row : rows)
            kept.push_back({row.row.address, row.track});
        EXPECT_EQ(kept, c.kept);
        ASSERT_EQ(choice.unlisted.size(), c.unlisted.size());
        for (size_t i = 0; i < c.unlisted.size(); ++i)
            EXPECT_FALSE(choice.unlisted[i] < c.unlisted[i] || c.unlisted[i] < choice.unlisted[i]);
        EXPECT_EQ(choice.ambiguous, c.ambiguous);
        EXPECT_EQ(choice.Sound(), c.unlisted.empty() && c.ambiguous.empty());
    }
}

TEST(UnsoundBases, ATrackWhoseHeadersDoNotConfirmItUnlessForced)
{
    struct Case {
        HeaderBaseVerdict verdict;
        bool forced, unsound;
    };
    const Case cases[] = {
        {HeaderBaseVerdict::CONFIRMED, false, false},     {HeaderBaseVerdict::CONTRADICTED, false, true},
        {HeaderBaseVerdict::NO_HEADERS, false, true},     {HeaderBaseVerdict::CONTRADICTED, true, false},
        {HeaderBaseVerdict::NO_HEADERS, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.verdict) * 2 + c.forced);
        Disc disc = TwoTracks();
        disc.tracks[1].verdict = c.verdict;
        disc.tracks[1].forced = c.forced;
        EXPECT_EQ(UnsoundBases(disc), c.unsound ? std::vector<size_t>{1} : std::vector<size_t>{});
    }
}

// The backup holds what the writes will rewrite, each as its action makes
// it; the rows left are not written, so not saved.
TEST(PlanBackup, SavesEachRowToRewriteAsItsActionMakesIt)
{
    const Disc disc = TwoTracks();
    SectorRow expected = Row(190, REASON_MODE, SECTOR_DIAGNOSIS_CODES);
    expected.expected = EXPECT_FORM1;
    const std::vector<TrackRow> rows = {{Row(180, DAMAGE_EDC, SECTOR_DIAGNOSIS_CODES), 0},
                                        {expected, 0},
                                        {Row(200, DAMAGE_EDC, SECTOR_DIAGNOSIS_CORRECTABLE), 0},
                                        {Row(210, REASON_MISSING, SECTOR_DIAGNOSIS_CODES), 0},
                                        {Row(220, REASON_MODE, SECTOR_DIAGNOSIS_DATA), 0}};
    struct Case {
        RepairMode mode;
        std::vector<std::pair<uint32_t, RewriteKind>> writes;
    };
    const Case cases[] = {
        {RepairMode::REGENERATE, {{180, REWRITE_REGENERATE}, {190, REWRITE_REFRAME}, {200, REWRITE_REGENERATE}}},
        {RepairMode::CORRECT, {{180, REWRITE_REGENERATE}, {190, REWRITE_REFRAME}, {200, REWRITE_CORRECT}}},
        {RepairMode::CORRECT_ONLY, {{190, REWRITE_CORRECT}, {200, REWRITE_CORRECT}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        const BackupPlan plan = PlanBackup(disc, rows, c.mode);
        EXPECT_TRUE(plan.oneFile);
        EXPECT_EQ(plan.track, 0u);
        std::vector<std::pair<uint32_t, RewriteKind>> writes;
        for (const PlannedWrite &w : plan.writes) {
            writes.push_back({w.address, w.rewrite});
            EXPECT_EQ(w.kind, SECTOR_MODE2_FORM1);
            EXPECT_FALSE(w.replaced);
            EXPECT_EQ(w.expect, w.address == 190 ? EXPECT_FORM1 : EXPECT_NONE);
        }
        EXPECT_EQ(writes, c.writes);
    }
}

// One backup file restores onto one file at one base: rows of a track of
// another file, or at another base, are refused with both tracks named.
TEST(PlanBackup, RefusesRowsOfAnotherFileOrBase)
{
    for (const bool otherFile : {false, true}) {
        SCOPED_TRACE(otherFile);
        Disc disc = TwoTracks();
        if (otherFile) {
            disc.tracks[1].file = 1;
            disc.tracks[1].layout.fileFirstAddress = 150;
        }
        const BackupPlan plan = PlanBackup(disc, Listed(), RepairMode::REGENERATE);
        EXPECT_FALSE(plan.oneFile);
        EXPECT_EQ(plan.track, 0u);
        EXPECT_EQ(plan.otherTrack, 1u);
        EXPECT_TRUE(plan.writes.empty());
    }
    Disc sameFile = TwoTracks();
    sameFile.tracks[1].layout.fileFirstAddress = 150;
    EXPECT_TRUE(PlanBackup(sameFile, Listed(), RepairMode::REGENERATE).oneFile);
}

} // namespace
