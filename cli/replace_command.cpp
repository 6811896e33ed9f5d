// `replace IMAGE PATH FILE [--backup B] [--force] [--first-address N]...`:
// puts FILE's bytes in place of the disc's file PATH, in its own sectors,
// with their codes and the size its directory records give. The image is
// opened once and held to the last write; each sector written is printed
// as it is written, so that whatever stops the replace, the account goes
// as far as the writes.
#include "commands.h"
#include "diagnostics.h"
#include "command_disc.h"
#include "output.h"
#include "platform.h"
#include "words.h"

namespace {

// The writes as the command line sees them: a line for each sector,
// flushed at once, and the user's stop requests.
class CommandReplaceObserver final : public ReplaceObserver {
public:
    bool StopRequested() override { return ::StopRequested(); }
    bool OnWritten(const ReplacedSector &sector) override
    {
        const char *role = sector.role == ReplacedRole::DATA     ? "data"
                           : sector.role == ReplacedRole::ZEROED ? "zeroed"
                                                                 : "directory";
        printed = PrintLine(std::to_string(sector.address) + " " + FormatMsf(sector.address) + " " + role) &&
                  FlushOutput() && printed;
        return printed;
    }
    bool printed = true;
};

std::string Names(const std::vector<std::string> &names)
{
    std::string text;
    for (const std::string &name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? "another name" : text;
}

// Why nothing was written, without the path the note names.
std::string RefusalText(const ReplaceResult &r, const std::string &path, const std::string &input)
{
    const std::string sector = "sector " + std::to_string(r.address);
    switch (r.refusal) {
    case ReplaceRefusal::NONE: break;
    case ReplaceRefusal::NO_FILE_SYSTEM: return std::string(IsoNoFileSystemText) + ".";
    case ReplaceRefusal::NOT_FOUND: return path + ": no such file in the disc's file system.";
    case ReplaceRefusal::DIRECTORY: return path + " is a directory; replace puts a file in place of a file.";
    case ReplaceRefusal::AUDIO: return path + " is a CD-DA file: its sectors hold audio, not data.";
    case ReplaceRefusal::FORM2_ON_MODE1: return path + " is recorded as a Form 2 file, on a Mode 1 track.";
    case ReplaceRefusal::MULTI_EXTENT: return path + " is recorded in several extents; replace takes a file of one.";
    case ReplaceRefusal::OUTSIDE_TRACK: return sector + " of " + path + " lies outside the track or the image.";
    case ReplaceRefusal::OVERLAPS_STRUCTURE:
        return sector + " of " + path + " belongs to the file system's own structures too, or twice to the file.";
    case ReplaceRefusal::TOO_LARGE:
        return input + " is " + std::to_string(r.bytes) + " bytes; " + path + " has room for " +
               std::to_string(r.room) + ": moving it would mean rebuilding the file system.";
    case ReplaceRefusal::WRONG_SIZE:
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
        return "the two subheader copies of sector " + std::to_string(r.sector) + " of " + input + " (bytes " +
               std::to_string(r.sector * 2336) + " to " + std::to_string(r.sector * 2336 + 7) + ") differ.";
    case ReplaceRefusal::INPUT_READ: return input + ": Error reading file.";
    case ReplaceRefusal::IMAGE_READ: return ReadErrorText(r.address);
    case ReplaceRefusal::BACKUP: return BackupFailureText(r.backup, true);
    case ReplaceRefusal::STOPPED: break;
    }
    return "";
}

// "41 sectors rewritten (3 data, 37 zeroed, 1 directory)".
std::string Rewritten(const ReplaceResult &r, uint64_t count)
{
    return Sectors(count) + " rewritten (" + std::to_string(r.dataSectors) + " data, " +
           std::to_string(r.zeroedSectors) + " zeroed, " + std::to_string(r.directorySectors) + " directory)";
}

// The account on standard error once the image is flushed; true when all
// is written and said.
bool ReportReplace(const std::string &shown, const std::string &backup, const ReplaceResult &r, bool printed)
{
    if (!printed)
        PrintNote("", TEXT_OUTPUT_FAILED);
    const std::string done = Sectors(r.written) + " rewritten, " + std::to_string(r.Planned() - r.written) +
                             " not written";
    const std::string undo = backup.empty() ? "" : "; restore puts the image back from " + backup;
    switch (r.end) {
    case ReplaceEnd::COMPLETED: break;
    case ReplaceEnd::STOPPED:
        PrintNote(shown, (printed ? "interrupted: " : "stopped: ") + done + undo);
        return false;
    case ReplaceEnd::WRITE_FAILED:
        PrintNote(shown, "Error writing file at sector " + std::to_string(r.address) + ": " + done + undo);
        return false;
    case ReplaceEnd::CHANGED:
        PrintNote(shown, "sector " + std::to_string(r.address) + " or the new bytes changed during the replace: " +
                             done + undo);
        return false;
    }
    if (!printed)
        return false;
    PrintNote(shown, r.path + " replaced: " + std::to_string(r.newSize) + " bytes (was " + std::to_string(r.oldSize) +
                         "); " + Rewritten(r, r.written));
    return true;
}

} // namespace

int ReplaceCommand(const Arguments &args, std::string &usage)
{
    FirstAddresses bases;
    if (!ParseFirstAddresses(args, bases, usage))
        return EXIT_ERROR;
    const std::string &shown = args.positional[0], &path = args.positional[1], &input = args.positional[2];
    Disc disc;
    if (!OpenCommandDisc(shown, bases, FILE_READ_WRITE, disc, usage))
        return EXIT_ERROR;
    for (const auto &file : disc.files)
        if (file->IsFileAt(input)) {
            PrintNote(input, "this is the image itself, not bytes to put in it. Nothing was written.");
            return EXIT_ERROR;
        }
    OpenFailure why = OPEN_OK;
    const ImageHandle in = OpenExistingFile(input.c_str(), FILE_READ_SHARED, &why);
    if (in == INVALID_IMAGE_HANDLE) {
        PrintNote(input, OpenFailureText(why, FILE_READ_SHARED) + " Nothing was written.");
        return EXIT_ERROR;
    }
    ReplacementBytes bytes;
    ReplaceResult result;
    CommandReplaceObserver observer;
    ReplaceOptions options;
    options.backupPath = args.Value("--backup", "");
    options.force = args.Has("--force");
    if (ReplacementFromFile(in, bytes))
        result = ReplaceFile(disc, path, bytes, options, observer);
    else
        result.refusal = ReplaceRefusal::INPUT_READ;
    CloseImageFile(in);
    const bool printed = FlushOutput() && observer.printed;
    bool finished = true;
    for (auto &file : disc.files)
        finished = FinishFile(*file, result.written > 0 && file == disc.files[disc.tracks.front().file]) && finished;
    if (result.refusal == ReplaceRefusal::STOPPED) {
        PrintNote(shown, "interrupted; nothing was written");
        return EXIT_ERROR;
    }
    if (result.refusal != ReplaceRefusal::NONE) {
        const bool aboutBackup = result.refusal == ReplaceRefusal::BACKUP && !result.backup.aboutImage;
        PrintNote(aboutBackup ? options.backupPath : shown,
                  RefusalText(result, path, input) + " Nothing was written.");
        return EXIT_ERROR;
    }
    return ReportReplace(shown, options.backupPath, result, printed) && finished ? EXIT_CLEAN : EXIT_ERROR;
}
