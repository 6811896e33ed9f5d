// Discs: opened as the command line opens them, scanned with the caller's
// callbacks.
#include "api/api_internal.h"

#include "words/words.h"
#include "disc/disc_scan.h"

// Opens a disc behind a handle, scans it and translates between the library's types and the API's.
// Opening checks the caller's options and track addresses, then hands over the handle only when
// nothing was refused. A scan runs through ScanForApi, which drives a CallbackObserver: rows and
// progress go out to the caller's callbacks, and a nonzero answer comes back as a lasting stop
// flag. ScanFailure then words how the scan ended. Calls on a handle start with CheckDisc, because
// a finished disc has closed its files.
bool ReadTrackAddresses(const dravonis_track_address *list, size_t count, const char *option, FirstAddresses &out,
                   std::string &error)
{
    if (count > 0 && !list) {
        error = CountWithoutListText(option);
        return false;
    }
    // Entries ahead of a bad one stay in out, so a caller must drop out after false;
    // dravonis_disc_open does so by dropping the whole disc.
    for (size_t i = 0; i < count; ++i) {
        // Tracks 0 to 99 pass, and the last address itself is still allowed. The error shows the
        // pair as "track=address", so track 100 with address 5 reads "100=5".
        if (list[i].track < 0 || list[i].track > 99 || list[i].address > DRAVONIS_LAST_ADDRESS) {
            error = TrackAddressOptionText(option, std::to_string(list[i].track) + "=" +
                                                       std::to_string(list[i].address));
            return false;
        }
        // A second address for the same track is refused, not taken as a replacement.
        if (!AddTrackAddress(out, list[i].track, list[i].address)) {
            error = RepeatedTrackAddressText(option, list[i].track);
            return false;
        }
    }
    return true;
}

dravonis_result OpeningResult(DiscRefusal refusal)
{
    // The refusals that break concern the addresses the caller gave, so they share the argument
    // result below. With no default case, a compiler can point out a refusal added later.
    switch (refusal) {
    case DiscRefusal::NONE: return DRAVONIS_OK;
    case DiscRefusal::OPEN_FAILED: return DRAVONIS_ERR_OPEN;
    case DiscRefusal::READ_ERROR: return DRAVONIS_ERR_READ;
    case DiscRefusal::CUE_SHEET:
    case DiscRefusal::NOT_IMAGE: return DRAVONIS_ERR_NOT_IMAGE;
    case DiscRefusal::ADDRESS_FOR_TRACKS:
    case DiscRefusal::NO_SUCH_TRACK:
    case DiscRefusal::BASE_OUT_OF_RANGE: break;
    }
    return DRAVONIS_ERR_ARGUMENT;
}

namespace {

// The API's numbers are the libraries' own, so rows pass through as they
// are; these say so wherever either side changes.
constexpr bool Same(int api, int library)
{
    return api == library;
}
static_assert(Same(DRAVONIS_REASON_SYNC, DAMAGE_SYNC) && Same(DRAVONIS_REASON_ADDRESS, DAMAGE_ADDRESS) &&
              Same(DRAVONIS_REASON_EDC, DAMAGE_EDC) && Same(DRAVONIS_REASON_ECC_P, DAMAGE_ECC_P) &&
              Same(DRAVONIS_REASON_ECC_Q, DAMAGE_ECC_Q) && Same(DRAVONIS_REASON_RESERVED, DAMAGE_RESERVED) &&
              Same(DRAVONIS_REASON_MODE, REASON_MODE) && Same(DRAVONIS_REASON_SUBHEADER, REASON_SUBHEADER) &&
              Same(DRAVONIS_REASON_MISSING, REASON_MISSING));
static_assert(Same(DRAVONIS_DIAGNOSIS_CODES, SECTOR_DIAGNOSIS_CODES) &&
              Same(DRAVONIS_DIAGNOSIS_CORRECTABLE, SECTOR_DIAGNOSIS_CORRECTABLE) &&
              Same(DRAVONIS_DIAGNOSIS_DATA, SECTOR_DIAGNOSIS_DATA));
static_assert(Same(DRAVONIS_OUTCOME_NONE, WRITE_NONE) && Same(DRAVONIS_OUTCOME_REGENERATED, WRITE_REGENERATED) &&
              Same(DRAVONIS_OUTCOME_FAILED, WRITE_FAILED) && Same(DRAVONIS_OUTCOME_CORRECTED, WRITE_CORRECTED) &&
              Same(DRAVONIS_OUTCOME_LEFT, WRITE_LEFT));
static_assert(Same(DRAVONIS_KIND_MODE0, SECTOR_MODE0) && Same(DRAVONIS_KIND_MODE1, SECTOR_MODE1) &&
              Same(DRAVONIS_KIND_MODE2_FORMLESS, SECTOR_MODE2_FORMLESS) &&
              Same(DRAVONIS_KIND_MODE2_FORM1, SECTOR_MODE2_FORM1) &&
              Same(DRAVONIS_KIND_MODE2_FORM2, SECTOR_MODE2_FORM2));
static_assert(Same(DRAVONIS_SECTOR_SIZE, CD_SECTOR_SIZE));

// Areas are translated case by case, so the two enums may number them differently, unlike the
// values asserted equal above.
int AreaOf(IsoArea area)
{
    switch (area) {
    case IsoArea::NONE: break;
    case IsoArea::SYSTEM_AREA: return DRAVONIS_AREA_SYSTEM_AREA;
    case IsoArea::VOLUME_DESCRIPTOR: return DRAVONIS_AREA_VOLUME_DESCRIPTOR;
    case IsoArea::PATH_TABLE: return DRAVONIS_AREA_PATH_TABLE;
    case IsoArea::DIRECTORY: return DRAVONIS_AREA_DIRECTORY;
    case IsoArea::EXTENDED_ATTRIBUTES: return DRAVONIS_AREA_EXTENDED_ATTRIBUTES;
    case IsoArea::FILE: return DRAVONIS_AREA_FILE;
    case IsoArea::JOLIET_PATH_TABLE: return DRAVONIS_AREA_JOLIET_PATH_TABLE;
    case IsoArea::JOLIET_DIRECTORY: return DRAVONIS_AREA_JOLIET_DIRECTORY;
    case IsoArea::ROCK_RIDGE: return DRAVONIS_AREA_ROCK_RIDGE;
    }
    return DRAVONIS_AREA_NONE;
}

} // namespace

dravonis_result CheckDisc(const dravonis_disc *disc)
{
    // The null test has to come first, since the next one reads the handle.
    if (!disc)
        return Fail(DRAVONIS_ERR_ARGUMENT, ApiArgumentText(ApiArgument::NO_DISC));
    if (disc->finished)
        return Fail(DRAVONIS_ERR_STATE, NoteText(disc->shown, TEXT_DISC_FINISHED));
    return DRAVONIS_OK;
}

dravonis_result NeedsRepairAccess(const dravonis_disc &d)
{
    // Access is fixed when the disc is opened, so a caller refused here has to open it again for
    // repair.
    if (d.access == FILE_READ_WRITE)
        return DRAVONIS_OK;
    return Fail(DRAVONIS_ERR_STATE, NoteText(d.shown, TEXT_DISC_READ_ONLY));
}

// Lines of one message, one after another.
void AddLine(std::string &message, const std::string &line)
{
    message += (message.empty() ? "" : "\n") + line;
}

// Flushes and closes every file of the disc; the words of each that failed.
std::string FinishApiDisc(dravonis_disc &d, const std::vector<bool> &written)
{
    std::string failures;
    // Each failure gets a line with its own file's path, since a disc can span several files. An
    // empty return means that none failed.
    for (const FinishFailure &f : FinishDisc(d.disc, written))
        AddLine(failures, NoteText(d.disc.files[f.file]->Path(), FinishText(f.result)));
    // Set even when some file failed: CheckDisc then turns later calls away, and
    // dravonis_disc_close does not finish the files a second time.
    d.finished = true;
    return failures;
}

dravonis_result CheckJobs(int jobs)
{
    // 0 passes here and becomes DefaultScanJobs() in ScanForApi.
    if (jobs < 0 || jobs > MAX_SCAN_JOBS)
        return Fail(DRAVONIS_ERR_ARGUMENT, JobsRangeText());
    return DRAVONIS_OK;
}

bool AskProgress(const dravonis_callbacks *callbacks, int phase, uint64_t done, uint64_t total)
{
    // A missing struct or a missing callback counts as "go on". The context is passed back
    // untouched.
    return callbacks && callbacks->on_progress && callbacks->on_progress(callbacks->context, phase, done, total) != 0;
}

// Fills out in place because the sector's path points into out.place: out has to outlive the use
// of the sector, and copying it would leave the copy's pointer on the original's string.
void FillSector(const dravonis_disc &d, size_t track, const SectorRow &row, SectorForCallback &out)
{
    const DiscTrack &t = d.disc.tracks[track];
    dravonis_sector &s = out.sector;
    s.address = row.address;
    s.track = t.number;
    s.track_file = d.disc.files[t.file]->Path().c_str();
    s.reasons = row.damage;
    s.diagnosis = row.diagnosis;
    s.corrected_bytes = row.correctedBytes;
    s.ambiguous = row.ambiguous;
    // WRITE_NO_HEADER has no number of its own in the API and is reported as a failed write; the
    // other outcomes pass through unchanged.
    s.outcome = row.outcome == WRITE_NO_HEADER ? DRAVONIS_OUTCOME_FAILED : static_cast<int>(row.outcome);
    // These defaults stand when the track has no file system. UNKNOWN then differs from
    // DRAVONIS_AREA_NONE, which means that a file system was found but the address lies in none of
    // its areas.
    s.area = DRAVONIS_AREA_UNKNOWN;
    s.path = nullptr;
    s.file_offset = DRAVONIS_NO_OFFSET;
    const IsoMap &files = FileSystemOfTrack(d.disc, track);
    if (!files.Found())
        return;
    // Stored in out before its path is taken, so that the pointer set below does not refer to a
    // temporary.
    out.place = files.Locate(row.address);
    s.area = AreaOf(out.place.area);
    if (IsoAreaHasPath(out.place.area))
        s.path = out.place.path.c_str();
    // Other areas, and files whose offset is not known, keep DRAVONIS_NO_OFFSET, so a caller can
    // tell them from offset 0.
    if (out.place.area == IsoArea::FILE && out.place.fileOffset != ISO_NO_OFFSET)
        s.file_offset = static_cast<int64_t>(out.place.fileOffset);
}

bool CallbackObserver::OnRow(size_t track, const SectorRow &row)
{
    // The rest of a block's rows come after a stop: the caller has heard
    // its last one.
    if (stopped_)
        return false;
    // Kept before the caller is asked, so the row on which a callback stops the scan is among the
    // kept ones too.
    if (keep_)
        keep_->push_back({row, track});
    if (!callbacks_ || !callbacks_->on_sector)
        return true;
    // Lives only for this call: the sector and its path are gone once the callback returns, so a
    // caller has to copy what it wants to keep.
    SectorForCallback sector;
    FillSector(disc_, track, row, sector);
    if (callbacks_->on_sector(callbacks_->context, &sector.sector) != 0)
        stopped_ = true;
    return !stopped_;
}

void CallbackObserver::OnProgress(uint64_t examined, uint64_t total)
{
    // The flag is only ever set, never cleared, so a later answer of 0 cannot undo a stop. The
    // scan learns of it through StopRequested.
    if (AskProgress(callbacks_, DRAVONIS_PHASE_SCAN, examined, total))
        stopped_ = true;
}

DiscScan ScanForApi(dravonis_disc &d, int jobs, CallbackObserver &observer, dravonis_scan_summary *summary)
{
    const DiscScan scan = ScanDisc(d.disc, observer, jobs == 0 ? DefaultScanJobs() : jobs);
    // Filled before the status is judged, so a stopped or failed scan still reports the counts it
    // reached.
    if (summary) {
        const ScanResult &r = scan.total;
        const SectorCounts &c = r.counts;
        dravonis_scan_summary s{};
        s.examined = r.examined;
        s.listed = c.listed;
        s.codes = c.diagnosed[SECTOR_DIAGNOSIS_CODES];
        s.correctable = c.diagnosed[SECTOR_DIAGNOSIS_CORRECTABLE];
        s.data = c.diagnosed[SECTOR_DIAGNOSIS_DATA];
        s.missing = c.missing;
        s.form1 = c.form1;
        s.form2_edc_correct = c.form2EdcCorrect;
        s.form2_edc_zero = c.form2EdcZero;
        s.form2_edc_wrong = c.form2EdcWrong;
        s.mode1 = c.mode1;
        s.mode2_subheader_mismatch = c.mode2Mixed;
        s.no_sync = c.noSync;
        s.other_mode = c.otherMode;
        s.not_examined = r.skipped;
        s.not_examined_damaged = r.skippedDamaged;
        s.tail_bytes = r.tailBytes;
        s.not_examined_after_file_system = scan.afterFileSystem;
        s.file_system = scan.fileSystem;
        // Copies only as many bytes as the caller's struct declares, which is why its size has to
        // be checked before the scan.
        WriteSized(s, summary);
    }
    return scan;
}

dravonis_result ScanFailure(const dravonis_disc &d, const DiscScan &scan)
{
    const std::string text = ScanEndText(scan);
    switch (scan.status) {
    case PASS_COMPLETED: return DRAVONIS_OK;
    case PASS_STOPPED: return Fail(DRAVONIS_ERR_STOPPED, NoteText(d.shown, text));
    case PASS_READ_ERROR: {
        // A read error is reported under the path the note gives, not under the disc's shown path,
        // as the disc may consist of several files.
        const NoteWords note = ScanReadErrorNote(d.disc, scan);
        return Fail(DRAVONIS_ERR_READ, NoteText(note.path, note.text));
    }
    // These share the read error result but, having no note of their own, are worded under the
    // disc's path.
    case PASS_OPEN_FAILED:
    case PASS_NOT_RAW_MODE2: break;
    }
    return Fail(DRAVONIS_ERR_READ, NoteText(d.shown, text));
}

extern "C" {

DRAVONIS_API dravonis_result dravonis_disc_open(const char *path, dravonis_access access,
                                                const dravonis_open_options *options, dravonis_disc **disc)
{
    return Guarded([&]() -> dravonis_result {
        // Cleared before anything can fail, so that a caller who ignores the result holds NULL and
        // not a stray pointer.
        if (disc)
            *disc = nullptr;
        // Read as an int because a C caller may pass a value the enum cannot hold; it is compared
        // with the two known modes below.
        const int mode = RawEnum(access);
        if (!path || !disc || (mode != DRAVONIS_OPEN_READ && mode != DRAVONIS_OPEN_REPAIR))
            return Fail(DRAVONIS_ERR_ARGUMENT, ApiArgumentText(ApiArgument::OPEN_REQUEST));
        // Owned here until the release at the end, so each early return, and an exception too,
        // frees the half-opened disc.
        auto d = std::make_unique<dravonis_disc>();
        d->access = mode == DRAVONIS_OPEN_REPAIR ? FILE_READ_WRITE : FILE_READ_SHARED;
        d->shown = path;
        dravonis_open_options o;
        // Fills o completely, also for NULL options or an older, shorter struct: fields the caller
        // lacks are at their defaults, so both address lists below can be read.
        if (const dravonis_result unknown = ReadOptions(options, o))
            return unknown;
        std::string error;
        if (!ReadTrackAddresses(o.first_addresses, o.first_address_count, "--first-address", d->bases, error) ||
            !ReadTrackAddresses(o.from, o.from_count, "--from", d->from, error))
            return Fail(DRAVONIS_ERR_ARGUMENT, error);
        const DiscOpening opening = OpenDisc(path, d->bases, d->access, d->disc, d->from);
        // The notes are worded now, as the opening they come from ends with this call. After a
        // refusal they go with the disc, and only the message remains.
        for (const DiscNote &note : opening.notes)
            d->notes.push_back(NoteText(note.path, DiscNoteText(note)));
        if (opening.refusal != DiscRefusal::NONE) {
            // These two refusals are about the options the caller gave, not about a file, so their
            // text goes without a path in front.
            const bool usage =
                opening.refusal == DiscRefusal::ADDRESS_FOR_TRACKS || opening.refusal == DiscRefusal::NO_SUCH_TRACK;
            const std::string text = DiscRefusalText(opening, d->access);
            return Fail(OpeningResult(opening.refusal), usage ? text : NoteText(opening.path, text));
        }
        *disc = d.release();
        return DRAVONIS_OK;
    });
}

DRAVONIS_API void dravonis_disc_close(dravonis_disc *disc)
{
    if (!disc)
        return;
    // A repair or restore may have closed the files already. Failures while closing are not
    // reported from here, as the function returns nothing.
    if (!disc->finished)
        FinishDisc(disc->disc);
    delete disc;
}

DRAVONIS_API size_t dravonis_disc_note_count(const dravonis_disc *disc)
{
    return disc ? disc->notes.size() : 0;
}

DRAVONIS_API const char *dravonis_disc_note(const dravonis_disc *disc, size_t index)
{
    // NULL for an index past the end as well as for no disc. The string belongs to the disc and
    // goes with it on close.
    return disc && index < disc->notes.size() ? disc->notes[index].c_str() : nullptr;
}

DRAVONIS_API size_t dravonis_disc_track_count(const dravonis_disc *disc)
{
    return disc ? disc->disc.tracks.size() : 0;
}

DRAVONIS_API dravonis_result dravonis_disc_scan(dravonis_disc *disc, int jobs, const dravonis_callbacks *callbacks,
                                                dravonis_scan_summary *summary)
{
    return Guarded([&]() -> dravonis_result {
        // The checks run before any reading, so a refused call reaches no callback and leaves the
        // summary untouched.
        if (const dravonis_result checked = CheckDisc(disc))
            return checked;
        if (const dravonis_result checked = CheckJobs(jobs))
            return checked;
        if (const dravonis_result unknown = CheckSize(summary))
            return unknown;
        // No rows are kept, as the caller gets them through the callbacks. The observer refers to
        // the disc and the callbacks, and both outlast it within this call.
        CallbackObserver observer(*disc, callbacks, nullptr);
        return ScanFailure(*disc, ScanForApi(*disc, jobs, observer, summary));
    });
}

} // extern "C"
