#include "disc/disc.h"

#include <algorithm>

namespace {

// A failing sector of the kind restored from its own parity, when it can be.
void CorrectInMemory(uint8_t *sector, uint32_t address, int kind)
{
    if (kind == SECTOR_MODE1 && !VerifyMode1Sector(sector, static_cast<int>(address)))
        CorrectMode1Sector(sector, address);
    else if (kind == SECTOR_MODE2_FORM1 && IsForm1Sector(sector) && !VerifyForm1Sector(sector, static_cast<int>(address)))
        CorrectForm1Sector(sector, address);
}

} // namespace

DiscFile::~DiscFile()
{
    if (handle_ != INVALID_IMAGE_HANDLE)
        CloseImageFile(handle_);
}

OpenFailure DiscFile::Open(FileAccess access)
{
    OpenFailure why = OPEN_OK;
    handle_ = OpenExistingFile(path_.c_str(), access, &why);
    return handle_ == INVALID_IMAGE_HANDLE ? why : OPEN_OK;
}

bool DiscFile::IsFileAt(const std::string &path) const
{
    if (path == path_)
        return true;
    FileIdentity opened, named;
    return ImageFileIdentity(handle_, &opened) == 0 && PathFileIdentity(path.c_str(), &named) == 0 &&
           opened == named;
}

IsoMap DiscFile::ReadFiles(const ImageLayout &layout, uint64_t trackFirst, uint64_t namedEnd) const
{
    const int64_t size = ImageFileSize(handle_);
    if (size < 0)
        return IsoMap();
    uint64_t end = ExaminedEnd(layout, size);
    if (end > uint64_t{UINT32_MAX})
        end = UINT32_MAX;
    if (end <= ISO_FIRST_ADDRESS)
        return IsoMap();
    const uint64_t named = std::max(end, std::min<uint64_t>(namedEnd, UINT32_MAX));
    const uint64_t first = trackFirst > layout.fileFirstAddress ? trackFirst : layout.fileFirstAddress;
    const ImageHandle file = handle_;
    const auto read = [&](uint32_t block, uint8_t *data) {
        const uint64_t address = uint64_t{block} + ISO_FIRST_ADDRESS;
        if (address < first || address >= end)
            return false;
        uint8_t sector[CD_SECTOR_SIZE];
        if (SeekImageFile(file, SectorOffsetIn(layout.fileFirstAddress, address)) != 0 ||
            ReadImageFile(file, sector, CD_SECTOR_SIZE) != CD_SECTOR_SIZE)
            return false;
        // Corrected in memory where the parity allows, so that a damaged
        // directory sector does not hide its files; the image is not touched.
        CorrectInMemory(sector, static_cast<uint32_t>(address), layout.sectorKind);
        return IsoBlockFromRawSector(sector, data);
    };
    return ReadIsoMap(read, static_cast<uint32_t>(named - ISO_FIRST_ADDRESS));
}

FinishResult DiscFile::Finish(bool written)
{
    const ImageHandle file = handle_;
    handle_ = INVALID_IMAGE_HANDLE;
    const bool synced = !written || SyncImageFile(file) == 0;
    // A file renamed over the image meanwhile: the writes went to the file
    // that was opened, and the path now names another one that holds none
    // of them. Success would be a lie about the file the user names.
    FileIdentity opened, named;
    const bool replaced = written && ImageFileIdentity(file, &opened) == 0 &&
                          (PathFileIdentity(path_.c_str(), &named) != 0 || !(opened == named));
    const bool closed = CloseImageFile(file) == 0;
    if (!synced || !closed)
        return FinishResult::FLUSH_FAILED;
    return replaced ? FinishResult::REPLACED : FinishResult::OK;
}

std::vector<FinishFailure> FinishDisc(Disc &disc, const std::vector<bool> &written)
{
    std::vector<FinishFailure> failures;
    for (size_t i = 0; i < disc.files.size(); ++i) {
        const FinishResult result = disc.files[i]->Finish(i < written.size() && written[i]);
        if (result != FinishResult::OK)
            failures.push_back({i, result});
    }
    return failures;
}
