// What a repair writes where: the action for each listed sector, the
// sectors the user names among those listed, the tracks it must leave
// alone, its backup's plan and the rewrite of one row.
#include "disc/disc.h"
#include "disc/repair_rules.h"

#include <algorithm>

// The tests run in order and the first that matches decides. PlanBackup and RewriteRow both ask
// here with the same row and mode, so the sectors planned for the backup are the ones rewritten. A
// new rule belongs here, not in either caller.
RepairAction RepairActionFor(const SectorRow &row, RepairMode mode)
{
    if (row.damage & REASON_MISSING)
        return RepairAction::LEAVE;
    const bool correctable = row.diagnosis == SECTOR_DIAGNOSIS_CORRECTABLE;
    // A Form 2 sector has no parity: only its frame is ever put right.
    if (row.form2)
        return correctable ? RepairAction::CORRECT : RepairAction::LEAVE;
    const bool correctOnly = mode == RepairMode::CORRECT_ONLY;
    const bool framed = (row.damage & (REASON_MODE | REASON_SUBHEADER)) != 0;
    // In REGENERATE mode a correctable sector with an intact frame falls through to the last line
    // and is regenerated, while one with REASON_MODE or REASON_SUBHEADER is still corrected.
    if (correctable && (mode != RepairMode::REGENERATE || framed))
        return RepairAction::CORRECT;
    // A damaged frame that nothing confirms is never guessed.
    if (framed && row.diagnosis == SECTOR_DIAGNOSIS_DATA)
        return RepairAction::LEAVE;
    // Reached only with a diagnosis that is neither correctable nor SECTOR_DIAGNOSIS_DATA.
    if (framed)
        return correctOnly ? RepairAction::CORRECT : RepairAction::REFRAME;
    return correctOnly ? RepairAction::LEAVE : RepairAction::REGENERATE;
}

// Filters rows in place, keeping their order. A wanted entry with track 0 matches its address in
// every track; an empty wanted keeps all rows.
SectorChoice ChooseRows(const Disc &disc, std::vector<TrackRow> &rows, const std::set<NamedSector> &wanted)
{
    std::set<NamedSector> unlisted = wanted;
    std::map<uint32_t, std::vector<int>> tracksOf;  // of the addresses named without a track
    size_t kept = 0;
    for (const TrackRow &row : rows) {
        const int number = disc.tracks[row.track].number;
        const NamedSector any{0, row.row.address}, exact{number, row.row.address};
        if (wanted.count(any) != 0)
            tracksOf[row.row.address].push_back(number);
        // kept never passes the row being read, so this overwrites only rows already handled.
        if (wanted.empty() || wanted.count(any) != 0 || wanted.count(exact) != 0)
            rows[kept++] = row;
        unlisted.erase(any);
        unlisted.erase(exact);
    }
    rows.resize(kept);
    SectorChoice choice;
    choice.unlisted.assign(unlisted.begin(), unlisted.end());
    // With address 500 named alone and listed in tracks 1 and 2, both rows stay and 500 is
    // reported ambiguous with {1, 2}; the caller has to settle it.
    for (auto &[address, numbers] : tracksOf)
        if (numbers.size() > 1)
            choice.ambiguous.emplace(address, std::move(numbers));
    return choice;
}

// Returns indices into disc.tracks, not track numbers. A forced base is exempt, whatever the
// verdict says.
std::vector<size_t> UnsoundBases(const Disc &disc)
{
    std::vector<size_t> unsound;
    for (size_t i = 0; i < disc.tracks.size(); ++i)
        if ((disc.tracks[i].verdict == HeaderBaseVerdict::CONTRADICTED ||
             disc.tracks[i].verdict == HeaderBaseVerdict::NO_HEADERS) &&
            !disc.tracks[i].forced)
            unsound.push_back(i);
    return unsound;
}

BackupPlan PlanBackup(const Disc &disc, const std::vector<TrackRow> &rows, RepairMode mode)
{
    BackupPlan plan;
    plan.track = rows.empty() ? 0 : rows.front().track;
    // Read even when rows is empty, so the disc must hold at least one track.
    const DiscTrack &owner = disc.tracks[plan.track];
    for (const TrackRow &row : rows) {
        const DiscTrack &track = disc.tracks[row.track];
        // The writes carry addresses only, so one plan needs a single file and a single origin:
        // the same address under another fileFirstAddress is another place in the file. On the
        // first row that differs the plan comes back with no writes and otherTrack naming its
        // track.
        if (track.file != owner.file || track.layout.fileFirstAddress != owner.layout.fileFirstAddress) {
            plan.oneFile = false;
            plan.otherTrack = row.track;
            plan.writes.clear();
            return plan;
        }
        const RepairAction action = RepairActionFor(row.row, mode);
        if (action != RepairAction::LEAVE)
            plan.writes.push_back({row.row.address, track.layout.sectorKind,
                                   action == RepairAction::CORRECT   ? REWRITE_CORRECT
                                   : action == RepairAction::REFRAME ? REWRITE_REFRAME
                                                                     : REWRITE_REGENERATE,
                                   false, 0, static_cast<SectorExpectation>(row.row.expected)});
    }
    return plan;
}

WriteOutcome RewriteRow(const Disc &disc, const TrackRow &row, RepairMode mode)
{
    const DiscTrack &track = disc.tracks[row.track];
    const ImageHandle file = disc.files[track.file]->Handle();
    const SectorExpectation expect = static_cast<SectorExpectation>(row.row.expected);
    switch (RepairActionFor(row.row, mode)) {
    case RepairAction::CORRECT: return CorrectSector(file, track.layout, row.row.address, expect);
    case RepairAction::REGENERATE: return RegenerateSector(file, track.layout, row.row.address, expect);
    case RepairAction::REFRAME: return ReframeSector(file, track.layout, row.row.address, expect);
    case RepairAction::LEAVE: break;
    }
    // A row to leave gets here without its file being touched.
    return WRITE_LEFT;
}

// Gives -1 when no track holds the address, and also when several do, since the address alone
// cannot tell them apart.
int64_t OffsetOnDisc(const Disc &disc, uint32_t address)
{
    int64_t offset = -1;
    int holders = 0;
    // The range starts at the track's first sector, not where examination does: with a file and
    // track starting at 150 and examined from 172, address 160 is still found. It never starts
    // below the file's own first address, which keeps the offset inside the file.
    for (const DiscTrack &track : disc.tracks)
        if (address >= std::max<uint64_t>(std::min(track.firstAddress, track.layout.examineFrom),
                                          track.layout.fileFirstAddress) &&
            address < track.layout.endAddress) {
            offset = SectorOffsetIn(track.layout.fileFirstAddress, address);
            ++holders;
        }
    return holders == 1 ? offset : -1;
}
