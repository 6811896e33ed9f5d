/*
 * Holds one image open for a command, and scans it, reads its file system and closes it through
 * that single handle. Open comes first, then scans and reads, then Finish, which gives up the
 * handle so that the destructor doesn't close it again; the destructor serves a command that
 * leaves early. Failures to open, scan or finish are printed with the image's path, while
 * ReadFiles just returns an empty map when there is nothing it can read.
 */
#include "command_image.h"

#include "commands.h"
#include "diagnostics.h"
#include "words.h"
#include "platform.h"

#include <algorithm>

namespace {

// The walk as the command line runs it: rows to the command, progress on
// standard error, and a stop when the user asks for one.
class CommandObserver final : public ScanObserver {
public:
    explicit CommandObserver(const std::function<bool(const SectorRow &)> &onRow) : onRow_(onRow)
    {
        progress_.Start();
    }
    ~CommandObserver() override { progress_.Clear(); }

    void OnRow(const SectorRow &row) override
    {
        progress_.Clear();
        // This callback has no result to stop the walk with, so the refusal is remembered until
        // the walk next asks StopRequested. Rows delivered before then still reach the command.
        if (!onRow_(row))
            stopped_ = true;
    }
    void OnProgress(uint64_t examined, uint64_t total) override { progress_.Update(examined, total); }
    bool StopRequested() override { return stopped_ || ::StopRequested(); }

private:
    const std::function<bool(const SectorRow &)> &onRow_;
    ProgressLine progress_;
    bool stopped_ = false;
};

} // namespace

CommandImage::~CommandImage()
{
    if (handle_ != INVALID_IMAGE_HANDLE)
        CloseImageFile(handle_);
}

bool CommandImage::Open(FileAccess access)
{
    OpenFailure why = OPEN_OK;
    handle_ = OpenExistingFile(path_.c_str(), access, &why);
    if (handle_ == INVALID_IMAGE_HANDLE) {
        PrintNote(path_, OpenFailureText(why, access));
        return false;
    }
    return true;
}

bool CommandImage::IsFileAt(const std::string &path) const
{
    if (path == path_)
        return true;
    // Another spelling or a link can lead to the same file, so the identities decide when the
    // texts differ. If either can't be read, the answer is false.
    FileIdentity opened, named;
    return ImageFileIdentity(handle_, &opened) == 0 && PathFileIdentity(path.c_str(), &named) == 0 &&
           opened == named;
}

ScanResult CommandImage::Scan(const ImageLayout &layout, const std::function<bool(const SectorRow &)> &onRow,
                               int jobs)
{
    ScanResult result;
    {
        // Must be gone before the error line below is printed, as its destructor clears the
        // progress line.
        CommandObserver observer(onRow);
        result = ScanImageFileParallel(handle_, layout, observer, jobs);
    }
    if (result.status == PASS_READ_ERROR)
        PrintNote(path_, ReadErrorText(result.errorAddress));
    return result;
}

IsoMap CommandImage::ReadFiles(const ImageLayout &layout, uint64_t trackFirst, uint64_t namedEnd) const
{
    const int64_t size = ImageFileSize(handle_);
    if (size < 0)
        return IsoMap();
    // The division drops a partial last sector: 10 sectors and 100 bytes starting at address 150
    // give a fileEnd of 160.
    const uint64_t fileEnd = layout.fileFirstAddress + static_cast<uint64_t>(size) / CD_SECTOR_SIZE;
    uint64_t end = layout.endAddress < fileEnd ? layout.endAddress : fileEnd;
    if (end > uint64_t{UINT32_MAX})
        end = UINT32_MAX;
    // Without a sector past the address of block 0 there is nothing to read, and the subtraction
    // in the last line could wrap.
    if (end <= ISO_FIRST_ADDRESS)
        return IsoMap();
    // Never below end. With end 10150 and namedEnd 20150, ReadIsoMap is told of 20000 blocks,
    // though read refuses those from 10000 on.
    const uint64_t named = std::max(end, std::min<uint64_t>(namedEnd, UINT32_MAX));
    const uint64_t first = trackFirst > layout.fileFirstAddress ? trackFirst : layout.fileFirstAddress;
    const ImageHandle file = handle_;
    const auto read = [&](uint32_t block, uint8_t *data) {
        // Added in 64 bits, so a block number near the 32-bit limit can't wrap round to a low
        // address that passes the range check.
        const uint64_t address = uint64_t{block} + ISO_FIRST_ADDRESS;
        if (address < first || address >= end)
            return false;
        uint8_t sector[CD_SECTOR_SIZE];
        // The difference is the sector's index in the file. It can't be negative, because first is
        // at least fileFirstAddress.
        return SeekImageFile(file, static_cast<int64_t>(address - layout.fileFirstAddress) * CD_SECTOR_SIZE) == 0 &&
               ReadImageFile(file, sector, CD_SECTOR_SIZE) == CD_SECTOR_SIZE && IsoBlockFromRawSector(sector, data);
    };
    return ReadIsoMap(read, static_cast<uint32_t>(named - ISO_FIRST_ADDRESS));
}

bool CommandImage::Finish(bool written)
{
    const ImageHandle file = handle_;
    handle_ = INVALID_IMAGE_HANDLE;
    // A failed flush doesn't return yet, since the file still has to be closed.
    const bool synced = !written || SyncImageFile(file) == 0;
    // A file renamed over the image meanwhile: the writes went to the file
    // that was opened, and the path now names another one that holds none
    // of them. Success would be a lie about the file the user names.
    FileIdentity opened, named;
    // Done before the close because the identity is read through the open handle. A path that can
    // no longer be looked up counts as replaced.
    const bool replaced = written && ImageFileIdentity(file, &opened) == 0 &&
                          (PathFileIdentity(path_.c_str(), &named) != 0 || !(opened == named));
    const bool closed = CloseImageFile(file) == 0;
    if (!synced || !closed) {
        PrintNote(path_, "Error writing file: flushing or closing the image failed; "
                                "the sectors written may not have reached the disk.");
        return false;
    }
    if (replaced) {
        PrintNote(path_, "the file was replaced (renamed or moved over) during the command: the sectors were "
                         "written to the file it named before, and this path now names another file.");
        return false;
    }
    return true;
}

bool ScanJobsOption(const Arguments &args, int &jobs)
{
    jobs = DefaultScanJobs();
    if (!args.Has("--jobs"))
        return true;
    const std::string value = args.Value("--jobs", "");
    unsigned long long n;
    // The call enforces the upper bound; 0 gets through it and needs its own test, as a scan takes
    // at least one thread.
    if (!ParseUnsigned(value, MAX_SCAN_JOBS, n) || n == 0) {
        UsageError("--jobs needs a number of threads from 1 to " + std::to_string(MAX_SCAN_JOBS) + ", not '" + value +
                   "'");
        return false;
    }
    jobs = static_cast<int>(n);
    return true;
}
