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
    if (f.position == f.failReadAt)
        return -1;
    const int64_t size = static_cast<int64_t>(f.bytes.size());
    const int n = static_cast<int>(std::clamp<int64_t>(size - f.position, 0, count));
    if (n > 0)
        memcpy(buffer, f.bytes.data() + f.position, static_cast<size_t>(n));
    f.position += n;
    return n;
}

int WriteImageFile(ImageHandle, const void *buffer, int count)
{
    FakeImageFile &f = TheFakeImage;
    if (f.position == f.failWriteAt)
        return -1;
    const int n = f.position == f.shortWriteAt ? count / 2 : count;
    if (f.position + n > static_cast<int64_t>(f.bytes.size()))
        f.bytes.resize(static_cast<size_t>(f.position + n));
    memcpy(f.bytes.data() + f.position, buffer, static_cast<size_t>(n));
    f.position += n;
    ++f.writes;
    return n;
}

int64_t ImageFileSize(ImageHandle)
{
    return static_cast<int64_t>(TheFakeImage.bytes.size());
}

void CloseImageFile(ImageHandle)
{
    TheFakeImage.isOpen = false;
}
