/*
 * Turns the failures, findings and outcomes that the disc and file code reports as enum values and
 * small structs into English for the user. Many functions are a switch in which each case returns
 * its sentence and an empty string means there is nothing to say, so callers test for that before
 * they add a colon or a path. Larger texts are built from small ones such as Sectors,
 * OpenFailureText and IsoProblemText, and a change of wording there shows in many messages. Some
 * texts end with a period and others leave it to the caller. No state is kept, so calls can come
 * in any order.
 */
#include "words/words.h"

#include "engine/dialog_commands.h"  // the texts the command line shares with the dialog

#include <cstdio>

namespace {

// Null means there is no particular reason to give, which holds for OPEN_OK and OPEN_OTHER_ERROR.
// WithReason tests for it, so a new failure needs a case here to be explained.
const char *Reason(OpenFailure failure)
{
    switch (failure) {
    case OPEN_OK: break;
    case OPEN_MISSING: return "no such file";
    case OPEN_FOLDER: return "it is a folder";
    case OPEN_NOT_FILE: return "it is not a regular file (a device, pipe or socket)";
    case OPEN_DENIED: return "permission denied";
    case OPEN_READ_ONLY: return "the file or its medium is read-only";
    case OPEN_IN_USE: return "it is in use by another Dravonis";
    case OPEN_EXISTS: return "the file already exists";
    case OPEN_PATH_TOO_LONG: return "the path is too long";
    case OPEN_OTHER_ERROR: break;
    }
    return nullptr;
}

// after closes the sentence, with or without a reason: "Error opening file: permission denied." or
// just "Error opening file."
std::string WithReason(const char *what, OpenFailure failure, const char *after)
{
    const char *reason = Reason(failure);
    return reason ? std::string(what) + ": " + reason + after : std::string(what) + after;
}

} // namespace

std::string OpenFailureText(OpenFailure failure, FileAccess access)
{
    // Repair and restore write: say so where the lack of write access is why.
    const bool noWrite = access == FILE_READ_WRITE && (failure == OPEN_DENIED || failure == OPEN_READ_ONLY);
    // A denied file opened for reading and writing ends in "permission denied (this command needs
    // write access)." The same failure on a read-only open gets a plain period, as write access
    // would not have helped.
    return WithReason("Error opening file", failure, noWrite ? " (this command needs write access)." : ".");
}

std::string CreateFailureText(OpenFailure failure)
{
    if (failure == OPEN_EXISTS)
        return "The file already exists; it is never overwritten.";
    // When creating, a missing path means the folder is missing, since the file is not expected to
    // exist. The shared reason "no such file" would mislead here.
    if (failure == OPEN_MISSING)
        return "Error creating file: its folder does not exist.";
    return WithReason("Error creating file", failure, ".");
}

std::string ReadErrorText(uint64_t address)
{
    return "Error reading file at sector " + std::to_string(address) + ".";
}

// Serves both making a backup and restoring from one. writing is true for the first and changes
// the IMAGE_READ text alone; the sentences about restoring belong to the second.
std::string BackupFailureText(const BackupFailure &f, bool writing)
{
    const std::string address = std::to_string(f.address);
    switch (f.problem) {
    case BackupProblem::NONE:
    case BackupProblem::STOPPED: return "";
    case BackupProblem::IMAGE_SIZE: return "Error reading file.";
    case BackupProblem::CREATE_FAILED:
        // An existing file or a folder at the backup path gets words that speak of the backup;
        // other failures use the general creation text.
        return f.open == OPEN_EXISTS   ? "The backup file already exists; it is never overwritten."
               : f.open == OPEN_FOLDER ? "The backup path is a folder; name a new file."
                                       : CreateFailureText(f.open);
    case BackupProblem::IMAGE_READ: return ReadErrorText(f.address) + (writing ? "" : " Nothing was restored.");
    case BackupProblem::BACKUP_WRITE: return "Error writing the backup file.";
    case BackupProblem::IS_IMAGE: return "The backup is the image itself; nothing was restored.";
    case BackupProblem::OPEN_FAILED: return OpenFailureText(f.open, FILE_READ_SHARED);
    case BackupProblem::BACKUP_READ:
        // The user must know whether the image was already changed, so someRestored chooses
        // between "partly" and "nothing".
        return f.someRestored ? "Error reading the backup file; the image is only partly restored."
                              : "Error reading the backup file; nothing was restored.";
    case BackupProblem::NOT_BACKUP: return "This isn't a Dravonis backup file.";
    case BackupProblem::CHECKSUM: return "The backup file is damaged (a checksum does not match); nothing was restored.";
    case BackupProblem::OTHER_SIZE: return "The backup was made from an image of another size; nothing was restored.";
    case BackupProblem::DAMAGED: return "The backup file is truncated or damaged; nothing was restored.";
    case BackupProblem::OUTSIDE_TRACKS:
        return "The backup file is truncated or damaged, or of another image: its sector " + address +
               " lies in no examined track of this image (or in more than one); nothing was restored.";
    // The image's sector differs from what the repair left there, so putting old bytes back could
    // harm a later change. That is why the text names --force as a deliberate choice.
    case BackupProblem::CHANGED:
        return "Sector " + address +
               " no longer holds what the repair wrote (another image, or changed since); nothing was restored."
               " --force restores anyway.";
    case BackupProblem::IMAGE_WRITE:
        return f.someRestored ? "Error writing file; the image is only partly restored."
                              : "Error writing file; nothing was restored.";
    }
    return "";
}

// 1 takes the singular and every other count the plural, 0 included: "1 sector", "0 sectors".
std::string Counted(uint64_t count, const char *one, const char *many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string Sectors(uint64_t count)
{
    return Counted(count, "sector", "sectors");
}

// Splits an address into minutes, seconds and 1/75-second frames, with no offset taken off: 150
// gives 00:02:00 and 449999 gives 99:59:74. Minutes do not wrap, so 450000 gives 100:00:00.
std::string FormatMsf(uint32_t address)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", address / CD_SECTORS_PER_MINUTE,
                  address / CD_SECTORS_PER_SECOND % 60, address % CD_SECTORS_PER_SECOND);
    return text;
}

namespace {

// How messages name a track: nothing for the one track of a bare image.
std::string Prefix(int track)
{
    return track != 0 ? TrackName(track) + ": " : std::string();
}

const char TEXT_FORCE_HINT[] = "examined as laid out. --first-address forces a base.";

} // namespace

std::string DiscNoteText(const DiscNote &note)
{
    // Worked out before the switch for the notes that name an address; the rest ignore it. The
    // cast narrows to the 32 bits FormatMsf takes.
    const std::string from = FormatMsf(static_cast<uint32_t>(note.address));
    switch (note.kind) {
    // Here the headers' own base was adopted, so there is no hint to force one. The next three
    // notes keep the laid-out base and add the hint.
    case DiscNoteKind::REBASED:
        return Prefix(note.track) + "its sectors carry addresses from " + from + " on; examined with that base";
    case DiscNoteKind::IMPOSSIBLE_BASE:
        return Prefix(note.track) + "its sectors carry addresses from " + from +
               " on, which its layout cannot give it; " + TEXT_FORCE_HINT;
    case DiscNoteKind::NO_HEADERS:
        return Prefix(note.track) + "none of its first " + Sectors(note.samples) + " has a sector header; " +
               TEXT_FORCE_HINT;
    // With 14 of 16 sampled headers agreeing on an address, the text reads "14 of 16 of its first
    // headers put its first sector at" that address.
    case DiscNoteKind::CONTRADICTED:
        return Prefix(note.track) + "its sectors' headers disagree with its layout (" + std::to_string(note.agreeing) +
               " of " + std::to_string(note.samples) + " of its first headers put its first sector at " + from +
               "); " + TEXT_FORCE_HINT;
    case DiscNoteKind::SHARED_SECTORS:
        return Prefix(note.track) + "shares sectors with an earlier track of this file (the cue sheet names the file "
                                    "more than once); they are examined once, with that track";
    // Differs from SHARED_SECTORS in that the track has no sector of its own left to examine.
    case DiscNoteKind::DUPLICATE_TRACK:
        return Prefix(note.track) + "holds only sectors an earlier track of this file holds (the cue sheet names the "
                                    "file more than once); they are examined once, with that track";
    }
    return "";
}

// access describes how the image was opened, so it matters for OPEN_FAILED alone. A cue sheet is
// worded as a read-only open whatever the command, since a lack of write access cannot be its
// trouble.
std::string DiscRefusalText(const DiscOpening &o, FileAccess access)
{
    switch (o.refusal) {
    case DiscRefusal::NONE: return "";
    case DiscRefusal::CUE_SHEET:
        // The sheet itself could not be opened: say why, as for an image.
        return o.cue.open != OPEN_OK ? OpenFailureText(o.cue.open, FILE_READ_SHARED) : o.cue.text;
    case DiscRefusal::OPEN_FAILED: return OpenFailureText(o.open, access);
    case DiscRefusal::READ_ERROR: return ReadErrorText(150);
    case DiscRefusal::NOT_IMAGE: return ForeignImageText(o.foreign);
    // A bare address is ambiguous with several examined tracks, so the text shows the form to use,
    // built from the option the user gave: "--first-address TRACK=N".
    case DiscRefusal::ADDRESS_FOR_TRACKS:
        return "this cue sheet has " + std::to_string(o.tracks) + " examined tracks: name the track, " + o.option +
               " TRACK=N";
    case DiscRefusal::NO_SUCH_TRACK:
        return std::string(o.option) + " " + std::to_string(o.track) + "=...: the image has no examined " +
               TrackName(o.track);
    case DiscRefusal::BASE_OUT_OF_RANGE:
        return Prefix(o.track) + "--first-address " + std::to_string(o.address) +
               " would put the file's first sector before address 0 or its end past the last address a header can "
               "hold";
    }
    return "";
}

// Each known kind says what the file is, and several add what to do instead. UNKNOWN falls through
// to the general text, so the result is not empty.
std::string ForeignImageText(ForeignImage kind)
{
    switch (kind) {
    case ForeignImage::UNKNOWN: break;
    case ForeignImage::ISO_2048: return "a 2048-byte-sector ISO image: it holds no error codes to check";
    case ForeignImage::SECTORS_2336: return "2336-byte sectors: no sync or header to check";
    case ForeignImage::SECTORS_2448: return "2448-byte sectors: 2352 with 96 bytes of subchannel";
    case ForeignImage::AUDIO_ONLY: return "audio only: no data sectors";
    // Kept apart from AUDIO_ONLY because there is data to check further on; the cue sheet is
    // needed to find where it starts.
    case ForeignImage::AUDIO_FIRST:
        return "it begins with audio (its data track comes later): scan its cue sheet, which says where the data "
               "track starts";
    case ForeignImage::CHD: return "a CHD (compressed) image: extract it to .bin/.cue first (chdman extractcd)";
    case ForeignImage::ECM: return "an ECM (compressed) image: unpack it to .bin first (unecm)";
    case ForeignImage::NERO: return "a Nero image (.nrg): convert it to .bin/.cue first";
    case ForeignImage::CDRDAO_TOC: return "a cdrdao .toc sheet: give the .bin it names, or a cue sheet of it";
    case ForeignImage::DRAVONIS_BACKUP: return "a Dravonis backup, not an image: restore IMAGE BACKUP puts its sectors back";
    }
    return TEXT_NOT_RAW_MODE2;
}

std::string FinishText(FinishResult result)
{
    switch (result) {
    case FinishResult::OK: break;
    case FinishResult::FLUSH_FAILED:
        return "Error writing file: flushing or closing the image failed; the sectors written may not have reached "
               "the disk.";
    // The writes follow the open file, not its name. After a rename they are in the old file, and
    // the path the user gave leads to one that was not changed.
    case FinishResult::REPLACED:
        return "the file was replaced (renamed or moved over) during the command: the sectors were written to the "
               "file it named before, and this path now names another file.";
    }
    return "";
}

// Unlike Prefix, this decides by the disc: a cue sheet with a single track still gets "track"
// words, while a bare image with one track gets none.
std::string TrackPrefix(const Disc &disc, const DiscTrack &track)
{
    return disc.fromCueSheet || disc.tracks.size() > 1 ? TrackName(track.number) + ": " : std::string();
}

// Repeats the sector in the form --sector takes: "sector 2=300" when a track was named, "sector
// 300" when the track is 0.
std::string UnlistedSectorText(const NamedSector &named)
{
    return "sector " + (named.track != 0 ? std::to_string(named.track) + "=" : std::string()) +
           std::to_string(named.address) + " is not listed by the scan; nothing was written";
}

// Lists the choices ready for use with --sector: address 300 in tracks 1 and 2 gives "1=300,
// 2=300".
std::string AmbiguousSectorText(uint32_t address, const std::vector<int> &tracks)
{
    std::string which;
    for (int number : tracks)
        which += (which.empty() ? "" : ", ") + std::to_string(number) + "=" + std::to_string(address);
    return "sector " + std::to_string(address) + " is listed in more than one track; name it with its track (--sector " +
           which + "). Nothing was written.";
}

std::string UnsoundBaseText(const Disc &disc, const DiscTrack &track)
{
    // Any verdict other than NO_HEADERS reads as a contradiction, so this is to be called only for
    // a track whose base was found unsound.
    const char *why = track.verdict == HeaderBaseVerdict::NO_HEADERS
                          ? "not repaired: none of its sectors has a header to confirm its layout; "
                          : "not repaired: its sectors' headers contradict its layout; ";
    return TrackPrefix(disc, track) + why + "give its first address with --first-address to repair it. Nothing was written.";
}

std::string RepeatedTrackAddressText(const char *option, int track)
{
    return std::string(option) + " is given more than once for " + (track != 0 ? TrackName(track) : "the track") +
           ": give one address a track";
}

std::string BackupAcrossFilesText(const Disc &disc, const BackupPlan &plan)
{
    // plan.track and plan.otherTrack are used as indexes without a check, so the plan must hold a
    // real pair of tracks when this is called.
    const DiscTrack &owner = disc.tracks[plan.track], &other = disc.tracks[plan.otherTrack];
    return "--backup holds the sectors of one image file at one base, and these lie in " + TrackPrefix(disc, owner) +
           disc.files[owner.file]->Path() + " and " + TrackPrefix(disc, other) + disc.files[other.file]->Path() +
           ": repair one at a time (--sector). Nothing was written.";
}

const char TEXT_SCAN_INTERRUPTED_NOTHING_WRITTEN[] = "interrupted during the scan; nothing was written";
const char TEXT_BACKUP_INTERRUPTED[] =
    "interrupted while writing the backup; the backup was deleted and nothing was written";
const char TEXT_OLD_FORMAT_BACKUP[] = "This backup is of the first format, without checksums: neither it nor the "
                                      "image could be checked; restored as it stands.";
const char TEXT_BACKUP_GIVEN_FIRST[] = "the first argument is a backup; the image comes first";
const char TEXT_RESTORE_ACROSS_FILES[] =
    "its data tracks lie in more than one image file: restore onto the track's own file. Nothing was restored.";

// The verb and the pronoun change with the count as well as the noun, so both endings are spelled
// out instead of using Counted.
std::string MissingSectorsText(uint64_t count)
{
    return std::to_string(count) + (count == 1 ? " sector is missing: nothing in it to restore from"
                                               : " sectors are missing: nothing in them to restore from");
}

// The limit follows from the header's three fields: (99 * 60 + 59) * 75 + 74 = 449999. One sector
// more would need minute 100, which two BCD digits cannot hold.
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

std::string RepairFailuresText(uint64_t failed, bool corrections)
{
    // Corrections among them: the dialog's words would misname them.
    if (corrections)
        return Sectors(failed) + " could not be rewritten (corrected or regenerated).";
    char text[64];
    // These words are shared with the dialog, whose function takes an int and a buffer, hence the
    // cast and the fixed array.
    FormatRegenerationFailures(text, sizeof text, static_cast<int>(failed));
    return text;
}

// Names read from a disc can hold any byte, and a raw control character could break the line or
// steer the terminal. Those bytes become visible escapes, a newline as \x0A. Bytes from 0x80 up
// pass unchanged, which leaves UTF-8 text whole.
std::string PrintableName(const std::string &name)
{
    std::string out;
    for (const char ch : name) {
        // Without the cast, bytes above 0x7F would be negative where char is signed, would pass
        // the test for less than 0x20 and be escaped too.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += ch;
        }
    }
    return out;
}

std::string NameProblemText(NameProblem why)
{
    switch (why) {
    case NameProblem::NONE: break;
    case NameProblem::DOT: return "its name is empty, \".\" or \"..\"";
    case NameProblem::SEPARATOR: return "its name holds a path separator ('/', '\\' or ':')";
    case NameProblem::CONTROL: return "its name holds a control character";
    case NameProblem::RESERVED: return "its name is one the system keeps for a device";
    case NameProblem::TWICE: return "another entry of the disc has the same name";
    }
    return "";
}

std::string TargetConflictText(const TargetConflict &conflict)
{
    // The image and hard links are tested before the kind, because both may also be plain files.
    // The FILE text would then offer --force for something that is not to be overwritten.
    if (conflict.image)
        return "it is the image being read";
    if (conflict.linked)
        return "a file of more than one name is there (a hard link: its other names are never written through)";
    switch (conflict.found) {
    case TargetKind::MISSING: break;
    case TargetKind::FILE: return "a file exists there (--force overwrites files)";
    case TargetKind::FOLDER: return "a folder exists there";
    case TargetKind::LINK: return "a symbolic link is there (never followed, nor overwritten)";
    case TargetKind::OTHER: return "something that is no file is there (a device, pipe or socket)";
    }
    return "";
}

std::string NotKeptText(const ExtractedItem &done)
{
    // A failed close is told first, since it puts the written bytes themselves in doubt; the name
    // matters less then.
    if (!done.closed)
        return "closing it failed (what was written may not be on the disk)";
    // Both results mean that the target path was taken by the time the finished file was to get
    // its name.
    if (done.placed == OPEN_EXISTS || done.placed == OPEN_NOT_FILE)
        return "something was put in its place meanwhile";
    if (done.placed != OPEN_OK)
        return "it could not be given its name";
    return "";
}

std::string DataTroubleText(const DataTrouble &t)
{
    // endByte is one past the last byte, so 2048 to 4096 prints "bytes 2048-4095". The range must
    // not be empty, or the subtraction would give a number before its start.
    const std::string bytes = "bytes " + std::to_string(t.firstByte) + "-" + std::to_string(t.endByte - 1);
    // The last address is included: 3 sectors from 300 print "sectors 300-302", and a single one
    // drops the range.
    const std::string sectors =
        t.sectors == 1 ? "sector " + std::to_string(t.firstAddress)
                       : "sectors " + std::to_string(t.firstAddress) + "-" + std::to_string(t.firstAddress + t.sectors - 1);
    switch (t.kind) {
    case TroubleKind::UNRESTORABLE:
        return bytes + " (" + sectors + ") could not be restored from their parity; written as they stand";
    // Names the bytes alone, because the image holds no sectors for them.
    case TroubleKind::PAST_IMAGE: return bytes + " lie past the end of the image; not written";
    // A Form 2 sector carries more than 2048 bytes of data, so the text tells the user that just
    // the first part of each was written.
    case TroubleKind::FORM2:
        return bytes + " (" + sectors + ") are Form 2 sectors: the first 2048 bytes of each written";
    case TroubleKind::FORM2_DAMAGED:
        return bytes + " (" + sectors + ") are damaged Form 2 sectors, which have no parity to restore them from; written as they stand";
    }
    return "";
}

std::string UnknownPathText(const std::string &path)
{
    return PrintableName(path) + ": no such file or directory on the disc";
}

std::string NotAFileText(const std::string &path)
{
    return PrintableName(path) + " is a directory, not a file";
}

// Ends without a period, which ReplaceRefusalText adds when it uses this as a full sentence.
std::string AmbiguousPathText(const std::string &path)
{
    return PrintableName(path) +
           " names more than one record of the disc's file system alike: give its version (;1) or its name as "
           "recorded";
}

std::string IsoProblemText(IsoProblem why, uint32_t block)
{
    // Problems are recorded by file system block, but users see disc addresses, so the first
    // block's address is added. Widening to 64 bits first keeps a damaged, very large block number
    // from wrapping round to a small address.
    const std::string sector = "sector " + std::to_string(uint64_t{block} + ISO_FIRST_ADDRESS);
    switch (why) {
    // Neither has a detail to add beyond there being no file system, and the empty result tells
    // callers to leave out the colon.
    case IsoProblem::NONE:
    case IsoProblem::NO_VOLUME: break;
    case IsoProblem::NO_TERMINATOR: return "the volume descriptors end without a terminator (at " + sector + ")";
    case IsoProblem::DAMAGED_DESCRIPTOR: return "the primary volume descriptor (" + sector + ") is damaged";
    case IsoProblem::DAMAGED_ROOT: return "the root directory's record in " + sector + " is damaged";
    case IsoProblem::UNREADABLE_BLOCK: return sector + " cannot be read as data";
    case IsoProblem::PAST_END: return "the directory at " + sector + " lies past the end of the image";
    case IsoProblem::INTO_DESCRIPTORS: return "the directory at " + sector + " overlaps the volume descriptors";
    case IsoProblem::LOOP: return "the directory at " + sector + " loops back to, or overlaps, another directory";
    case IsoProblem::TOO_DEEP:
        return "directories are nested deeper than " + std::to_string(ISO_MAX_DEPTH) + " levels (at " + sector + ")";
    case IsoProblem::ZERO_LENGTH_NAME: return "a record in " + sector + " has a name of no bytes";
    case IsoProblem::DAMAGED_RECORD: return "a record in " + sector + " is damaged";
    case IsoProblem::DAMAGED_DOTS: return "the \".\" or \"..\" record in " + sector + " is missing or wrong";
    case IsoProblem::UNFINISHED_FILE: return "a file in several extents lacks its last one (directory at " + sector + ")";
    case IsoProblem::UNREADABLE_NAME: return "a Joliet name in " + sector + " is no UCS-2 text";
    case IsoProblem::TOO_MANY_EXTENTS: return "more extents overlap than the image has sectors";
    }
    return "";
}

// Adds the reason when there is one and no closing period. ReplaceRefusalText builds the same
// sentence from a result's fields instead of a map.
std::string NoFileSystemText(const IsoMap &map)
{
    const std::string why = IsoProblemText(map.Why(), map.ProblemBlock());
    std::string text = IsoNoFileSystemText;
    if (!why.empty())
        text.append(": ").append(why);
    return text;
}

// what completes the closing words "nothing below it", so the caller can say what was not done
// there. The path comes from the disc and goes through PrintableName.
std::string UnreadableDirectoryText(const IsoMap &map, const IsoUnreadableDirectory &directory, const char *what)
{
    return "[unreadable directory " + PrintableName(map.PathOf(directory.entry)) +
           "]: " + IsoProblemText(directory.why, directory.block) + "; nothing below it " + what;
}

const char TEXT_REPLACE_WITH_IMAGE[] = "this is the image itself, not bytes to put in it. Nothing was written.";

namespace {

std::string Names(const std::vector<std::string> &names)
{
    std::string text;
    for (const std::string &name : names)
        text += (text.empty() ? "" : ", ") + name;
    // The fallback fits in the middle of "shares its sectors with ...", so the text still reads
    // well with an empty list.
    return text.empty() ? "another name" : text;
}

// "41 sectors rewritten (3 data, 37 zeroed, 1 directory)".
std::string Rewritten(const ReplaceResult &r, uint64_t count)
{
    // With a count of 41 and parts of 3, 37 and 1 this gives the line quoted above; the parts are
    // not added up here.
    return Sectors(count) + " rewritten (" + std::to_string(r.dataSectors) + " data, " +
           std::to_string(r.zeroedSectors) + " zeroed, " + std::to_string(r.directorySectors) + " directory)";
}

} // namespace

// path and input are printed as they were passed, except that the ambiguous case puts path through
// PrintableName. An empty result means there was no refusal, or the replace was stopped.
std::string ReplaceRefusalText(const ReplaceResult &r, const std::string &path, const std::string &input)
{
    const std::string sector = "sector " + std::to_string(r.address);
    switch (r.refusal) {
    case ReplaceRefusal::NONE: break;
    case ReplaceRefusal::NO_FILE_SYSTEM: {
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
        // Both sizes are given so the user can see how much to trim: 5000 bytes against room for
        // 4096 means 904 too many.
        return input + " is " + std::to_string(r.bytes) + " bytes; " + path + " has room for " +
               std::to_string(r.room) + ": moving it would mean rebuilding the file system.";
    case ReplaceRefusal::WRONG_SIZE:
        return input + " is " + std::to_string(r.bytes) + " bytes; " + path + " takes exactly " +
               std::to_string(r.room) + ": " + std::to_string(r.room / 2336) +
               " sectors of 2336 bytes (subheader, data and EDC each).";
    case ReplaceRefusal::HARD_LINK:
        // Two names record the same sectors, so writing one changes the other. The text names them
        // because --force accepts exactly that.
        return path + " shares its sectors with " + Names(r.others) +
               ", which would change too; --force replaces it all the same.";
    case ReplaceRefusal::DAMAGED_DIRECTORY:
        return "the directory " + sector + ", which must be rewritten for " + path +
               ", is damaged beyond what its parity restores.";
    case ReplaceRefusal::DAMAGED_SECTOR:
        return sector + " of " + path + " is not a sector of the track's kind, or damaged beyond telling its form.";
    case ReplaceRefusal::SUBHEADER:
        // Both ends of the byte range are included: sector 0 gives bytes 0 to 7, sector 1 gives
        // 2336 to 2343.
        return "the two subheader copies of sector " + std::to_string(r.sector) + " of " + input + " (bytes " +
               std::to_string(r.sector * 2336) + " to " + std::to_string(r.sector * 2336 + 7) + ") differ.";
    case ReplaceRefusal::INPUT_READ: return input + ": Error reading file.";
    case ReplaceRefusal::IMAGE_READ: return ReadErrorText(r.address);
    case ReplaceRefusal::BACKUP: return BackupFailureText(r.backup, true);
    case ReplaceRefusal::STOPPED: break;
    }
    return "";
}

// All ends but COMPLETED carry the same two facts, how much was written and how to undo it, since
// the image may be half changed by then.
std::string ReplaceEndText(const ReplaceResult &r, const std::string &backup, bool printed)
{
    const std::string done = Sectors(r.written) + " rewritten, " + std::to_string(r.Planned() - r.written) +
                             " not written";
    const std::string undo = backup.empty() ? "" : "; restore puts the image back from " + backup;
    switch (r.end) {
    case ReplaceEnd::COMPLETED: break;
    // printed chooses the first word alone: "interrupted" when true, "stopped" when false.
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

std::string ReplacedText(const ReplaceResult &r)
{
    // The total handed to Rewritten is what was written, so the line is meant for a replace that
    // completed, when the parts match it.
    return r.path + " replaced: " + Counted(r.newSize, "byte", "bytes") + " (was " + std::to_string(r.oldSize) + "); " +
           Rewritten(r, r.written);
}
