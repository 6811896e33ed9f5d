// The check of every target before a byte is written, and the writing of
// a disc's files into a folder; and the data track as an ISO image under a
// temporary name until it is whole.
#include "disc/extract.h"

#include "disc/cue_files.h"
#include "disc/disc.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace {

// Days from 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// A file's bytes into a file of the folder.
class OutFileSink : public DataSink {
public:
    OutFileSink(ImageHandle file, ExtractObserver &observer) : file_(file), observer_(observer) {}
    bool Write(const uint8_t *data, size_t size) override { return WriteOutFile(file_, data, size); }
    bool StopRequested() override { return observer_.StopRequested(); }

private:
    ImageHandle file_;
    ExtractObserver &observer_;
};

// The ISO image's bytes into the new file beside its name.
class NewFileSink : public DataSink {
public:
    NewFileSink(ImageHandle file, const std::function<bool()> &stop) : file_(file), stop_(stop) {}
    bool Write(const uint8_t *data, size_t size) override
    {
        return WriteImageFile(file_, data, static_cast<int>(size)) == static_cast<int>(size);
    }
    bool StopRequested() override { return stop_ && stop_(); }

private:
    ImageHandle file_;
    const std::function<bool()> &stop_;
};

bool Troubled(const DataResult &data)
{
    return data.status != DataStatus::DONE || !data.troubles.empty();
}

} // namespace

bool SplitFilePath(const std::string &path, std::string &folder, std::string &name)
{
#ifdef _WIN32
    const size_t slash = path.find_last_of("/\\");
#else
    const size_t slash = path.find_last_of('/');
#endif
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The root keeps its separator ("/", "C:\\"), as does a drive's folder.
    folder = slash == std::string::npos ? "."
             : slash == 0 || path[slash - 1] == ':' ? path.substr(0, slash + 1)
                                                    : path.substr(0, slash);
    return !name.empty();
}

bool CheckTarget(const std::string &folder, const std::vector<std::string> &parts, bool directory, bool overwrite,
                 const std::vector<FileIdentity> &discFiles, TargetConflict &conflict)
{
    const TargetFound found = InspectTarget(folder, parts);
    conflict.found = found.kind;
    conflict.image = false;
    conflict.linked = false;
    if (found.kind == TargetKind::MISSING || (directory && found.kind == TargetKind::FOLDER))
        return true;
    if (found.kind == TargetKind::FILE && found.identified)
        conflict.image = std::find(discFiles.begin(), discFiles.end(), found.identity) != discFiles.end();
    conflict.linked = found.kind == TargetKind::FILE && found.links != 1;
    return !directory && found.kind == TargetKind::FILE && overwrite && found.identified && !conflict.image &&
           !conflict.linked;
}

std::vector<TargetConflict> CheckTargets(const std::string &folder, const ExtractPlan &plan, bool overwrite,
                                         const std::vector<FileIdentity> &discFiles)
{
    std::vector<TargetConflict> conflicts;
    for (size_t i = 0; i < plan.items.size(); ++i) {
        TargetConflict conflict;
        conflict.item = i;
        if (!CheckTarget(folder, plan.items[i].parts, plan.items[i].directory, overwrite, discFiles, conflict))
            conflicts.push_back(conflict);
    }
    return conflicts;
}

int64_t SecondsOfIsoDate(const std::array<uint8_t, 7> &d)
{
    if (d[1] < 1 || d[1] > 12 || d[2] < 1 || d[2] > 31 || d[3] > 23 || d[4] > 59 || d[5] > 59)
        return NO_FILE_TIME;
    const int64_t days = DaysFromCivil(1900 + int64_t{d[0]}, d[1], d[2]);
    const int64_t local = days * 86400 + d[3] * 3600 + d[4] * 60 + d[5];
    // The offset from GMT in 15-minute steps, -48..52.
    const int offset = static_cast<int8_t>(d[6]);
    return offset >= -48 && offset <= 52 ? local - offset * 15 * 60 : local;
}

namespace {

// The names of a plan's targets as the folder compares them.
using NameKeys = std::set<std::vector<std::string>>;
std::vector<std::string> KeyOf(const std::vector<std::string> &parts)
{
    std::vector<std::string> key;
    for (const std::string &part : parts)
        key.push_back(SameNameKey(part));
    return key;
}

} // namespace

ImageHandle CreateBeside(const std::string &folder, const std::vector<std::string> &target, const NameKeys &planned,
                         std::vector<std::string> &parts, OpenFailure &created)
{
    parts = target;
    created = OPEN_EXISTS;
    for (int n = 0; n < 100 && created == OPEN_EXISTS; ++n) {
        parts.back() = target.back() + ".partial" + (n == 0 ? "" : std::to_string(n));
        if (planned.count(KeyOf(parts)) != 0)
            continue;
        const ImageHandle file = CreateOutFile(folder, parts, &created);
        if (file != INVALID_IMAGE_HANDLE)
            return file;
    }
    return INVALID_IMAGE_HANDLE;
}

PlaceResult PlaceBeside(ImageHandle file, const std::string &folder, const std::vector<std::string> &temporary,
                        const std::vector<std::string> &target, bool overwrite)
{
    bool timeSet = true;
    if (SyncImageFile(file) != 0) {
        DiscardOutFile(file, folder, temporary);
        return PlaceResult::FLUSH_FAILED;
    }
    if (!FinishOutFile(file, NO_FILE_TIME, timeSet)) {
        RemoveOutFile(folder, temporary);
        return PlaceResult::FLUSH_FAILED;
    }
    const OpenFailure placed = PlaceOutFile(folder, target, temporary.back(), overwrite);
    if (placed != OPEN_OK) {
        RemoveOutFile(folder, temporary);
        return placed == OPEN_EXISTS || placed == OPEN_NOT_FILE ? PlaceResult::EXISTS : PlaceResult::RENAME_FAILED;
    }
    SyncFolderOf(JoinPath(folder, target.back()).c_str());
    return PlaceResult::PLACED;
}

namespace {

// One file of the plan written, or why not: under a temporary name until it
// is whole and closed, then renamed to its own, so that no kill, full disk
// or stop ever leaves a file cut short under its name.
ExtractedItem WriteFileItem(const std::string &folder, const ExtractPlan &plan, size_t i, const NameKeys &planned,
                            const SectorSource &source, FileForm form, bool overwrite, ExtractObserver &observer)
{
    const ExtractItem &item = plan.items[i];
    ExtractedItem done;
    done.item = i;
    std::vector<std::string> temporary;
    const ImageHandle file = CreateBeside(folder, item.parts, planned, temporary, done.created);
    if (file == INVALID_IMAGE_HANDLE)
        return done;
    OutFileSink sink(file, observer);
    done.data = ReadFileData(source, item.entry, form, sink);
    if (done.data.status != DataStatus::DONE) {
        DiscardOutFile(file, folder, temporary);
        return done;
    }
    done.closed = FinishOutFile(file, SecondsOfIsoDate(item.entry.date), done.timeSet);
    if (done.closed)
        done.placed = PlaceOutFile(folder, item.parts, temporary.back(), overwrite);
    if (!done.closed || done.placed != OPEN_OK)
        RemoveOutFile(folder, temporary);
    return done;
}

// The files of a plan written on several threads, each file by one, and
// handed back in the plan's order.
class FileWriters {
public:
    FileWriters(const std::vector<size_t> &files, int jobs,
                const std::function<ExtractedItem(size_t)> &write)
        : files_(files), done_(files.size()), ready_(files.size(), false), write_(write)
    {
        const int threads = std::max(1, std::min<int>(jobs, static_cast<int>(files.size())));
        running_ = threads;
        for (int t = 0; t < threads; ++t)
            threads_.emplace_back([this] { Work(); });
    }
    ~FileWriters()
    {
        stop_ = true;
        for (std::thread &t : threads_)
            t.join();
    }

    // The k-th file's result, once written; false when it never will be
    // (the writing was stopped before it).
    bool Take(size_t k, ExtractedItem &item)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return ready_[k] || running_ == 0; });
        if (!ready_[k])
            return false;
        item = done_[k];
        return true;
    }
    void Stop() { stop_ = true; }

private:
    void Work()
    {
        for (size_t k; !stop_ && (k = next_++) < files_.size();) {
            ExtractedItem item = write_(files_[k]);
            if (item.data.status == DataStatus::STOPPED)
                stop_ = true;
            std::lock_guard<std::mutex> lock(mutex_);
            done_[k] = std::move(item);
            ready_[k] = true;
            changed_.notify_all();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        --running_;
        changed_.notify_all();
    }

    const std::vector<size_t> &files_;
    std::vector<ExtractedItem> done_;
    std::vector<bool> ready_;
    const std::function<ExtractedItem(size_t)> &write_;
    std::atomic<size_t> next_{0};
    std::atomic<bool> stop_{false};
    int running_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::thread> threads_;
};

// The folders of plan made, so that files go into them on any thread; the
// indices of its files in files.
std::vector<ExtractedItem> MakeFolders(const std::string &folder, const ExtractPlan &plan, std::vector<size_t> &files)
{
    std::vector<ExtractedItem> folders(plan.items.size());
    for (size_t i = 0; i < plan.items.size(); ++i) {
        if (!plan.items[i].directory) {
            files.push_back(i);
            continue;
        }
        folders[i].item = i;
        folders[i].created = MakeFolderIn(folder, plan.items[i].parts);
    }
    return folders;
}

// What one item adds to the result.
void Account(const ExtractItem &item, const ExtractedItem &done, ExtractResult &result)
{
    if (item.directory)
        result.directories += done.created == OPEN_OK;
    else
        result.files += done.Written();
    result.corrected += done.data.corrected;
    result.failed = result.failed || done.data.status == DataStatus::READ_ERROR ||
                    done.data.status == DataStatus::WRITE_FAILED || done.NotKept();
    result.troubled = result.troubled || done.created != OPEN_OK || Troubled(done.data) || !done.closed ||
                      done.placed != OPEN_OK || !done.timeSet;
}

// Each item told of in the plan's order, the files as the writers finish
// them. After a stop, the files other threads finished meanwhile are still
// told of: they were written.
void TellItems(const ExtractPlan &plan, const std::vector<ExtractedItem> &folders, FileWriters &writers,
               ExtractObserver &observer, ExtractResult &result)
{
    size_t nextFile = 0;
    for (size_t i = 0; i < plan.items.size(); ++i) {
        ExtractedItem done = folders[i];
        if (!plan.items[i].directory) {
            if (!writers.Take(nextFile++, done)) {
                result.stopped = true;  // never begun
                continue;
            }
            if (done.data.status == DataStatus::STOPPED) {
                result.stopped = true;
                writers.Stop();
            }
        }
        Account(plan.items[i], done, result);
        observer.OnItem(plan, done);
    }
}

} // namespace

ExtractResult WriteExtraction(const std::string &folder, const ExtractPlan &plan, const SectorSource &source,
                              FileForm form, bool overwrite, ExtractObserver &observer, int jobs)
{
    ExtractResult result;
    result.folder = MakeFolder(folder);
    if (result.folder != OPEN_OK)
        return result;
    std::vector<size_t> files;
    const std::vector<ExtractedItem> folders = MakeFolders(folder, plan, files);
    NameKeys planned;
    for (const ExtractItem &item : plan.items)
        planned.insert(KeyOf(item.parts));
    const std::function<ExtractedItem(size_t)> write = [&](size_t i) {
        return WriteFileItem(folder, plan, i, planned, source, form, overwrite, observer);
    };
    {
        FileWriters writers(files, jobs, write);
        TellItems(plan, folders, writers, observer, result);
    }
    // Timed last, deepest first: writing into a folder changes its time.
    for (size_t i = plan.items.size(); i-- > 0;)
        if (plan.items[i].directory && folders[i].created == OPEN_OK)
            SetFolderTime(folder, plan.items[i].parts, SecondsOfIsoDate(plan.items[i].entry.date));
    return result;
}

IsoImageResult WriteIsoImage(const SectorSource &source, uint64_t first, uint64_t end, const std::string &out,
                             bool overwrite, const std::function<bool()> &stopRequested,
                             const ExpectedSectors &expected)
{
    IsoImageResult result;
    std::string folder, name;
    if (!SplitFilePath(out, folder, name)) {
        result.created = OPEN_FOLDER;
        return result;
    }
    const std::vector<std::string> target{name};
    std::vector<std::string> temporary;
    const ImageHandle file = CreateBeside(folder, target, {}, temporary, result.created);
    if (file == INVALID_IMAGE_HANDLE)
        return result;
    result.temporary = JoinPath(folder, temporary.back());
    NewFileSink sink(file, stopRequested);
    result.data = ReadUserData(source, first, end, sink, expected);
    if (result.data.status != DataStatus::DONE) {
        DiscardOutFile(file, folder, temporary);
        return result;
    }
    result.placed = PlaceBeside(file, folder, temporary, target, overwrite);
    result.finished = result.placed == PlaceResult::PLACED;
    return result;
}
