// A file's bytes: the command line's extract for one file, into the
// caller's buffer or a file, over the same reading and the same checks.
#include "api/api_internal.h"

#include "disc/extract.h"
#include "words/words.h"

#include <cstring>

namespace {

// The file path names, found in disc's file system.
dravonis_result FindFile(const dravonis_disc &d, const char *path, int form, ExtractItem &item)
{
    if (!path)
        return Fail(DRAVONIS_ERR_ARGUMENT, "no path of the disc");
    if (form != DRAVONIS_FORM_USER_DATA && form != DRAVONIS_FORM_RAW)
        return Fail(DRAVONIS_ERR_ARGUMENT, "no such form");
    const IsoMap map = ReadDiscFiles(d.disc);
    if (!map.Found())
        return Fail(DRAVONIS_ERR_NO_FILE_SYSTEM, NoteText(d.shown, NoFileSystemText(map)));
    if (!EntryToExtract(map, path, item))
        return FindEntry(map, path).ambiguous ? Fail(DRAVONIS_ERR_REFUSED, NoteText(d.shown, AmbiguousPathText(path)))
                                              : Fail(DRAVONIS_ERR_NOT_FOUND, NoteText(d.shown, UnknownPathText(path)));
    if (item.directory)
        return Fail(DRAVONIS_ERR_ARGUMENT, NoteText(d.shown, NotAFileText(item.shown)));
    return DRAVONIS_OK;
}

FileForm FormOf(int form)
{
    return form == DRAVONIS_FORM_RAW ? FileForm::RAW : FileForm::USER_DATA;
}

dravonis_trouble FirstTrouble(const DataTrouble &t)
{
    dravonis_trouble first{};
    first.kind = t.kind == TroubleKind::PAST_IMAGE ? DRAVONIS_TROUBLE_PAST_IMAGE
                 : t.kind == TroubleKind::FORM2    ? DRAVONIS_TROUBLE_FORM2
                                                   : DRAVONIS_TROUBLE_UNRESTORABLE;
    first.first_byte = t.firstByte;
    first.end_byte = t.endByte;
    first.first_address = static_cast<uint32_t>(t.firstAddress);
    first.sectors = t.sectors;
    return first;
}

void FillReport(const DataResult &data, dravonis_extract_report *report)
{
    dravonis_extract_report r{};
    r.bytes = data.bytes;
    r.corrected = data.corrected;
    r.trouble_count = data.troubles.size();
    if (!data.troubles.empty())
        r.first_trouble = FirstTrouble(data.troubles.front());
    WriteSized(r, report);
}

// How a reading ended, in extract's words for the file named shown; a
// file target (toFile) is "not written" when the reading failed.
dravonis_result DataOutcome(const dravonis_disc &d, const std::string &shown, const DataResult &data, bool toFile)
{
    const std::string name = PrintableName(shown);
    const std::string lost = toFile ? ": not written: " : ": ";
    switch (data.status) {
    case DataStatus::DONE: break;
    case DataStatus::READ_ERROR:
        return Fail(DRAVONIS_ERR_READ, NoteText(d.shown, name + lost + ReadErrorText(data.errorAddress)));
    case DataStatus::WRITE_FAILED:
        return Fail(DRAVONIS_ERR_WRITE, NoteText(d.shown, name + lost + "writing it failed (is the disk full?)"));
    case DataStatus::STOPPED:
        return Fail(DRAVONIS_ERR_STOPPED, NoteText(d.shown, name + (toFile ? ": interrupted; not written"
                                                                          : ": interrupted")));
    }
    if (data.troubles.empty())
        return DRAVONIS_OK;
    std::string message;
    for (const DataTrouble &t : data.troubles)
        AddLine(message, NoteText(d.shown, name + ": " + DataTroubleText(t)));
    return Fail(DRAVONIS_ERR_UNRESTORED, message);
}

// The bytes into the caller's buffer, which the size query made large enough.
class BufferSink final : public DataSink {
public:
    BufferSink(uint8_t *buffer, size_t size, const dravonis_callbacks *callbacks)
        : buffer_(buffer), size_(size), callbacks_(callbacks)
    {
    }
    bool Write(const uint8_t *data, size_t size) override
    {
        if (size > size_ - used_)
            return false;
        std::memcpy(buffer_ + used_, data, size);
        used_ += size;
        return true;
    }
    bool StopRequested() override { return AskProgress(callbacks_, DRAVONIS_PHASE_EXTRACT, used_, size_); }

private:
    uint8_t *buffer_;
    size_t size_, used_ = 0;
    const dravonis_callbacks *callbacks_;
};

// The one file's account, and the caller's stop requests, while it is written.
class OneFileObserver final : public ExtractObserver {
public:
    OneFileObserver(const dravonis_callbacks *callbacks, uint64_t total) : callbacks_(callbacks), total_(total) {}
    void OnItem(const ExtractPlan &, const ExtractedItem &done) override
    {
        item = done;
        told = true;
    }
    bool StopRequested() override { return AskProgress(callbacks_, DRAVONIS_PHASE_EXTRACT, 0, total_); }

    ExtractedItem item;
    bool told = false;

private:
    const dravonis_callbacks *callbacks_;
    uint64_t total_;
};

// What is in the way of writing the one item at folder: CheckTargets, as
// extract checks each of its targets.
dravonis_result RefusedTarget(const dravonis_disc &d, const std::string &folder, const ExtractPlan &plan, bool force,
                              const std::string &out)
{
    const TargetKind there = InspectTarget(folder, {}).kind;
    if (there == TargetKind::MISSING)
        return Fail(DRAVONIS_ERR_OPEN, NoteText(PrintableName(out), CreateFailureText(OPEN_MISSING)));
    if (there != TargetKind::FOLDER)
        return Fail(DRAVONIS_ERR_OPEN, NoteText(PrintableName(folder), "not a folder; nothing written"));
    const std::vector<TargetConflict> conflicts = CheckTargets(folder, plan, force, d.disc.identities);
    if (conflicts.empty())
        return DRAVONIS_OK;
    return Fail(DRAVONIS_ERR_REFUSED, NoteText(PrintableName(out), TargetConflictText(conflicts.front())));
}

} // namespace

extern "C" {

DRAVONIS_API dravonis_result dravonis_disc_extract(dravonis_disc *disc, const char *path, int form, uint8_t *buffer,
                                                   size_t size, uint64_t *needed, const dravonis_callbacks *callbacks,
                                                   dravonis_extract_report *report)
{
    return Guarded([&]() -> dravonis_result {
        if (const dravonis_result unknown = CheckSize(report))
            return unknown;
        FillReport(DataResult{}, report);
        if (needed)
            *needed = 0;
        if (const dravonis_result checked = CheckDisc(disc))
            return checked;
        if (!buffer && (size != 0 || !needed))
            return Fail(DRAVONIS_ERR_ARGUMENT, "no buffer");
        ExtractItem item;
        if (const dravonis_result refused = FindFile(*disc, path, form, item))
            return refused;
        const uint64_t bytes = FileDataSize(item.entry, FormOf(form));
        if (needed)
            *needed = bytes;
        if (!buffer)
            return DRAVONIS_OK;
        if (size < bytes)
            return Fail(DRAVONIS_ERR_ARGUMENT, NoteText(disc->shown, PrintableName(item.shown) + " takes " +
                                                                           std::to_string(bytes) + " bytes; the buffer holds " +
                                                                           std::to_string(size)));
        BufferSink sink(buffer, static_cast<size_t>(bytes), callbacks);
        const DataResult data = ReadFileData(SourceOfTrack(disc->disc, disc->disc.tracks.front()), item.entry,
                                             FormOf(form), sink);
        FillReport(data, report);
        return DataOutcome(*disc, item.shown, data, false);
    });
}

DRAVONIS_API dravonis_result dravonis_disc_extract_to_file(dravonis_disc *disc, const char *path, int form,
                                                           const char *out_path, int force,
                                                           const dravonis_callbacks *callbacks,
                                                           dravonis_extract_report *report)
{
    return Guarded([&]() -> dravonis_result {
        if (const dravonis_result unknown = CheckSize(report))
            return unknown;
        FillReport(DataResult{}, report);
        if (const dravonis_result checked = CheckDisc(disc))
            return checked;
        if (!out_path)
            return Fail(DRAVONIS_ERR_ARGUMENT, "no file to write");
        std::string folder, name;
        if (!SplitFilePath(out_path, folder, name))
            return Fail(DRAVONIS_ERR_ARGUMENT, NoteText(PrintableName(out_path), "names a folder, not a file"));
        ExtractPlan plan;
        plan.items.emplace_back();
        ExtractItem &item = plan.items.front();
        if (const dravonis_result refused = FindFile(*disc, path, form, item))
            return refused;
        item.parts = {name};
        if (const dravonis_result refused = RefusedTarget(*disc, folder, plan, force != 0, out_path))
            return refused;
        OneFileObserver observer(callbacks, FileDataSize(item.entry, FormOf(form)));
        const ExtractResult result = WriteExtraction(folder, plan, SourceOfTrack(disc->disc, disc->disc.tracks.front()),
                                                     FormOf(form), force != 0, observer);
        if (result.folder != OPEN_OK)
            return Fail(DRAVONIS_ERR_OPEN, NoteText(PrintableName(folder), CreateFailureText(result.folder)));
        if (!observer.told)
            return Fail(DRAVONIS_ERR_STOPPED, NoteText(disc->shown, PrintableName(item.shown) + ": interrupted; not written"));
        const ExtractedItem &done = observer.item;
        FillReport(done.data, report);
        if (done.created != OPEN_OK)
            return Fail(DRAVONIS_ERR_OPEN, NoteText(disc->shown, PrintableName(item.shown) + ": not written: " +
                                                                     CreateFailureText(done.created)));
        const std::string notKept = done.data.status == DataStatus::DONE ? NotKeptText(done) : "";
        if (!notKept.empty())
            return Fail(DRAVONIS_ERR_WRITE, NoteText(disc->shown, PrintableName(item.shown) + ": not written: " + notKept));
        // A date that could not be set leaves the bytes as sound as extract
        // leaves them: a note there, no failure.
        return DataOutcome(*disc, item.shown, done.data, true);
    });
}

} // extern "C"
