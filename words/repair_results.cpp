// What a repair or a restore says of what it wrote and left.
#include "words/words.h"

#include "engine/dialog_texts.h"  // the texts the command line shares with the dialog
#include "disc/repair_rules.h"
#include "disc/disc_scan.h"

#include <cstdio>

// Words what a repair or restore did, left or refused. RepairRefusalNotes explains a repair that
// wrote nothing, handing backup trouble to BackupRefusalNote; RepairSummaryText and RestoreEndText
// account for one that ran, even if cut short. Where a function takes printed, the flag chooses
// between "interrupted" and "stopped" for the same event.
const char TEXT_SCAN_INTERRUPTED_NOTHING_WRITTEN[] = "interrupted during the scan; nothing was written";
const char TEXT_BACKUP_INTERRUPTED[] =
    "interrupted while writing the backup; the backup was deleted and nothing was written";
const char TEXT_OLD_FORMAT_BACKUP[] = "This backup is of the first format, without checksums: neither it nor the "
                                      "image could be checked; restored as it stands.";
const char TEXT_BACKUP_GIVEN_FIRST[] = "the first argument is a backup; the image comes first";
const char TEXT_RESTORE_ACROSS_FILES[] =
    "its data tracks lie in more than one image file: restore onto the track's own file. Nothing was restored.";

// Written out here and not through Sectors, because the pronoun further on must change with the
// count as well.
std::string MissingSectorsText(uint64_t count)
{
    return std::to_string(count) + (count == 1 ? " sector is missing: nothing in it to restore from"
                                               : " sectors are missing: nothing in them to restore from");
}

// The limit follows from 75 frames a second: (99 * 60 + 59) * 75 + 74 = 449999. One sector more
// would need minute 100, which two BCD digits cannot hold.
std::string NoHeaderSectorsText(uint64_t count)
{
    return Sectors(count) + (count == 1 ? " lies" : " lie") +
           " past 99:59:74 (449999), the last address a sector header can hold: listed, but never regenerated "
           "(a header's minutes are two BCD digits)";
}

std::string UnrestorableForm2Text(uint64_t count)
{
    return std::to_string(count) + (count == 1 ? " Form 2 sector was left: it has no parity to restore it from"
                                               : " Form 2 sectors were left: they have no parity to restore them from");
}

// Chooses the wording by whether corrected sectors are among the failures; without them the text
// is the one that the dialog shows.
std::string RepairFailuresText(uint64_t failed, bool corrections)
{
    // Corrections among them: the dialog's words would misname them.
    if (corrections)
        return Sectors(failed) + " could not be rewritten (corrected or regenerated).";
    char text[64];
    FormatRegenerationFailures(text, sizeof text, static_cast<int>(failed));
    return text;
}

const char TEXT_NO_SUCH_REPAIR_MODE[] = "no such repair mode";
const char TEXT_SECTORS_WITHOUT_LIST[] = "sectors: a count without its list";
const char TEXT_NO_BACKUP_PATH[] = "no backup path";

std::string SectorArgumentText(const std::string &word)
{
    return "--sector needs a decimal sector address, or TRACK=address, not '" + word + "'";
}

// Any value that is not one of the three named outcomes counts as failed.
const char *RewriteOutcomeWord(unsigned outcome)
{
    switch (outcome) {
    case WRITE_REGENERATED: return "regenerated";
    case WRITE_CORRECTED: return "corrected";
    case WRITE_LEFT: return "left";
    default: return "failed";
    }
}

namespace {

// The backup's refusal: on the file it is about.
NoteWords BackupRefusalNote(const Disc &disc, const RepairResult &result, const std::string &shown,
                            const std::string &backupPath)
{
    switch (result.refusal) {
    case RepairRefusal::BACKUP_ACROSS_FILES: return {shown, BackupAcrossFilesText(disc, result.plan)};
    case RepairRefusal::BACKUP_STOPPED: return {shown, TEXT_BACKUP_INTERRUPTED};
    // The other backup refusals have their details in result.backup and are worded below from
    // those.
    default: break;
    }
    // The image file is found through the track of the repair's plan, as a disc can have several
    // files. Whether the note names that file or the backup depends on aboutImage, so that an
    // unreadable image is not blamed on the backup.
    const std::string &image = disc.files[disc.tracks[result.plan.track].file]->Path();
    return {result.backup.aboutImage ? image : backupPath,
            BackupFailureText(result.backup, true) + " Nothing was written to the image."};
}

} // namespace

// Gives one note for each unsound track or badly chosen sector, so one refusal can yield several.
// An empty list does not prove success: SCAN_FAILED gives one too, and a scan's read error is
// worded by ScanReadErrorNote.
std::vector<NoteWords> RepairRefusalNotes(const Disc &disc, const RepairResult &result, const std::string &shown,
                                          const std::string &backupPath)
{
    std::vector<NoteWords> notes;
    switch (result.refusal) {
    case RepairRefusal::NONE:
    case RepairRefusal::SCAN_FAILED: break;
    case RepairRefusal::UNSOUND_BASES:
        for (size_t track : result.unsoundBases)
            notes.push_back({shown, UnsoundBaseText(disc, disc.tracks[track])});
        break;
    case RepairRefusal::SCAN_STOPPED: notes.push_back({shown, TEXT_SCAN_INTERRUPTED_NOTHING_WRITTEN}); break;
    // Sectors that are not in the list come first, then those whose address fits more than one
    // track.
    case RepairRefusal::UNCHOSEN:
        for (const NamedSector &named : result.choice.unlisted)
            notes.push_back({shown, UnlistedSectorText(named)});
        for (const auto &[address, numbers] : result.choice.ambiguous)
            notes.push_back({shown, AmbiguousSectorText(address, numbers)});
        break;
    // Everything without a case above is taken for a backup refusal; a new kind of refusal needs
    // its own case or it will be worded as backup trouble.
    default: notes.push_back(BackupRefusalNote(disc, result, shown, backupPath)); break;
    }
    return notes;
}

// Takes the last track in the scan as the one where reading failed, and uses its index to find the
// file on the disc. The scan must hold at least one track, or both the index and back() would be
// invalid.
NoteWords ScanReadErrorNote(const Disc &disc, const DiscScan &scan)
{
    return {disc.files[disc.tracks[scan.tracks.size() - 1].file]->Path(),
            ReadErrorText(scan.tracks.back().errorAddress)};
}

// Builds the account from left to right and leaves out zero counts of left and failed sectors. The
// split into corrected and regenerated is dropped in REGENERATE mode, where it would tell nothing
// new.
std::string RepairSummaryText(const RepairResult &result, RepairMode mode, bool printed)
{
    std::string summary = Sectors(result.Rewritten()) + " rewritten";
    if (mode != RepairMode::REGENERATE)
        summary += " (" + std::to_string(result.corrected) + " corrected, " + std::to_string(result.regenerated) +
                   " regenerated)";
    if (result.left > 0)
        summary += ", " + std::to_string(result.left) + " left as they were";
    if (result.failed > 0)
        summary += ", " + std::to_string(result.failed) + " failed";
    // Done last, so that the prefix stands before the finished account and the count of unwritten
    // sectors ends it.
    if (result.stopped)
        summary = (printed ? "interrupted: " : "stopped: ") + summary + ", " + std::to_string(result.NotWritten()) +
                  " not written";
    return summary;
}

// The short account: unlike RepairSummaryText it leaves out corrected, left and failed sectors.
std::string RepairInterruptedText(const RepairResult &result)
{
    return "interrupted: " + Sectors(result.Rewritten()) + " rewritten, " + std::to_string(result.NotWritten()) +
           " not written";
}

std::string RestoredSectorLine(uint32_t address)
{
    return std::to_string(address) + " " + FormatMsf(address) + " restored";
}

std::string RestoredText(uint64_t count)
{
    return Sectors(count) + " restored";
}

// Tells how far a restore came. The subtraction expects no more restored sectors than records; 4
// of 10 gives "6 not restored".
std::string RestoreEndText(const RestoreReport &report, bool complete, bool printed)
{
    const size_t restored = report.restored.size();
    const std::string account =
        RestoredText(restored) + ", " + std::to_string(report.records - restored) + " not restored";
    // Only the printed form has this shorter sentence; otherwise a stop before the first sector is
    // told with the full account.
    if (report.stopped && restored == 0 && printed)
        return "interrupted; nothing was restored";
    if (report.stopped)
        return (printed ? "interrupted: " : "stopped: ") + account;
    // Without a stop, only a restore that ended part way is told here. A complete one, or one that
    // restored nothing, gives an empty string and is left for the caller to word.
    return complete || restored == 0 ? "" : account;
}
