// A file's bytes: the command line's extract for one file, into the
// caller's buffer or a file, over the same reading and the same checks.
#include "api/api_internal.h"

#include "disc/workflows.h"
#include "words/words.h"

namespace {

// DRAVONIS_ERR_ARGUMENT for a path or form the call cannot take.
dravonis_result CheckFileArguments(const char *path, int form)
{
    if (!path)
        return Fail(DRAVONIS_ERR_ARGUMENT, TEXT_NO_DISC_PATH);
    // Forms are checked here because FormOf takes whatever is not raw as user data.
    if (form != DRAVONIS_FORM_USER_DATA && form != DRAVONIS_FORM_RAW)
        return Fail(DRAVONIS_ERR_ARGUMENT, TEXT_NO_SUCH_FORM);
    return DRAVONIS_OK;
}

FileForm FormOf(int form)
{
    return form == DRAVONIS_FORM_RAW ? FileForm::RAW : FileForm::USER_DATA;
}

dravonis_trouble FirstTrouble(const DataTrouble &t)
{
    dravonis_trouble first{};
    // Kinds other than the two named here are reported as unrestorable.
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
    // Without troubles first_trouble stays all zero, so a caller should look at trouble_count
    // before reading it. Only the first run fits the report; the message from TroublesOutcome
    // lists every one.
    if (!data.troubles.empty())
        r.first_trouble = FirstTrouble(data.troubles.front());
    WriteSized(r, report);
}

dravonis_result RefusalResult(FileRefusal refusal)
{
    // The refusals that break, such as a directory in place of a file or a buffer that is too
    // small, are about the request itself and give the argument result.
    switch (refusal) {
    case FileRefusal::NONE: return DRAVONIS_OK;
    case FileRefusal::NO_FILE_SYSTEM: return DRAVONIS_ERR_NO_FILE_SYSTEM;
    case FileRefusal::NOT_FOUND: return DRAVONIS_ERR_NOT_FOUND;
    case FileRefusal::AMBIGUOUS:
    case FileRefusal::TARGET: return DRAVONIS_ERR_REFUSED;
    case FileRefusal::NO_FOLDER:
    case FileRefusal::NOT_A_FOLDER:
    case FileRefusal::FOLDER: return DRAVONIS_ERR_OPEN;
    case FileRefusal::DIRECTORY:
    case FileRefusal::NAMES_FOLDER:
    case FileRefusal::TOO_SMALL: break;
    }
    return DRAVONIS_ERR_ARGUMENT;
}

dravonis_result Refused(const dravonis_disc &d, const FileExtraction &file, const char *path, const char *out,
                        size_t size)
{
    // Extraction to a buffer has no output path and passes NULL, which becomes an empty string
    // here.
    const NoteWords note = FileRefusalNote(file, d.shown, path, out ? out : "", size);
    return Fail(RefusalResult(file.refusal), NoteText(note.path, note.text));
}

dravonis_result StatusResult(DataStatus status)
{
    switch (status) {
    // DONE maps to OK, so callers ask this only for a status that is not DONE, where the result is
    // a failure.
    case DataStatus::DONE: break;
    case DataStatus::READ_ERROR: return DRAVONIS_ERR_READ;
    case DataStatus::WRITE_FAILED: return DRAVONIS_ERR_WRITE;
    case DataStatus::STOPPED: return DRAVONIS_ERR_STOPPED;
    }
    return DRAVONIS_OK;
}

// Bytes read whole but for the runs that could not be restored, each said.
dravonis_result TroublesOutcome(const dravonis_disc &d, const std::string &shown, const DataResult &data)
{
    if (data.troubles.empty())
        return DRAVONIS_OK;
    // Unlike a read error, troubles do not end the reading: the bytes are delivered and counted in
    // the report, and the result only tells that some runs are not restored.
    std::string message;
    for (const DataTrouble &t : data.troubles)
        AddLine(message, NoteText(d.shown, ItemTroubleText(shown, t)));
    return Fail(DRAVONIS_ERR_UNRESTORED, message);
}

// How the file came out: not there, there with troubles, or whole. A date
// that could not be set leaves the bytes as sound as extract leaves them:
// no failure.
dravonis_result FileOutcome(const dravonis_disc &d, const std::string &shown, const ExtractedItem &done)
{
    // Empty text means that the file was written, and only then do its troubles decide the result.
    const std::string lost = ItemNotWrittenText(shown, done);
    if (lost.empty())
        return TroublesOutcome(d, shown, done.data);
    // The order follows the steps of writing: a file that could not be created has no useful data
    // status, then comes the reading's own status, and what is left is a write failure after all
    // data was done.
    const dravonis_result result = done.created != OPEN_OK                 ? DRAVONIS_ERR_OPEN
                                   : done.data.status != DataStatus::DONE ? StatusResult(done.data.status)
                                                                          : DRAVONIS_ERR_WRITE;
    return Fail(result, NoteText(d.shown, lost));
}

dravonis_result BufferOutcome(const dravonis_disc &d, const std::string &shown, const DataResult &data)
{
    // An unfinished read is reported by its status, and any troubles met before it are not listed
    // in the message.
    if (data.status != DataStatus::DONE)
        return Fail(StatusResult(data.status), NoteText(d.shown, DataEndText(shown, data, false)));
    return TroublesOutcome(d, shown, data);
}

FileStop StopOf(const dravonis_callbacks *callbacks)
{
    // Captures the pointer, not the struct, so the caller's callbacks have to stay in place until
    // the extraction returns. NULL is fine, as AskProgress then answers false.
    return [callbacks](uint64_t done, uint64_t total) {
        return AskProgress(callbacks, DRAVONIS_PHASE_EXTRACT, done, total);
    };
}

} // namespace

extern "C" {

DRAVONIS_API dravonis_result dravonis_disc_extract(dravonis_disc *disc, const char *path, int form, uint8_t *buffer,
                                                   size_t size, uint64_t *needed, const dravonis_callbacks *callbacks,
                                                   dravonis_extract_report *report)
{
    return Guarded([&]() -> dravonis_result {
        // Has to precede FillReport, which writes as many bytes as the struct's size says.
        if (const dravonis_result unknown = CheckSize(report))
            return unknown;
        // The report and needed are reset before the other checks, so a refused call leaves zeros
        // and not the numbers of an earlier one.
        FillReport(DataResult{}, report);
        if (needed)
            *needed = 0;
        if (const dravonis_result checked = CheckDisc(disc))
            return checked;
        // A NULL buffer asks for the size alone: that takes size 0 and a place for the answer.
        // NULL with size 10, or with no needed, is refused.
        if (!buffer && (size != 0 || !needed))
            return Fail(DRAVONIS_ERR_ARGUMENT, TEXT_NO_BUFFER);
        if (const dravonis_result checked = CheckFileArguments(path, form))
            return checked;
        const FileExtraction file = ExtractFileToBuffer(disc->disc, path, FormOf(form), buffer, size, StopOf(callbacks));
        // Also set when the buffer is too small, so a caller can allocate that many bytes and call
        // again. After other refusals it stays 0.
        if (needed && (file.refusal == FileRefusal::NONE || file.refusal == FileRefusal::TOO_SMALL))
            *needed = file.bytes;
        if (file.refusal != FileRefusal::NONE)
            return Refused(*disc, file, path, nullptr, size);
        // Only the size was asked for, so the report keeps its zeros.
        if (!buffer)
            return DRAVONIS_OK;
        FillReport(file.done.data, report);
        return BufferOutcome(*disc, file.item.shown, file.done.data);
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
        // Zeroed first, so the report holds no old numbers if a check or the extraction refuses
        // below.
        FillReport(DataResult{}, report);
        if (const dravonis_result checked = CheckDisc(disc))
            return checked;
        if (!out_path)
            return Fail(DRAVONIS_ERR_ARGUMENT, TEXT_NO_FILE_TO_WRITE);
        if (const dravonis_result checked = CheckFileArguments(path, form))
            return checked;
        const FileExtraction file =
            ExtractFileTo(disc->disc, path, FormOf(form), out_path, force != 0, StopOf(callbacks));
        // A refusal leaves the zeroed report as it is. The 0 stands in for the buffer size, which
        // this call does not have.
        if (file.refusal != FileRefusal::NONE)
            return Refused(*disc, file, path, out_path, 0);
        // Filled before the outcome is judged, so a stopped or failed extraction still tells how
        // far it came.
        FillReport(file.done.data, report);
        return FileOutcome(*disc, file.item.shown, file.done);
    });
}

} // extern "C"
