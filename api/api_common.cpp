// Results, the thread's last message and the version.
#include "api/api_internal.h"

#include "dravonis_version.h"
#include "words/words.h"

#include <string_view>

namespace {

// Keeps one message per thread and turns results and the version into plain C values. A call that
// runs through Guarded first empties the message with ClearMessage; a step that fails then sets it
// with Fail, which hands the result straight back so that both leave in one return statement. The
// caller reads the text afterwards, on the same thread, since another thread sees its own message.
thread_local std::string lastMessage;

// "1.0" or "1.0.3" (the project's version) as DRAVONIS_VERSION_NUMBER
// counts it, so that the header's numbers cannot drift from the build's.
constexpr unsigned VersionNumber(std::string_view numbers)
{
    unsigned parts[3] = {0, 0, 0};
    size_t part = 0;
    // "1.0.3" fills the parts 1, 0, 3 and gives 1 * 10000 + 0 * 100 + 3 = 10003; "1.0" leaves the
    // last part 0 and gives 10000.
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
    // Copying the text can itself run out of memory. Guarded calls this from its catch handlers,
    // so an exception let out here would cross into the C caller; an empty message is kept instead
    // of a stale one.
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
    // Both ends are inclusive. ReadSized and WriteSized copy size bytes, so a larger size would
    // run past this library's struct.
    if (size >= first && size <= own)
        return DRAVONIS_OK;
    return Fail(DRAVONIS_ERR_ARGUMENT, StructSizeText(name, size, first, own));
}

std::string NoteText(const std::string &path, const std::string &text)
{
    return path.empty() ? text : path + ": " + text;
}

// The result as the words know it.
ApiResult ResultOf(dravonis_result result)
{
    switch (RawEnum(result)) {
    case DRAVONIS_OK: return ApiResult::OK;
    case DRAVONIS_ERR_ARGUMENT: return ApiResult::ARGUMENT;
    case DRAVONIS_ERR_OPEN: return ApiResult::OPEN;
    case DRAVONIS_ERR_NOT_IMAGE: return ApiResult::NOT_IMAGE;
    case DRAVONIS_ERR_READ: return ApiResult::READ;
    case DRAVONIS_ERR_WRITE: return ApiResult::WRITE;
    case DRAVONIS_ERR_REFUSED: return ApiResult::REFUSED;
    case DRAVONIS_ERR_BACKUP: return ApiResult::BACKUP;
    case DRAVONIS_ERR_STOPPED: return ApiResult::STOPPED;
    case DRAVONIS_ERR_NOT_CORRECTABLE: return ApiResult::NOT_CORRECTABLE;
    case DRAVONIS_ERR_NO_FILE_SYSTEM: return ApiResult::NO_FILE_SYSTEM;
    case DRAVONIS_ERR_STATE: return ApiResult::STATE;
    case DRAVONIS_ERR_NO_MEMORY: return ApiResult::NO_MEMORY;
    case DRAVONIS_ERR_NOT_FOUND: return ApiResult::NOT_FOUND;
    case DRAVONIS_ERR_UNRESTORED: return ApiResult::UNRESTORED;
    }
    // Reached by an int that matches no case, which RawEnum lets through.
    return ApiResult::UNKNOWN;
}

extern "C" {

DRAVONIS_API const char *dravonis_result_text(dravonis_result result)
{
    return ApiResultText(ResultOf(result));
}

DRAVONIS_API const char *dravonis_last_message(void)
{
    // Points into the thread's string, so it holds until the next Fail or ClearMessage on this
    // thread.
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
