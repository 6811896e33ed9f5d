// Replacing a file: the command line's replace over the disc library, the
// new bytes from the caller's buffer or a file, with the caller's
// callbacks in place of its output and its stop requests.
#include "api/api_internal.h"

#include "words/words.h"
#include "disc/file_replace.h"

#include <cstring>

namespace {

// Counts the sectors written, and asks the caller whether to stop.
class ApiReplaceObserver final : public ReplaceObserver {
public:
    explicit ApiReplaceObserver(const dravonis_callbacks *callbacks) : callbacks_(callbacks) {}
    // Reports the sectors written so far with a total of 0, as the observer is told of each sector
    // but not of how many will follow.
    bool StopRequested() override { return AskProgress(callbacks_, DRAVONIS_PHASE_WRITE, written_, 0); }
    bool OnWritten(const ReplacedSector &) override
    {
        // A written sector only moves the count; returning true leaves the decision to stop with
        // StopRequested.
        ++written_;
        return true;
    }

private:
    const dravonis_callbacks *callbacks_;
    uint64_t written_ = 0;
};

// Wraps the caller's memory as a source that is read by offset. The function keeps the pointer and
// not a copy of the bytes, so the buffer must stay in place and unchanged until the replace has
// ended.
ReplacementBytes BytesOfBuffer(const uint8_t *bytes, size_t size)
{
    ReplacementBytes out;
    out.size = size;
    out.read = [bytes, size](uint64_t offset, uint8_t *data, size_t count) {
        // Compares by subtraction, as offset + count could wrap round. The first test keeps size -
        // offset from going below zero. With a size of 10, offset 8 and count 3 are refused
        // because only 2 bytes remain, while offset 10 with count 0 passes.
        if (offset > size || count > size - offset)
            return false;
        std::memcpy(data, bytes + offset, count);
        return true;
    };
    return out;
}

// Also called with an empty ReplaceResult to reset the caller's summary, so it must cope with a
// result of no work.
void FillSummary(const ReplaceResult &r, dravonis_replace_summary *summary)
{
    dravonis_replace_summary s{};
    s.old_size = r.oldSize;
    s.new_size = r.newSize;
    s.data_sectors = r.dataSectors;
    s.zeroed_sectors = r.zeroedSectors;
    s.directory_sectors = r.directorySectors;
    s.written = r.written;
    WriteSized(s, summary);
}

// A problem with the input or the image keeps its own code, so the caller can tell it from a
// replacement that was turned down, which is DRAVONIS_ERR_REFUSED.
dravonis_result RefusalResult(ReplaceRefusal refusal)
{
    switch (refusal) {
    case ReplaceRefusal::NONE: return DRAVONIS_OK;
    case ReplaceRefusal::NO_FILE_SYSTEM: return DRAVONIS_ERR_NO_FILE_SYSTEM;
    case ReplaceRefusal::NOT_FOUND: return DRAVONIS_ERR_NOT_FOUND;
    case ReplaceRefusal::INPUT_OPEN: return DRAVONIS_ERR_OPEN;
    case ReplaceRefusal::INPUT_READ:
    case ReplaceRefusal::IMAGE_READ: return DRAVONIS_ERR_READ;
    case ReplaceRefusal::BACKUP: return DRAVONIS_ERR_BACKUP;
    case ReplaceRefusal::STOPPED: return DRAVONIS_ERR_STOPPED;
    default: break;
    }
    return DRAVONIS_ERR_REFUSED;
}

// The replace's result: its refusal, or how its writes ended.
dravonis_result Replaced(dravonis_disc &d, const std::string &path, const std::string &input,
                         const ReplaceOptions &options, const ReplaceResult &r)
{
    // A refusal is worded and returned before any file is finished.
    if (r.refusal != ReplaceRefusal::NONE) {
        const NoteWords note = ReplaceRefusalNote(r, d.shown, path, input, options.backupPath);
        return Fail(RefusalResult(r.refusal), NoteText(note.path, note.text));
    }
    // From here on sectors may have been written, so the disc is finished however the writes
    // ended, and a failure to do so joins the message.
    const std::string unfinished = FinishApiDisc(d, FilesWritten(d.disc, r));
    std::string message;
    if (r.end != ReplaceEnd::COMPLETED)
        AddLine(message, NoteText(d.shown, ReplaceEndText(r, options.backupPath, true)));
    if (!unfinished.empty())
        AddLine(message, unfinished);
    // The message is empty only when the writes completed and the files were finished, so it
    // doubles as the test for success.
    if (message.empty())
        return DRAVONIS_OK;
    // The image and the new bytes can each fail to be read; both count as a read error.
    const bool readFailed = r.end == ReplaceEnd::READ_FAILED || r.end == ReplaceEnd::INPUT_READ_FAILED;
    // A stop or a failed read keeps its own code only if the files were finished. Stopped with a
    // failed finish gives DRAVONIS_ERR_WRITE, and the message then has both lines.
    return Fail(r.end == ReplaceEnd::STOPPED && unfinished.empty() ? DRAVONIS_ERR_STOPPED
                : readFailed && unfinished.empty()                 ? DRAVONIS_ERR_READ
                                                                   : DRAVONIS_ERR_WRITE,
                message);
}

} // namespace

extern "C" {

DRAVONIS_API dravonis_result dravonis_disc_replace(dravonis_disc *disc, const char *path,
                                                   const dravonis_replace_options *options,
                                                   const dravonis_callbacks *callbacks,
                                                   dravonis_replace_summary *summary)
{
    return Guarded([&]() -> dravonis_result {
        if (const dravonis_result unknown = CheckSize(summary))
            return unknown;
        // Zeroes the summary ahead of the other checks, so a call turned away by them shows no
        // work done.
        FillSummary(ReplaceResult{}, summary);
        if (const dravonis_result checked = CheckDisc(disc))
            return checked;
        if (!path)
            return Fail(DRAVONIS_ERR_ARGUMENT, ApiArgumentText(ApiArgument::DISC_PATH));
        dravonis_replace_options given;
        if (const dravonis_result unknown = ReadOptions(options, given))
            return unknown;
        // Exactly one source must be given: neither or both is an error. To replace a file by an
        // empty one from memory, bytes must still be a valid pointer, with a byte_count of 0.
        if ((!given.bytes && !given.input_path) || (given.bytes && given.input_path))
            return Fail(DRAVONIS_ERR_ARGUMENT, ApiArgumentText(ApiArgument::REPLACEMENT));
        if (const dravonis_result refused = NeedsRepairAccess(*disc))
            return refused;
        dravonis_disc &d = *disc;
        ReplaceOptions o;
        o.backupPath = given.backup_path ? given.backup_path : "";
        o.force = given.force != 0;
        ApiReplaceObserver observer(callbacks);
        // The check above makes input_path non-null whenever bytes is null, so the second branch
        // can use it directly.
        const ReplaceResult r =
            given.bytes ? ReplaceFile(d.disc, path, BytesOfBuffer(given.bytes, given.byte_count), o, observer)
                        : ReplaceFileFrom(d.disc, path, given.input_path, o, observer);
        // A name for messages only: the caller's own if given, then a fixed text for bytes from
        // memory, then the input's path.
        const std::string input = given.input_name ? given.input_name
                                  : given.bytes    ? TEXT_NEW_BYTES
                                                   : given.input_path;
        const dravonis_result result = Replaced(d, path, input, o, r);
        // The summary is filled after failures too, so it tells how many sectors were changed
        // before the end.
        FillSummary(r, summary);
        return result;
    });
}

} // extern "C"
