// The image of one command: opened once, locked from the first read to the
// last write, flushed before the command reports success; and its scan,
// with the progress line and an error line that says what went wrong.
#ifndef DRAVONIS_CLI_COMMAND_IMAGE_H
#define DRAVONIS_CLI_COMMAND_IMAGE_H

#include "arguments.h"
#include "engine.h"
#include "image_target.h"

#include <functional>

class CommandImage {
public:
    explicit CommandImage(const ImageTarget &target) : target_(target) {}
    ~CommandImage();
    CommandImage(const CommandImage &) = delete;
    CommandImage &operator=(const CommandImage &) = delete;

    // False, after printing why, when the image cannot be opened.
    bool Open(FileAccess access);
    ImageHandle Handle() const { return handle_; }
    const std::string &Path() const { return target_.path; }
    // Where the command's sectors lie: the data track of a cue sheet, or
    // the whole file.
    ImageLayout Layout() const;

    // Probes the image and walks it on jobs threads (1: the calling thread
    // alone), handing each row to onRow on the calling thread (which
    // returns false to stop the walk, as a stop request does). Prints the
    // error line of a failed probe or read. The result's status says how
    // the walk ended; PASS_NOT_RAW_MODE2 also for a failed probe read.
    ScanResult Scan(const std::function<bool(const SectorRow &)> &onRow, int jobs);

    // Flushes (when written is true) and closes the image; false, after
    // printing why, when either failed: what was written may not be on
    // the disk.
    bool Finish(bool written);

private:
    ImageTarget target_;
    ImageHandle handle_ = INVALID_IMAGE_HANDLE;
};

// The threads of a scan: --jobs N (1 to MAX_SCAN_JOBS), else every core.
// False, after a usage error, for any other value.
bool ScanJobsOption(const Arguments &args, int &jobs);

#endif
