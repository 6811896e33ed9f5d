// What the C API's files share: the disc behind a handle, the thread's
// last message, and the guard that turns an exception into a result.
#ifndef DRAVONIS_API_INTERNAL_H
#define DRAVONIS_API_INTERNAL_H

#include <dravonis/dravonis.h>

#include "disc/disc.h"
#include "disc/repair_rules.h"
#include "disc/disc_scan.h"
#include "words/words.h"

#include <cstddef>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

// The last verification of a disc, with the datafile its strings point into.
struct ApiVerification;

struct dravonis_disc {
    Disc disc;
    FileAccess access = FILE_READ_SHARED;
    FirstAddresses bases, from;
    std::string shown;               // the path as the caller gave it, for messages
    // What opening it noted, worded; a deque, so that a note added later
    // moves none the caller holds.
    std::deque<std::string> notes;
    bool finished = false;           // a repair or restore closed its files
    std::shared_ptr<ApiVerification> verified;  // dravonis_disc_verify's last, for dravonis_disc_verify_track
};

// An enum argument as the caller passed it. A C caller may pass any int,
// and a C++ enum whose values do not reach it cannot hold it (reading it as
// the enum would be undefined): its bytes are read as an int instead, and
// only then compared with the enum's values.
template <typename Enum> int RawEnum(const Enum &value)
{
    static_assert(sizeof(Enum) == sizeof(int), "the C API's enums are passed as int");
    int raw;
    std::memcpy(&raw, &value, sizeof raw);
    return raw;
}

// The structs a caller sizes (their first field, size, is sizeof the struct
// as the caller's header declares it). A size is known from the struct's
// first layout (its first set of fields, as sizeof rounds them) up to this
// library's own: an older program's struct is read and written only as far
// as it goes, the fields it lacks at their default. A field added later
// goes past the end of every earlier layout, padding included; each line
// below names the last field of its struct's first layout, and keeps naming
// it when the struct grows.
constexpr size_t LayoutSize(size_t end, size_t alignment)
{
    return (end + alignment - 1) / alignment * alignment;
}
template <typename T> struct FirstLayout;
#define DRAVONIS_FIRST_LAYOUT(type, last)                                                                    \
    template <> struct FirstLayout<type> {                                                                   \
        static constexpr const char *name = #type;                                                           \
        static constexpr size_t size = LayoutSize(offsetof(type, last) + sizeof(type::last), alignof(type)); \
    }
DRAVONIS_FIRST_LAYOUT(dravonis_check, sector_class);
DRAVONIS_FIRST_LAYOUT(dravonis_open_options, from_count);
DRAVONIS_FIRST_LAYOUT(dravonis_scan_summary, file_system);
DRAVONIS_FIRST_LAYOUT(dravonis_repair_options, jobs);
DRAVONIS_FIRST_LAYOUT(dravonis_repair_summary, missing);
DRAVONIS_FIRST_LAYOUT(dravonis_extract_report, first_trouble);
DRAVONIS_FIRST_LAYOUT(dravonis_replace_options, force);
DRAVONIS_FIRST_LAYOUT(dravonis_replace_summary, written);
DRAVONIS_FIRST_LAYOUT(dravonis_merge_options, on_merged);
DRAVONIS_FIRST_LAYOUT(dravonis_merge_summary, clean);
DRAVONIS_FIRST_LAYOUT(dravonis_verify_options, jobs);
DRAVONIS_FIRST_LAYOUT(dravonis_verify_summary, cue_text);
DRAVONIS_FIRST_LAYOUT(dravonis_verify_track, text);
DRAVONIS_FIRST_LAYOUT(dravonis_patch_options, backup_path);
DRAVONIS_FIRST_LAYOUT(dravonis_patch_summary, written);
#undef DRAVONIS_FIRST_LAYOUT

// DRAVONIS_ERR_ARGUMENT, worded, for a size the library does not know;
// DRAVONIS_OK for a known one, or NULL.
dravonis_result CheckSizeOf(const char *name, size_t size, size_t first, size_t own);
template <typename T> dravonis_result CheckSize(const T *given)
{
    return given ? CheckSizeOf(FirstLayout<T>::name, given->size, FirstLayout<T>::size, sizeof(T)) : DRAVONIS_OK;
}

// The caller's struct (of a size CheckSize knows) as this library's: the
// bytes it has, the rest at their default; NULL: all defaults.
template <typename T> T ReadSized(const T *given)
{
    T out{};
    if (given)
        std::memcpy(&out, given, given->size);
    out.size = sizeof out;
    return out;
}

// The checked options, or DRAVONIS_ERR_ARGUMENT for a size not known.
template <typename T> dravonis_result ReadOptions(const T *given, T &out)
{
    if (const dravonis_result unknown = CheckSize(given))
        return unknown;
    out = ReadSized(given);
    return DRAVONIS_OK;
}

// value into the caller's struct (unless NULL; of a size CheckSize knows):
// only the bytes it has, its size as the caller set it.
template <typename T> void WriteSized(const T &value, T *target)
{
    if (!target)
        return;
    T copy = value;
    copy.size = target->size;
    std::memcpy(target, &copy, copy.size);
}

// Sets the thread's last message and returns result.
dravonis_result Fail(dravonis_result result, const std::string &message);
// "path: text", as the command line words a note (without its name).
std::string NoteText(const std::string &path, const std::string &text);
// Empties the thread's last message: each call starts afresh.
void ClearMessage();

// Runs body, a call of the API; a failed allocation is DRAVONIS_ERR_NO_MEMORY.
template <typename Body> dravonis_result Guarded(Body body)
{
    ClearMessage();
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return Fail(DRAVONIS_ERR_NO_MEMORY, OutOfResourcesText(true));
    } catch (const std::exception &e) {
        // The system refused a resource, such as a thread for the scan.
        return Fail(DRAVONIS_ERR_NO_MEMORY, OutOfResourcesText(false, e.what()));
    } catch (...) {
        return Fail(DRAVONIS_ERR_NO_MEMORY, OutOfResourcesText(false));
    }
}

// The listed sector of a row of disc's track, for a callback; path and
// track_file point into the strings kept in `place` and the disc.
struct SectorForCallback {
    dravonis_sector sector{};
    IsoLocation place;
};
void FillSector(const dravonis_disc &d, size_t track, const SectorRow &row, SectorForCallback &out);

// What a stop from the caller's callbacks, or a callback's own nonzero,
// looks like to the disc library.
class CallbackObserver final : public DiscObserver {
public:
    CallbackObserver(const dravonis_disc &d, const dravonis_callbacks *callbacks, std::vector<TrackRow> *keep)
        : disc_(d), callbacks_(callbacks), keep_(keep)
    {
    }
    bool OnRow(size_t track, const SectorRow &row) override;
    void OnProgress(uint64_t examined, uint64_t total) override;
    bool StopRequested() override { return stopped_; }
    bool Stopped() const { return stopped_; }

private:
    const dravonis_disc &disc_;
    const dravonis_callbacks *callbacks_;
    std::vector<TrackRow> *keep_;
    bool stopped_ = false;
};

// Asks the caller's progress callback; true for a stop request.
bool AskProgress(const dravonis_callbacks *callbacks, int phase, uint64_t done, uint64_t total);

// The scan of a disc for the API, jobs as the caller gives them (0: every
// core); the summary filled when asked for.
DiscScan ScanForApi(dravonis_disc &d, int jobs, CallbackObserver &observer, dravonis_scan_summary *summary);
// The words of a scan that did not complete, and its result.
dravonis_result ScanFailure(const dravonis_disc &d, const DiscScan &scan);

// DRAVONIS_ERR_ARGUMENT / DRAVONIS_ERR_STATE checks of a disc argument.
dravonis_result CheckDisc(const dravonis_disc *disc);
// DRAVONIS_ERR_STATE for a disc opened for reading only.
dravonis_result NeedsRepairAccess(const dravonis_disc &d);
// Appends line to message, a line of its own.
void AddLine(std::string &message, const std::string &line);
// Flushes (where written says so) and closes every file of the disc, which
// is finished then; the words of each that failed.
std::string FinishApiDisc(dravonis_disc &d, const std::vector<bool> &written);
// DRAVONIS_OK for a count of scan threads the API takes (0: every core).
dravonis_result CheckJobs(int jobs);

// The caller's track addresses for option (--first-address, --from) into
// out; false, with the words in error, for a bad list.
bool ReadTrackAddresses(const dravonis_track_address *list, size_t count, const char *option, FirstAddresses &out,
                        std::string &error);
// The result of a disc that could not be opened.
dravonis_result OpeningResult(DiscRefusal refusal);

#endif
