/*
 * Turns a failed open, create or read into one sentence for the user. Reason gives a bare clause,
 * or null where there is nothing to add; WithReason joins it to the opening words, and the public
 * functions choose those words and handle the cases the shared clauses would word badly.
 */
#include "file_errors.h"

namespace {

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

std::string WithReason(const char *what, OpenFailure failure, const char *after)
{
    const char *reason = Reason(failure);
    // OPEN_MISSING with "." gives "Error opening file: no such file."; a null reason, as for
    // OPEN_OTHER_ERROR, drops the colon too and leaves "Error opening file."
    return reason ? std::string(what) + ": " + reason + after : std::string(what) + after;
}

} // namespace

std::string OpenFailureText(OpenFailure failure, FileAccess access)
{
    // Repair and restore write: say so where the lack of write access is why.
    const bool noWrite = access == FILE_READ_WRITE && (failure == OPEN_DENIED || failure == OPEN_READ_ONLY);
    return WithReason("Error opening file", failure, noWrite ? " (this command needs write access)." : ".");
}

std::string CreateFailureText(OpenFailure failure)
{
    if (failure == OPEN_EXISTS)
        return "The file already exists; it is never overwritten.";
    // Taken before the shared clauses, because "no such file" would make no sense for a file about
    // to be created.
    if (failure == OPEN_MISSING)
        return "Error creating file: its folder does not exist.";
    return WithReason("Error creating file", failure, ".");
}

std::string ReadErrorText(uint64_t address)
{
    return "Error reading file at sector " + std::to_string(address) + ".";
}
