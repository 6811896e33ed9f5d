// Results, the thread's last message and the version.
#include "api/api_internal.h"

#include "dravonis_version.h"
#include "words/words.h"

#include <string_view>

namespace {

thread_local std::string lastMessage;

// "1.0" or "1.0.3" (the project's version) as DRAVONIS_VERSION_NUMBER
// counts it, so that the header's numbers cannot drift from the build's.
constexpr unsigned VersionNumber(std::string_view numbers)
{
    unsigned parts[3] = {0, 0, 0};
    size_t part = 0;
    for (const char c : numbers) {
        if (c == '.')
            ++part;
        else if (part < 3)
            parts[part] = parts[part] * 10 + static_cast<unsigned>(c - '0');
    }
    return parts[0] * 10000 + parts[1] * 100 + parts[2];
}
static_assert(VersionNumber(DRAVONIS_VERSION_NUMBERS) == DRAVONIS_VERSION_NUMBER,
              "the version in <dravonis/dravonis.h> is not the project's");

} // namespace

dravonis_result Fail(dravonis_result result, const std::string &message)
{
    try {
        lastMessage = message;
    } catch (...) {
        lastMessage.clear();
    }
    return result;
}

void ClearMessage()
{
    lastMessage.clear();
}

dravonis_result CheckSizeOf(const char *name, size_t size, size_t first, size_t own)
{
    if (size >= first && size <= own)
        return DRAVONIS_OK;
    return Fail(DRAVONIS_ERR_ARGUMENT, StructSizeText(name, size, first, own));
}

std::string NoteText(const std::string &path, const std::string &text)
{
    return path.empty() ? text : path + ": " + text;
}

extern "C" {

DRAVONIS_API const char *dravonis_result_text(dravonis_result result)
{
    switch (RawEnum(result)) {
    case DRAVONIS_OK: return "success";
    case DRAVONIS_ERR_ARGUMENT: return "invalid argument";
    case DRAVONIS_ERR_OPEN: return "the file could not be opened";
    case DRAVONIS_ERR_NOT_IMAGE: return "not a raw CD image or cue sheet that can be read";
    case DRAVONIS_ERR_READ: return "the file could not be read";
    case DRAVONIS_ERR_WRITE: return "writing or flushing the image failed";
    case DRAVONIS_ERR_REFUSED: return "refused; nothing was written";
    case DRAVONIS_ERR_BACKUP: return "the backup could not be written or used";
    case DRAVONIS_ERR_STOPPED: return "stopped on request";
    case DRAVONIS_ERR_NOT_CORRECTABLE: return "the sector's parity cannot restore it";
    case DRAVONIS_ERR_NO_FILE_SYSTEM: return "no file system found";
    case DRAVONIS_ERR_STATE: return "not possible on this disc now";
    case DRAVONIS_ERR_NO_MEMORY: return "out of memory";
    case DRAVONIS_ERR_NOT_FOUND: return "no such file on the disc";
    case DRAVONIS_ERR_UNRESTORED: return "some of the file's data could not be restored";
    }
    return "unknown result";
}

DRAVONIS_API const char *dravonis_last_message(void)
{
    return lastMessage.c_str();
}

DRAVONIS_API const char *dravonis_version(void)
{
    return DRAVONIS_VERSION;
}

DRAVONIS_API unsigned dravonis_version_number(void)
{
    return DRAVONIS_VERSION_NUMBER;
}

} // extern "C"
