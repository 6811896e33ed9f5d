// The image of one command: opened once, locked from the first read to the
// last write, flushed before the command reports success; and its scan,
// with the progress line and an error line that says what went wrong.
#ifndef DRAVONIS_CLI_COMMAND_IMAGE_H
#define DRAVONIS_CLI_COMMAND_IMAGE_H

#include "engine.h"
#include "image_target.h"
#include "iso9660.h"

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

    // Probes the image, reads its ISO 9660 file system and walks it,
    // handing each row to onRow (which returns false to stop the walk, as
    // a stop request does). Prints the error line of a failed probe or
    // read. The result's status says how the walk
    // ended; PASS_NOT_RAW_MODE2 also for a failed probe read.
    ScanResult Scan(const std::function<bool(const SectorRow &)> &onRow);

    // Where a sector lies in the file system the scan read, or null when
    // there is none (*place holds the answer).
    const IsoLocation *Place(uint32_t address, IsoLocation &place) const;
    bool HasFileSystem() const { return files_.Found(); }
    // Says "no file system found" (shown as the image's name) when the
    // scan listed rows but no file system places them.
    void NoteFileSystem(const ScanResult &result, const std::string &shown) const;

    // Flushes (when written is true) and closes the image; false, after
    // printing why, when either failed: what was written may not be on
    // the disk.
    bool Finish(bool written);

private:
    ImageTarget target_;
    ImageHandle handle_ = INVALID_IMAGE_HANDLE;
    IsoMap files_;
};

#endif
