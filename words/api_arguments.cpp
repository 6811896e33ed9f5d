// What the C API says of arguments it refuses, and the words its calls
// share with the command line's replace.
#include "words/words.h"

std::string ApiArgumentText(ApiArgument refused, uint64_t size)
{
    switch (refused) {
    case ApiArgument::DISC_PATH: return "no path of the disc";
    case ApiArgument::REPLACEMENT: return "the new bytes: a buffer or a file, one of them";
    case ApiArgument::SECTOR_BUFFER: return "a sector buffer holds 2352 bytes, not " + std::to_string(size);
    case ApiArgument::BUILT_SECTOR: return "no such sector kind, or an address past 449999 (99:59:74)";
    case ApiArgument::CHECKED_SECTOR: return "a check is of a Mode 2 Form 1 or a Mode 1 sector, at most at 449999";
    case ApiArgument::CORRECTED_SECTOR:
        return "a correction is of a Mode 2 Form 1 or a Mode 1 sector, at most at 449999";
    }
    return "";
}

const char TEXT_NOT_CORRECTABLE[] = "its parity cannot restore this sector";
const char TEXT_NEW_BYTES[] = "the new bytes";
const char TEXT_REPLACE_INTERRUPTED[] = "interrupted; nothing was written";

std::string NothingWrittenText(const std::string &why)
{
    return why + " Nothing was written.";
}

std::string StructSizeText(const char *name, uint64_t size, uint64_t first, uint64_t own)
{
    return std::string(name) + ": a size of " + std::to_string(size) + " bytes; this library knows " +
           std::to_string(first) + " to " + std::to_string(own) + " (set size to sizeof the struct)";
}
