// The words of a patch: each sector's outcome, why nothing was written,
// how the writes ended, and the summary.
#include "words/words.h"
#include "disc/patch_vcdiff.h"

namespace {

// Words the course of a patch: what a sector became, why the patch was refused, how the writes
// ended and what they came to. PatchRefusalText speaks for a patch that was turned down and leans
// on ProblemText for a patch that cannot be read and on MismatchText for one made for another
// base. PatchEndText speaks for writes that ended early, and PatchSummaryText adds up the counts.
// An empty string from the refusal or end text means that there is nothing to report.
const char NOTHING_WRITTEN[] = "; nothing was written";

const char *CompressorName(int compressor)
{
    switch (compressor) {
    case VCDIFF_DJW: return "DJW";
    case VCDIFF_LZMA: return "LZMA";
    case VCDIFF_FGK: return "FGK";
    default: break;
    }
    return "unknown";
}

// The byte position is shown only for a truncated or garbled patch, the two cases where a place in
// the patch helps.
std::string ProblemText(const PatchResult &r)
{
    const std::string at = " at byte " + std::to_string(r.problemAt);
    switch (r.problem) {
    case PatchProblem::NONE: break;
    case PatchProblem::UNKNOWN_FORMAT: return "no patch of a known format (IPS, PPF, BPS, xdelta)";
    case PatchProblem::TRUNCATED: return "the patch is truncated" + at;
    case PatchProblem::GARBLED: return "the patch is damaged" + at;
    case PatchProblem::PATCH_CHECKSUM: return "the patch is damaged: its own CRC-32 does not match";
    // Two causes share this value: a compressor other than VCDIFF_NO_COMPRESSOR is the one that
    // cannot be decoded, and without one the cause is the patch's own code table.
    case PatchProblem::UNSUPPORTED:
        if (r.compressor != VCDIFF_NO_COMPRESSOR)
            return std::string("the patch's secondary compressor (") + CompressorName(r.compressor) +
                   ") is not decoded here (xdelta3 -S lzma or -S none makes one that is)";
        return "the patch carries a code table of its own, which is not decoded here";
    }
    return "";
}

// Each mismatch names the check that failed, behind one common opening, so that all of them first
// say that the image is the wrong one.
std::string MismatchText(BaseMismatch mismatch)
{
    const std::string other = "this patch was made for another image: ";
    switch (mismatch) {
    case BaseMismatch::NONE: break;
    case BaseMismatch::BLOCK: return other + "its block check does not match";
    case BaseMismatch::SIZE: return other + "the size of its base does not match";
    case BaseMismatch::UNDO: return other + "its undo data does not match the bytes it replaces";
    case BaseMismatch::SOURCE_CRC: return other + "its source CRC-32 does not match";
    case BaseMismatch::TARGET_CRC: return other + "what it builds does not match its target CRC-32";
    case BaseMismatch::WINDOW: return other + "a target window's checksum does not match";
    }
    return "";
}

// "PPF 3.0 patch, its base checked" or the note that it carries no check.
std::string FormatText(const PatchResult &r)
{
    // The missing check is spelled out because such a patch applies to a wrong image without any
    // warning from the patch.
    return std::string(PatchFormatName(r.format)) + " patch" +
           (r.checked ? ", its base checked" : " (this patch format carries no check of its base)");
}

} // namespace

const char *PatchFormatName(PatchFormat format)
{
    switch (format) {
    case PatchFormat::IPS: return "IPS";
    case PatchFormat::PPF1: return "PPF 1.0";
    case PatchFormat::PPF2: return "PPF 2.0";
    case PatchFormat::PPF3: return "PPF 3.0";
    case PatchFormat::BPS: return "BPS";
    case PatchFormat::VCDIFF: return "xdelta";
    case PatchFormat::UNKNOWN: break;
    }
    return "unknown";
}

const char *PatchedOutcomeWord(PatchedOutcome outcome)
{
    switch (outcome) {
    case PatchedOutcome::REGENERATED: return "regenerated";
    case PatchedOutcome::MATCHING: return "matching";
    case PatchedOutcome::LEFT: return "left";
    case PatchedOutcome::AUDIO: return "audio";
    case PatchedOutcome::ADDED: return "added";
    }
    return "";
}

// Gives one full sentence for each refusal. Most cases add the suffix here; the failures to open,
// to create and to back up come back as finished sentences ending in a full stop, and a "; nothing
// was written" after that would read wrongly.
std::string PatchRefusalText(const PatchResult &r)
{
    switch (r.refusal) {
    case PatchRefusal::NONE: break;
    // The suffix is made a std::string because two character arrays cannot be joined with +.
    case PatchRefusal::NOT_DISC_FILE: return "the image is no file of the disc's data tracks" + std::string(NOTHING_WRITTEN);
    case PatchRefusal::PATCH_IS_IMAGE: return "the patch is one of the disc's own files" + std::string(NOTHING_WRITTEN);
    case PatchRefusal::PATCH_OPEN: return OpenFailureText(r.open, FILE_READ_SHARED);
    case PatchRefusal::PATCH_READ: return "Error reading the patch" + std::string(NOTHING_WRITTEN);
    case PatchRefusal::UNREADABLE: return ProblemText(r) + NOTHING_WRITTEN;
    case PatchRefusal::OTHER_BASE: return MismatchText(r.mismatch) + NOTHING_WRITTEN;
    // Both sizes are shown, as in "from 1000 to 1200 bytes", so that the user can see whether the
    // image would grow or shrink.
    case PatchRefusal::PAST_END:
        return "the patch changes the image's size (from " + std::to_string(r.imageSize) + " to " +
               std::to_string(r.newSize) + " bytes): -o OUT writes it to a new file" + NOTHING_WRITTEN;
    case PatchRefusal::IMAGE_READ: return "Error reading the image" + std::string(NOTHING_WRITTEN);
    case PatchRefusal::OUT_NAMES_FOLDER: return "it is a folder" + std::string(NOTHING_WRITTEN);
    // Takes the bare conflict and not TargetRefusalText, which would add a "nothing written" of
    // its own before this one.
    case PatchRefusal::TARGET: return TargetConflictText(r.conflict) + NOTHING_WRITTEN;
    case PatchRefusal::OUT_CREATE: return CreateFailureText(r.open);
    // The true says that a backup was being made, so a read error of the image is not followed by
    // a remark about restoring.
    case PatchRefusal::BACKUP: return BackupFailureText(r.backup, true);
    // A backup cannot hold this sector, so the advice is a new file, which leaves the image as it
    // is.
    case PatchRefusal::BACKUP_OUTSIDE:
        return "sector " + std::to_string(r.address) +
               " lies in no data track: a backup cannot give it back (apply the patch with -o OUT instead)" +
               NOTHING_WRITTEN;
    case PatchRefusal::STOPPED: return "interrupted" + std::string(NOTHING_WRITTEN);
    }
    return "";
}

// Used once writing has begun, so most of its texts don't claim that nothing was written.
std::string PatchEndText(const PatchResult &r)
{
    const std::string sector = "sector " + std::to_string(r.address);
    switch (r.end) {
    case PatchEnd::COMPLETED: break;
    case PatchEnd::STOPPED: return "interrupted after " + Sectors(r.written) + " written";
    case PatchEnd::WRITE_FAILED:
        // Address 0 stands for a failure that belongs to no sector of the image, and the new file
        // is then blamed.
        return r.address != 0 ? "Error writing " + sector + " (it keeps its bytes)" : "Error writing the new file";
    case PatchEnd::CHANGED: return sector + " changed since it was read: not written";
    case PatchEnd::READ_FAILED: return "Error reading the image; the writes stopped";
    case PatchEnd::NOT_PLACED: return IsoUnplacedText(r.placed);
    }
    return "";
}

// The regenerated, matching and left counts are shown even at zero, as in "2 regenerated, 0
// matching, 0 left", so their absence never has to be interpreted. Audio and added sectors appear
// only when there are any.
std::string PatchSummaryText(const PatchResult &r)
{
    std::string text = FormatText(r) + ": " + Counted(r.bytesChanged, "byte", "bytes") + " changed in " +
                       Sectors(r.sectors.size()) + "; " + std::to_string(r.regenerated) + " regenerated, " +
                       std::to_string(r.matching) + " matching, " + std::to_string(r.left) + " left";
    if (r.audio > 0)
        text += ", " + std::to_string(r.audio) + " audio";
    if (r.added > 0)
        text += ", " + std::to_string(r.added) + " added";
    // The first file brings the "; files: " heading with it, so a result without files ends after
    // the counts.
    std::string files;
    for (const std::string &f : r.files)
        files += (files.empty() ? "; files: " : ", ") + PrintableName(f);
    return text + files;
}
