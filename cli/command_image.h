// The image of one command: opened once, locked from the first read to the
// last write, flushed before the command reports success; and its scan,
// with the progress line and an error line that says what went wrong.
#ifndef DRAVONIS_CLI_COMMAND_IMAGE_H
#define DRAVONIS_CLI_COMMAND_IMAGE_H

#include "arguments.h"
#include "scan.h"
#include "iso9660.h"
#include <functional>
#include <string>
#include <utility>

class CommandImage {
public:
    explicit CommandImage(std::string path) : path_(std::move(path)) {}
    ~CommandImage();
    CommandImage(const CommandImage &) = delete;
    CommandImage &operator=(const CommandImage &) = delete;

    // False, after printing why, when the image cannot be opened.
    bool Open(FileAccess access);
    ImageHandle Handle() const { return handle_; }
    const std::string &Path() const { return path_; }
    // True when the open image is the file at path, by whatever name.
    bool IsFileAt(const std::string &path) const;

    // Walks layout's range of the image (its kind settled by the caller:
    // disc_layout.h) on jobs threads (1: the calling thread alone), handing
    // each row to onRow on the calling thread (which returns false to stop
    // the walk, as a stop request does). Prints the error line of a failed
    // read. The result's status says how the walk ended.
    ScanResult Scan(const ImageLayout &layout, const std::function<bool(const SectorRow &)> &onRow, int jobs);

    // The ISO 9660 file system of the track from trackFirst up to layout's
    // end, read through the open image: logical block b is sector address
    // b + 150, and no block outside the track or past the end of the file
    // is read. Its files and areas are named up to address namedEnd, or the
    // track's end if that is further (a disc's file system may name sectors
    // of later tracks). Not found when there is none, or it is damaged.
    IsoMap ReadFiles(const ImageLayout &layout, uint64_t trackFirst, uint64_t namedEnd) const;

    // Flushes (when written is true) and closes the image; false, after
    // printing why, when either failed (what was written may not be on the
    // disk), or when the path no longer names the file written to (another
    // file was renamed over it meanwhile).
    bool Finish(bool written);

private:
    std::string path_;
    ImageHandle handle_ = INVALID_IMAGE_HANDLE;
};

// The threads of a scan: --jobs N (1 to MAX_SCAN_JOBS), else every core.
// False, after a usage error, for any other value.
bool ScanJobsOption(const Arguments &args, int &jobs);

#endif
