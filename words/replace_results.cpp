// What a replace refused, wrote and left.
#include "words/words.h"
#include "disc/file_replace.h"

#include <cstdio>


namespace {

// Joins the names with ", ", so {"A.BIN", "B.BIN"} gives "A.BIN, B.BIN". The separator goes in
// once text holds something. An empty list yields "another name", which keeps the hard-link
// sentence readable when no name was collected.
std::string Names(const std::vector<std::string> &names)
{
    std::string text;
    for (const std::string &name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? "another name" : text;
}

// "41 sectors rewritten (3 data, 37 zeroed, 1 directory)".
std::string Rewritten(const ReplaceResult &r, uint64_t count)
{
    // The total is the caller's count while the three parts are r's own counters, so the caller
    // must pass the total those parts belong to.
    return Sectors(count) + " rewritten (" + std::to_string(r.dataSectors) + " data, " +
           std::to_string(r.zeroedSectors) + " zeroed, " + std::to_string(r.directorySectors) + " directory)";
}

} // namespace

// Which fields of r count depends on the refusal: address for a sector, bytes and room for a size,
// others for a hard link. NONE and STOPPED give "", so a caller has to deal with those before it
// prints.
std::string ReplaceRefusalText(const ReplaceResult &r, const std::string &path, const std::string &input)
{
    const std::string sector = "sector " + std::to_string(r.address);
    switch (r.refusal) {
    case ReplaceRefusal::NONE: break;
    case ReplaceRefusal::NO_FILE_SYSTEM: {
        // IsoProblemText gives "" when the problem is NONE or NO_VOLUME; the colon is then dropped
        // and the general sentence stands alone.
        const std::string why = IsoProblemText(r.noFileSystem, r.noFileSystemBlock);
        return std::string(IsoNoFileSystemText) + (why.empty() ? "" : ": " + why) + ".";
    }
    case ReplaceRefusal::NOT_FOUND: return path + ": no such file in the disc's file system.";
    case ReplaceRefusal::AMBIGUOUS: return AmbiguousPathText(path) + ".";
    case ReplaceRefusal::DIRECTORY: return path + " is a directory; replace puts a file in place of a file.";
    case ReplaceRefusal::AUDIO: return path + " is a CD-DA file: its sectors hold audio, not data.";
    case ReplaceRefusal::FORM2_ON_MODE1: return path + " is recorded as a Form 2 file, on a Mode 1 track.";
    case ReplaceRefusal::MULTI_EXTENT: return path + " is recorded in several extents; replace takes a file of one.";
    case ReplaceRefusal::OUTSIDE_TRACK: return sector + " of " + path + " lies outside the track or the image.";
    case ReplaceRefusal::PAST_LAST_HEADER:
        return sector + " of " + path + " lies past 99:59:74 (449999), the last address a sector header can hold.";
    case ReplaceRefusal::OVERLAPS_STRUCTURE:
        return sector + " of " + path + " belongs to the file system's own structures too, or twice to the file.";
    case ReplaceRefusal::TOO_LARGE:
        return input + " is " + std::to_string(r.bytes) + " bytes; " + path + " has room for " +
               std::to_string(r.room) + ": moving it would mean rebuilding the file system.";
    case ReplaceRefusal::WRONG_SIZE:
        // Here room is the one size accepted, not a limit. With room 23360 the text says 23360
        // bytes and 10 sectors, since 23360 / 2336 = 10.
        return input + " is " + std::to_string(r.bytes) + " bytes; " + path + " takes exactly " +
               std::to_string(r.room) + ": " + std::to_string(r.room / 2336) +
               " sectors of 2336 bytes (subheader, data and EDC each).";
    case ReplaceRefusal::HARD_LINK:
        return path + " shares its sectors with " + Names(r.others) +
               ", which would change too; --force replaces it all the same.";
    case ReplaceRefusal::DAMAGED_DIRECTORY:
        return "the directory " + sector + ", which must be rewritten for " + path +
               ", is damaged beyond what its parity restores.";
    case ReplaceRefusal::DAMAGED_SECTOR:
        return sector + " of " + path + " is not a sector of the track's kind, or damaged beyond telling its form.";
    case ReplaceRefusal::SUBHEADER:
        // r.sector counts sectors of the input from 0 and is not a disc address. Sector 2 starts
        // at byte 2 * 2336 = 4672, and its two 4-byte subheader copies end at byte 4679, which is
        // why 7 is added.
        return "the two subheader copies of sector " + std::to_string(r.sector) + " of " + input + " (bytes " +
               std::to_string(r.sector * 2336) + " to " + std::to_string(r.sector * 2336 + 7) + ") differ.";
    case ReplaceRefusal::INPUT_READ: return input + ": Error reading file.";
    case ReplaceRefusal::INPUT_IS_IMAGE: return "this is the image itself, not bytes to put in it.";
    case ReplaceRefusal::INPUT_OPEN: return OpenFailureText(r.inputOpen, FILE_READ_SHARED);
    case ReplaceRefusal::IMAGE_READ: return ReadErrorText(r.address);
    // true says a backup was being made, which keeps "Nothing was restored." out of an image read
    // error.
    case ReplaceRefusal::BACKUP: return BackupFailureText(r.backup, true);
    case ReplaceRefusal::STOPPED: break;
    }
    return "";
}

// Words how the writing ended. COMPLETED gives "", and ReplacedText has the words for that case.
std::string ReplaceEndText(const ReplaceResult &r, const std::string &backup, bool printed)
{
    // Written sectors are taken from the plan: 41 planned and 10 written give "10 sectors
    // rewritten, 31 not written". The figure makes sense only while written is not above
    // Planned().
    const std::string done = Sectors(r.written) + " rewritten, " + std::to_string(r.Planned() - r.written) +
                             " not written";
    // Without a backup path there is nothing to restore from, so the hint is left out.
    const std::string undo = backup.empty() ? "" : "; restore puts the image back from " + backup;
    switch (r.end) {
    case ReplaceEnd::COMPLETED: break;
    case ReplaceEnd::STOPPED: return (printed ? "interrupted: " : "stopped: ") + done + undo;
    case ReplaceEnd::WRITE_FAILED: return "Error writing file at sector " + std::to_string(r.address) + ": " + done + undo;
    case ReplaceEnd::READ_FAILED: return "Error reading file at sector " + std::to_string(r.address) + ": " + done + undo;
    case ReplaceEnd::INPUT_READ_FAILED:
        return "Error reading the new bytes for sector " + std::to_string(r.address) + ": " + done + undo;
    case ReplaceEnd::CHANGED:
        return "sector " + std::to_string(r.address) + " or the new bytes changed during the replace: " + done + undo;
    }
    return "";
}

// The path comes from r and not from the caller. The old size is a bare number because the unit
// was just given: "2048 bytes (was 1000)".
std::string ReplacedText(const ReplaceResult &r)
{
    return r.path + " replaced: " + Counted(r.newSize, "byte", "bytes") + " (was " + std::to_string(r.oldSize) + "); " +
           Rewritten(r, r.written);
}

NoteWords ReplaceRefusalNote(const ReplaceResult &r, const std::string &shown, const std::string &path,
                             const std::string &input, const std::string &backupPath)
{
    // This has to come first: ReplaceRefusalText returns "" for STOPPED, which would leave
    // NothingWrittenText without a reason.
    if (r.refusal == ReplaceRefusal::STOPPED)
        return {shown, TEXT_REPLACE_INTERRUPTED};
    // These two texts do not name the input, so the note is filed under it. INPUT_READ is left out
    // because its sentence already begins with the input's name.
    const bool aboutInput = r.refusal == ReplaceRefusal::INPUT_IS_IMAGE || r.refusal == ReplaceRefusal::INPUT_OPEN;
    // Making a backup can also fail on the image's side; aboutImage then keeps the note under the
    // image's shown name.
    const bool aboutBackup = r.refusal == ReplaceRefusal::BACKUP && !r.backup.aboutImage;
    return {aboutInput ? input : aboutBackup ? backupPath : shown, NothingWrittenText(ReplaceRefusalText(r, path, input))};
}
