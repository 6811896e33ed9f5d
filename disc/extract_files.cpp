// Extract as one call: the disc's files into a folder, or one file into a
// file or a buffer, every target checked before a byte is written.
#include "disc/workflows.h"

#include "disc/cue_files.h"
#include "disc/disc_files.h"

#include <cstring>

bool Extraction::Clean() const
{
    return Whole() && !written.troubled && plan.refused.empty() && plan.unreadable.empty();
}

std::string TargetPath(const std::string &folder, const std::vector<std::string> &parts)
{
    std::string target = folder;
    for (const std::string &part : parts)
        target = JoinPath(target, part);
    return target;
}

namespace {

// Why nothing of the plan may be written into the folder, or NONE; the
// targets in the way in conflicts.
ExtractRefusal CheckExtraction(const Disc &disc, const ExtractRequest &request, Extraction &extraction)
{
    if (!extraction.plan.unknown.empty() || !extraction.plan.ambiguous.empty())
        return ExtractRefusal::UNKNOWN_PATHS;
    const TargetKind there = InspectTarget(request.folder, {}).kind;
    if (there != TargetKind::MISSING && there != TargetKind::FOLDER)
        return ExtractRefusal::NOT_A_FOLDER;
    extraction.conflicts = CheckTargets(request.folder, extraction.plan, request.overwrite, disc.identities);
    return extraction.conflicts.empty() ? ExtractRefusal::NONE : ExtractRefusal::TARGETS;
}

} // namespace

Extraction ExtractFiles(const Disc &disc, const ExtractRequest &request, ExtractObserver &observer)
{
    Extraction extraction;
    extraction.map = ReadDiscFiles(disc);
    if (!extraction.map.Found()) {
        extraction.refusal = ExtractRefusal::NO_FILE_SYSTEM;
        return extraction;
    }
    extraction.plan = PlanExtraction(extraction.map, request.paths);
    extraction.refusal = CheckExtraction(disc, request, extraction);
    if (extraction.refusal != ExtractRefusal::NONE)
        return extraction;
    observer.OnPlanned(extraction.map, extraction.plan);
    extraction.written = WriteExtraction(request.folder, extraction.plan, SourceOfTrack(disc, disc.tracks.front()),
                                         request.form, request.overwrite, observer, request.jobs);
    if (extraction.written.folder != OPEN_OK)
        extraction.refusal = ExtractRefusal::FOLDER;
    return extraction;
}

namespace {

// The file path names, found in the disc's file system: refusal NONE, or why not.
FileExtraction FindFile(const Disc &disc, const std::string &path, FileForm form)
{
    FileExtraction found;
    found.map = ReadDiscFiles(disc);
    if (!found.map.Found()) {
        found.refusal = FileRefusal::NO_FILE_SYSTEM;
        return found;
    }
    if (!EntryToExtract(found.map, path, found.item)) {
        found.refusal = FindEntry(found.map, path).ambiguous ? FileRefusal::AMBIGUOUS : FileRefusal::NOT_FOUND;
        return found;
    }
    if (found.item.directory)
        found.refusal = FileRefusal::DIRECTORY;
    else
        found.bytes = FileDataSize(found.item.entry, form);
    return found;
}

// The output, name in file.folder, checked as extract checks each target.
FileRefusal CheckOutput(const Disc &disc, const std::string &name, bool overwrite, FileExtraction &file)
{
    const TargetKind there = InspectTarget(file.folder, {}).kind;
    if (there == TargetKind::MISSING)
        return FileRefusal::NO_FOLDER;
    if (there != TargetKind::FOLDER)
        return FileRefusal::NOT_A_FOLDER;
    file.item.parts = {name};
    return CheckTarget(file.folder, file.item.parts, false, overwrite, disc.identities, file.conflict)
               ? FileRefusal::NONE
               : FileRefusal::TARGET;
}

// The one file's account, and the stop requests, while it is written.
class OneFile final : public ExtractObserver {
public:
    OneFile(const FileStop &stop, uint64_t total) : stop_(stop), total_(total) { done.data.status = DataStatus::STOPPED; }
    void OnItem(const ExtractPlan &, const ExtractedItem &item) override { done = item; }
    bool StopRequested() override { return stop_ && stop_(0, total_); }

    ExtractedItem done;

private:
    const FileStop &stop_;
    uint64_t total_;
};

// The bytes into the caller's buffer, large enough for them.
class BufferSink final : public DataSink {
public:
    BufferSink(uint8_t *buffer, size_t size, const FileStop &stop) : buffer_(buffer), size_(size), stop_(stop) {}
    bool Write(const uint8_t *data, size_t size) override
    {
        if (size > size_ - used_)
            return false;
        std::memcpy(buffer_ + used_, data, size);
        used_ += size;
        return true;
    }
    bool StopRequested() override { return stop_ && stop_(used_, size_); }

private:
    uint8_t *buffer_;
    size_t size_, used_ = 0;
    const FileStop &stop_;
};

} // namespace

FileExtraction ExtractFileTo(const Disc &disc, const std::string &path, FileForm form, const std::string &out,
                             bool overwrite, const FileStop &stop)
{
    // Where it goes is checked first: a path that names a folder is wrong whatever the disc holds.
    std::string folder, name;
    if (!SplitFilePath(out, folder, name)) {
        FileExtraction refused;
        refused.refusal = FileRefusal::NAMES_FOLDER;
        return refused;
    }
    FileExtraction file = FindFile(disc, path, form);
    file.folder = folder;
    if (file.refusal == FileRefusal::NONE)
        file.refusal = CheckOutput(disc, name, overwrite, file);
    if (file.refusal != FileRefusal::NONE)
        return file;
    ExtractPlan plan;
    plan.items.push_back(file.item);
    OneFile observer(stop, file.bytes);
    const ExtractResult result = WriteExtraction(file.folder, plan, SourceOfTrack(disc, disc.tracks.front()), form,
                                                 overwrite, observer);
    file.folderFailure = result.folder;
    if (result.folder != OPEN_OK)
        file.refusal = FileRefusal::FOLDER;
    file.done = observer.done;
    return file;
}

FileExtraction ExtractFileToBuffer(const Disc &disc, const std::string &path, FileForm form, uint8_t *buffer,
                                   size_t size, const FileStop &stop)
{
    FileExtraction file = FindFile(disc, path, form);
    if (file.refusal != FileRefusal::NONE || !buffer)
        return file;
    if (size < file.bytes) {
        file.refusal = FileRefusal::TOO_SMALL;
        return file;
    }
    BufferSink sink(buffer, static_cast<size_t>(file.bytes), stop);
    file.done.data = ReadFileData(SourceOfTrack(disc, disc.tracks.front()), file.item.entry, form, sink);
    return file;
}
