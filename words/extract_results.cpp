// What extract, iso, files and scan come to, for both front ends: the
// refusals, each file's account, the summaries.
#include "words/words.h"
#include "disc/disc_files.h"

// Turns the results of extraction, ISO writing and file health scans into text, printing nothing
// itself. A function that gets a successful result hands back an empty string or an empty note
// text, which callers such as ExtractedItemTexts test to decide whether there is a line to add.
// For one extracted item, control runs from ExtractedItemTexts to ItemNotWrittenText and on to
// DataEndText or NotKeptText. Refused targets go through TargetRefusalText, which falls back on
// the shared wording of TargetConflictText.
const char TEXT_NOTHING_WRITTEN[] = "nothing written";
const char TEXT_NOT_A_FOLDER[] = "not a folder; nothing written";
const char TEXT_WRITING_FAILED[] = "writing it failed (is the disk full?)";
const char TEXT_INTERRUPTED[] = "interrupted";
const char TEXT_NO_FILE_LISTED[] = "interrupted; no file was listed";
const char TEXT_NO_IMAGE_IN_FOLDER[] = "no .cue or .bin file in this folder";
const char TEXT_FOLDER_WITHOUT_RECURSIVE[] =
    "Error opening file: it is a folder (scan --recursive scans the .cue and .bin files in it).";
const char TEXT_NO_DISC_PATH[] = "no path of the disc";
const char TEXT_NO_SUCH_FORM[] = "no such form";
const char TEXT_NO_BUFFER[] = "no buffer";
const char TEXT_NO_FILE_TO_WRITE[] = "no file to write";

namespace {

const char NOTHING_WRITTEN_AFTER[] = "; nothing written";

// ", 3 sectors corrected from their parity" after what was written, when any were.
std::string WithCorrected(std::string summary, uint64_t corrected)
{
    if (corrected > 0)
        summary += ", " + Sectors(corrected) + " corrected from their parity";
    return summary;
}

} // namespace

// The prefix goes in front of the account and replaces none of it, so an interrupted run still
// tells what it got done.
std::string InterruptedText(const std::string &account, bool interrupted)
{
    return (interrupted ? "interrupted: " : "") + account;
}

// Only TreeUse::LISTED gives "not listed"; every other use of the tree says "skipped".
std::string SkippedNameText(const RefusedName &refused, TreeUse use)
{
    return PrintableName(refused.shown) + (use == TreeUse::LISTED ? ": not listed: " : ": skipped: ") +
           NameProblemText(refused.why);
}

// Returns an empty string for DONE. With toFile set, each failure also says that the file was not
// written; without it, only what went wrong.
std::string DataEndText(const std::string &shown, const DataResult &data, bool toFile)
{
    const std::string name = PrintableName(shown);
    const std::string lost = toFile ? ": not written: " : ": ";
    switch (data.status) {
    case DataStatus::DONE: break;
    case DataStatus::READ_ERROR: return name + lost + ReadErrorText(data.errorAddress);
    case DataStatus::WRITE_FAILED: return name + lost + TEXT_WRITING_FAILED;
    case DataStatus::STOPPED: return name + (toFile ? ": interrupted; not written" : ": interrupted");
    }
    return "";
}

std::string ItemTroubleText(const std::string &shown, const DataTrouble &trouble)
{
    return PrintableName(shown) + ": " + DataTroubleText(trouble);
}

// Reports the first step that failed, in the order they happen: creating the file, writing its
// data, then closing and naming it. A later step means nothing once an earlier one failed, so a
// file that could not be created is never blamed on its data. Empty means that none of the three
// failed.
std::string ItemNotWrittenText(const std::string &shown, const ExtractedItem &done)
{
    if (done.created != OPEN_OK)
        return PrintableName(shown) + ": not written: " + CreateFailureText(done.created);
    if (done.data.status != DataStatus::DONE)
        return DataEndText(shown, done.data, true);
    // Reached only with a created file and complete data, so what NotKeptText finds here is the
    // one remaining cause of loss.
    const std::string notKept = NotKeptText(done);
    return notKept.empty() ? "" : PrintableName(shown) + ": not written: " + notKept;
}

// Gives one line for each trouble in the data, in their order, then at most one closing line. A
// file can have troubles and still be written, so the troubles don't decide whether it counts as
// lost.
std::vector<std::string> ExtractedItemTexts(const std::string &shown, const ExtractedItem &done)
{
    std::vector<std::string> lines;
    for (const DataTrouble &t : done.data.troubles)
        lines.push_back(ItemTroubleText(shown, t));
    const std::string lost = ItemNotWrittenText(shown, done);
    // A lost item gets only the line of its loss. The unset date is mentioned only for an item
    // that was really Written(), since the date of an absent file is of no interest.
    if (!lost.empty())
        lines.push_back(lost);
    else if (!done.timeSet && done.Written())
        lines.push_back(PrintableName(shown) + ": its date could not be set");
    return lines;
}

// The corrected count is added before InterruptedText wraps the whole, so that "interrupted: "
// stays at the very front.
std::string ExtractedText(const ExtractResult &result)
{
    const std::string summary = Counted(result.files, "file", "files") + " and " +
                                Counted(result.directories, "directory", "directories") + " written";
    return InterruptedText(WithCorrected(summary, result.corrected), result.stopped);
}

// The first half of the note is whom it is about: the image for what was looked up on the disc or
// did not fit the buffer, the output path for a bad target, its folder for trouble there. No
// refusal gives the image with an empty text.
NoteWords FileRefusalNote(const FileExtraction &file, const std::string &image, const std::string &path,
                           const std::string &out, size_t size)
{
    const std::string shownOut = PrintableName(out), shownFolder = PrintableName(file.folder);
    switch (file.refusal) {
    case FileRefusal::NONE: break;
    case FileRefusal::NO_FILE_SYSTEM: return {image, NoFileSystemText(file.map)};
    case FileRefusal::NOT_FOUND: return {image, UnknownPathText(path)};
    case FileRefusal::AMBIGUOUS: return {image, AmbiguousPathText(path)};
    case FileRefusal::DIRECTORY: return {image, NotAFileText(file.item.shown)};
    case FileRefusal::NAMES_FOLDER: return {shownOut, "names a folder, not a file"};
    // The missing folder is worded by the text for creating a file, where OPEN_MISSING means that
    // the folder does not exist.
    case FileRefusal::NO_FOLDER: return {shownOut, CreateFailureText(OPEN_MISSING)};
    case FileRefusal::NOT_A_FOLDER: return {shownFolder, TEXT_NOT_A_FOLDER};
    case FileRefusal::TARGET: return {shownOut, TargetConflictText(file.conflict)};
    case FileRefusal::FOLDER: return {shownFolder, CreateFailureText(file.folderFailure)};
    // The one case that uses size: a file of 5000 bytes for a buffer of 4096 gives "takes 5000
    // bytes; the buffer holds 4096".
    case FileRefusal::TOO_SMALL:
        return {image, PrintableName(file.item.shown) + " takes " + std::to_string(file.bytes) +
                           " bytes; the buffer holds " + std::to_string(size)};
    }
    return {image, ""};
}

// Words a plain folder and a plain existing file itself and leaves the rest to TargetConflictText.
// Call it only for a real conflict: with nothing found, the result would be the bare "; nothing
// written".
std::string TargetRefusalText(const TargetConflict &c)
{
    if (c.found == TargetKind::FOLDER && !c.image)
        return std::string("it is a folder") + NOTHING_WRITTEN_AFTER;
    // Both flags must be clear before --force is offered: the image being read and a file of
    // several names are files too, but get their own wording from TargetConflictText.
    if (c.found == TargetKind::FILE && !c.image && !c.linked)
        return std::string("the file already exists (--force overwrites it)") + NOTHING_WRITTEN_AFTER;
    return TargetConflictText(c) + NOTHING_WRITTEN_AFTER;
}

std::string IsoRefusalText(const IsoImage &image)
{
    if (image.refusal == IsoRefusal::NAMES_FOLDER)
        return std::string("it is a folder") + NOTHING_WRITTEN_AFTER;
    return TargetRefusalText(image.conflict);
}

// Names the disc files that a trouble touches, except for PAST_IMAGE, which concerns the volume as
// a whole and so leaves paths unused.
std::string IsoTroubleText(const DataTrouble &t, const std::set<std::string> &paths)
{
    // endByte is one past the last byte, so the difference is the length; a range of three times
    // ISO_BLOCK_SIZE is told as 3 sectors.
    if (t.kind == TroubleKind::PAST_IMAGE)
        return "the file system's volume space runs " + Sectors((t.endByte - t.firstByte) / ISO_BLOCK_SIZE) +
               " past the end of the image: the ISO image ends there";
    // Collected by printable form, so that paths which print alike are named once, in sorted
    // order.
    std::set<std::string> files;
    for (const std::string &path : paths)
        files.insert(PrintableName(path));
    std::string in;
    // The first name opens the parenthesis and later ones follow a comma: a and b give " (in a,
    // b)". With no names it is never opened, hence the test before closing it below.
    for (const std::string &f : files)
        in += (in.empty() ? " (in " : ", ") + f;
    return DataTroubleText(t) + (in.empty() ? in : in + ")");
}

// Carries no name, unlike DataEndText; the caller has to say which image is meant.
std::string IsoEndText(const DataResult &data)
{
    switch (data.status) {
    case DataStatus::DONE: break;
    case DataStatus::READ_ERROR: return ReadErrorText(data.errorAddress);
    case DataStatus::WRITE_FAILED: return TEXT_WRITING_FAILED;
    case DataStatus::STOPPED: return std::string("interrupted") + NOTHING_WRITTEN_AFTER;
    }
    return "";
}

// The last return takes every remaining value for a failed rename, so call this only once placing
// has failed. Merge and patch use it for their new files too.
std::string IsoUnplacedText(PlaceResult placed)
{
    if (placed == PlaceResult::EXISTS)
        return std::string("something was put in its place meanwhile") + NOTHING_WRITTEN_AFTER;
    if (placed == PlaceResult::FLUSH_FAILED)
        return std::string("it could not be completed (flushing it failed)") + NOTHING_WRITTEN_AFTER;
    return std::string("it could not be completed (renaming it into place failed)") + NOTHING_WRITTEN_AFTER;
}

std::string IsoWrittenText(const DataResult &data)
{
    return WithCorrected(Sectors(data.bytes / ISO_BLOCK_SIZE) + " written", data.corrected);
}

// "clean", or "codes 1, correctable 2, data 0, missing 0" with the kinds met.
std::string FileHealthText(const FileHealth &f)
{
    if (f.Clean())
        return "clean";
    std::string text;
    // Appends to the one text captured by reference, skipping kinds with a count of zero. With
    // codes 1 and missing 2 the result is "codes 1, missing 2"; the comma comes only when
    // something is there already.
    const auto add = [&](uint64_t n, const char *what) {
        if (n > 0)
            text += (text.empty() ? "" : ", ") + std::string(what) + " " + std::to_string(n);
    };
    add(f.codes, "codes");
    add(f.correctable, "correctable");
    add(f.data, "data");
    add(f.missing, "missing");
    return text;
}
