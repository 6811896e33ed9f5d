// What the C API says of arguments it refuses, and the words its calls
// share with the command line's replace.
#include "words/words.h"

// Turns refused arguments and result codes of the C API into English. ApiArgumentText and
// ApiResultText are switches that choose a phrase by value and fall through to a fixed fallback
// for a value no case names. The other functions join a fixed sentence with words or numbers their
// caller supplies. Nothing is kept between calls, so they can be called in whatever order.
std::string ApiArgumentText(ApiArgument refused, uint64_t size)
{
    switch (refused) {
    case ApiArgument::DISC_PATH: return "no path of the disc";
    case ApiArgument::REPLACEMENT: return "the new bytes: a buffer or a file, one of them";
    // The one case that reads size; for the other values the caller's number has no effect on the
    // text.
    case ApiArgument::SECTOR_BUFFER: return "a sector buffer holds 2352 bytes, not " + std::to_string(size);
    // The limit is the highest address that fits mm:ss:ff with two-digit minutes: (99 * 60 + 59) *
    // 75 + 74 = 449999, at 75 sectors a second.
    case ApiArgument::BUILT_SECTOR: return "no such sector kind, or an address past 449999 (99:59:74)";
    case ApiArgument::CHECKED_SECTOR: return "a check is of a Mode 2 Form 1 or a Mode 1 sector, at most at 449999";
    case ApiArgument::CORRECTED_SECTOR:
        return "a correction is of a Mode 2 Form 1 or a Mode 1 sector, at most at 449999";
    case ApiArgument::NO_DISC: return "no disc";
    case ApiArgument::OPEN_REQUEST: return "a path, an access and a place for the disc are needed";
    case ApiArgument::MERGE_REQUEST: return "the path of every dump and of OUT are needed";
    case ApiArgument::PATCH_PATH: return "no path of the patch";
    }
    return "";
}

std::string CountWithoutListText(const char *option)
{
    return std::string(option) + ": a count without its list";
}

const char TEXT_DISC_FINISHED[] = "its files were closed by a repair, a restore or a replace; open it again";
const char TEXT_DISC_READ_ONLY[] = "opened for reading only; open it with DRAVONIS_OPEN_REPAIR to write to it";

std::string OutOfResourcesText(bool memory, const char *what)
{
    // Memory is tested first, so what is ignored when both are given.
    if (memory)
        return "out of memory";
    // what may be null, and then the bare phrase is returned; appending a null pointer to a
    // std::string would be undefined behaviour.
    return what ? std::string("out of resources: ") + what : std::string("out of resources");
}

// Returns string literals, so the pointer stays valid for the whole run, nobody frees it, and no
// allocation is needed even to report NO_MEMORY.
const char *ApiResultText(ApiResult result)
{
    switch (result) {
    case ApiResult::OK: return "success";
    case ApiResult::ARGUMENT: return "invalid argument";
    case ApiResult::OPEN: return "the file could not be opened";
    case ApiResult::NOT_IMAGE: return "not a raw CD image or cue sheet that can be read";
    case ApiResult::READ: return "the file could not be read";
    case ApiResult::WRITE: return "writing or flushing the image failed";
    case ApiResult::REFUSED: return "refused; nothing was written";
    case ApiResult::BACKUP: return "the backup could not be written or used";
    case ApiResult::STOPPED: return "stopped on request";
    case ApiResult::NOT_CORRECTABLE: return "the sector's parity cannot restore it";
    case ApiResult::NO_FILE_SYSTEM: return "no file system found";
    case ApiResult::STATE: return "not possible on this disc now";
    case ApiResult::NO_MEMORY: return "out of memory";
    case ApiResult::NOT_FOUND: return "no such file on the disc";
    case ApiResult::UNRESTORED: return "some of the file's data could not be restored";
    // Leaves the switch to share the last return with numbers outside the enumeration, so the
    // result is never null.
    case ApiResult::UNKNOWN: break;
    }
    return "unknown result";
}

const char TEXT_NOT_CORRECTABLE[] = "its parity cannot restore this sector";
const char TEXT_NEW_BYTES[] = "the new bytes";
const char TEXT_REPLACE_INTERRUPTED[] = "interrupted; nothing was written";

std::string NothingWrittenText(const std::string &why)
{
    // Only a space is put between the two, so why must be a whole sentence with its own full stop.
    return why + " Nothing was written.";
}

std::string StructSizeText(const char *name, uint64_t size, uint64_t first, uint64_t own)
{
    // With size 8, first 16 and own 24, the text after the name reads "a size of 8 bytes; this
    // library knows 16 to 24".
    return std::string(name) + ": a size of " + std::to_string(size) + " bytes; this library knows " +
           std::to_string(first) + " to " + std::to_string(own) + " (set size to sizeof the struct)";
}
