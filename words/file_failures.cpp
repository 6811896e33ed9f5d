// How the file layer's failures and a backup's faults are said.
#include "words/words.h"

#include <cstdio>

namespace {

// Puts failures to open, create, read and back up files into sentences. Reason gives the bare
// cause, or null where there is none to name (OPEN_OK and OPEN_OTHER_ERROR), and WithReason builds
// the sentence around it. OpenFailureText and CreateFailureText rest on these two, and
// BackupFailureText borrows from both of them and from ReadErrorText.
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

// The ending is added with or without a reason, so it must hold the full stop: "Error opening
// file: permission denied." or just "Error opening file."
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
    return WithReason("Error opening file", failure, noWrite ? " (this command needs write access)." : ".");
}

// Two failures are answered before the shared wording: for a file about to be created, "no such
// file" would mislead, as it is the folder that is missing.
std::string CreateFailureText(OpenFailure failure)
{
    if (failure == OPEN_EXISTS)
        return "The file already exists; it is never overwritten.";
    if (failure == OPEN_MISSING)
        return "Error creating file: its folder does not exist.";
    return WithReason("Error creating file", failure, ".");
}

std::string ReadErrorText(uint64_t address)
{
    return "Error reading file at sector " + std::to_string(address) + ".";
}

// The flag writing tells making a backup from restoring one, and only IMAGE_READ looks at it:
// while a backup is being made there is no restore to speak of. NONE and STOPPED both give an
// empty string, so a caller that must report an interruption needs words of its own, as the repair
// has.
std::string BackupFailureText(const BackupFailure &f, bool writing)
{
    const std::string address = std::to_string(f.address);
    switch (f.problem) {
    case BackupProblem::NONE:
    case BackupProblem::STOPPED: return "";
    case BackupProblem::IMAGE_SIZE: return "Error reading file.";
    case BackupProblem::CREATE_FAILED:
        // Existing files and folders get words that name the backup; other causes share the
        // general text for creating a file.
        return f.open == OPEN_EXISTS   ? "The backup file already exists; it is never overwritten."
               : f.open == OPEN_FOLDER ? "The backup path is a folder; name a new file."
                                       : CreateFailureText(f.open);
    case BackupProblem::IMAGE_READ: return ReadErrorText(f.address) + (writing ? "" : " Nothing was restored.");
    case BackupProblem::BACKUP_WRITE: return "Error writing the backup file.";
    case BackupProblem::IS_IMAGE: return "The backup is the image itself; nothing was restored.";
    case BackupProblem::OPEN_FAILED: return OpenFailureText(f.open, FILE_READ_SHARED);
    // Once sectors have been written back, "nothing was restored" would be false, so someRestored
    // picks the sentence, here and for IMAGE_WRITE.
    case BackupProblem::BACKUP_READ:
        return f.someRestored ? "Error reading the backup file; the image is only partly restored."
                              : "Error reading the backup file; nothing was restored.";
    case BackupProblem::NOT_BACKUP: return "This isn't a Dravonis backup file.";
    case BackupProblem::CHECKSUM: return "The backup file is damaged (a checksum does not match); nothing was restored.";
    case BackupProblem::OTHER_SIZE: return "The backup was made from an image of another size; nothing was restored.";
    case BackupProblem::DAMAGED: return "The backup file is truncated or damaged; nothing was restored.";
    case BackupProblem::OUTSIDE_TRACKS:
        return "The backup file is truncated or damaged, or of another image: its sector " + address +
               " lies in no examined track of this image (or in more than one); nothing was restored.";
    // The only problem here that --force is offered for: the sector differs from what the repair
    // left, while the backup itself is not called damaged.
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
