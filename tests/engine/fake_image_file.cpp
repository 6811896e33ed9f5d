/*
 * Serves the image file calls from the bytes of one global object, which a test can inspect or
 * spoil between calls. Opening sets the position to 0, seeking moves it, and reads and writes
 * start there and advance it. The handle passed in is ignored, so a second open is refused until
 * the first is closed.
 */
#include "fake_image_file.h"

#include <algorithm>
#include <cstring>

FakeImageFile TheFakeImage;

const ImageHandle INVALID_IMAGE_HANDLE = -1;

namespace {
const ImageHandle FAKE_HANDLE = 3;
}

ImageHandle OpenImageFile(const char *path)
{
    if (TheFakeImage.isOpen || TheFakeImage.path != path)
        return INVALID_IMAGE_HANDLE;
    TheFakeImage.isOpen = true;
    TheFakeImage.position = 0;
    return FAKE_HANDLE;
}

int SeekImageFile(ImageHandle, int64_t offset)
{
    if (offset < 0 || offset == TheFakeImage.failSeekTo)
        return -1;
    TheFakeImage.position = offset;
    return 0;
}

int ReadImageFile(ImageHandle, void *buffer, int count)
{
    FakeImageFile &f = TheFakeImage;
    // An unreadable spot fails every read that reaches it.
    if (f.failReadAt >= f.position && f.failReadAt < f.position + count)
        return -1;
    const int64_t size = static_cast<int64_t>(f.bytes.size());
    // At or past the end this gives 0, not an error. With 5000 bytes, a read of 2352 at 4704 gets
    // 296.
    int n = static_cast<int>(std::clamp<int64_t>(size - f.position, 0, count));
    if (f.shortReadAt >= f.position && f.shortReadAt < f.position + n)
        n = static_cast<int>(f.shortReadAt - f.position);
    if (n > 0)
        memcpy(buffer, f.bytes.data() + f.position, static_cast<size_t>(n));
    f.position += n;
    return n;
}

int WriteImageFile(ImageHandle, const void *buffer, int count)
{
    FakeImageFile &f = TheFakeImage;
    // Logged ahead of the fault checks, so a refused write is listed too.
    f.writeLog.emplace_back(f.position, count);
    if (f.position == f.failWriteAt)
        return -1;
    int n = f.position == f.shortWriteAt ? count / 2 : count;
    // Bytes below the limit are stored although the call returns -1: writing 2352 at 65856 with
    // the limit at 66856 changes 1000.
    const bool full = f.diskFullFrom >= 0 && f.position + n > f.diskFullFrom;
    if (full)
        n = static_cast<int>(std::max<int64_t>(f.diskFullFrom - f.position, 0));
    if (f.position + n > static_cast<int64_t>(f.bytes.size()))
        f.bytes.resize(static_cast<size_t>(f.position + n));
    memcpy(f.bytes.data() + f.position, buffer, static_cast<size_t>(n));
    f.position += n;
    ++f.writes;
    return full ? -1 : n;
}

int64_t ImageFileSize(ImageHandle)
{
    return static_cast<int64_t>(TheFakeImage.bytes.size());
}

void CloseImageFile(ImageHandle)
{
    TheFakeImage.isOpen = false;
}
