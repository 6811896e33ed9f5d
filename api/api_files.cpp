// Files: every file and directory of the disc with the health of its
// sectors, from one scan.
#include "api/api_internal.h"

#include "disc/workflows.h"
#include "disc/disc_files.h"
#include "disc/repair_rules.h"
#include "disc/disc_scan.h"
#include "words/words.h"

extern "C" {

// Scans the whole disc once, keeping its rows, and joins them with the file system into a health
// record for each file and directory, which on_file receives one by one. The sector and progress
// callbacks run during the scan, before the first file is reported. A nonzero answer from either
// kind of callback ends the call as stopped.
DRAVONIS_API dravonis_result dravonis_disc_files(dravonis_disc *disc, int jobs, const dravonis_callbacks *callbacks,
                                                 dravonis_file_fn on_file, void *file_context)
{
    return Guarded([&]() -> dravonis_result {
        if (const dravonis_result checked = CheckDisc(disc))
            return checked;
        if (const dravonis_result checked = CheckJobs(jobs))
            return checked;
        std::vector<TrackRow> rows;
        // The observer appends to rows while the scan runs, so rows has to be declared first and
        // outlive it.
        CallbackObserver observer(*disc, callbacks, &rows);
        const DiscScan scan = ScanForApi(*disc, jobs, observer, nullptr);
        const FileList list = ListFiles(disc->disc, scan, rows);
        // A scan that did not serve for a list is worded by its own status, so a stop and a read
        // error stay distinct.
        if (list.refusal == FileListRefusal::SCAN)
            return ScanFailure(*disc, scan);
        if (list.refusal == FileListRefusal::NO_FILE_SYSTEM)
            return Fail(DRAVONIS_ERR_NO_FILE_SYSTEM,
                        NoteText(disc->shown, NoFileSystemText(disc->disc.tracks.front().files)));
        for (const FileHealth &f : list.files) {
            dravonis_file file{};
            // The strings belong to list, which ends with this call: on_file has to copy those it
            // wants to keep.
            file.path = f.path.c_str();
            // NULL, not an empty string, tells the caller that there is no Joliet name.
            file.joliet = f.joliet.empty() ? nullptr : f.joliet.c_str();
            file.address = static_cast<uint32_t>(f.address);
            file.size = f.size;
            file.sectors = f.sectors;
            file.kind = f.kind == FileKind::DIRECTORY ? DRAVONIS_FILE_DIRECTORY
                        : f.kind == FileKind::FORM2   ? DRAVONIS_FILE_FORM2
                        : f.kind == FileKind::MIXED   ? DRAVONIS_FILE_MIXED
                        : f.kind == FileKind::AUDIO   ? DRAVONIS_FILE_AUDIO
                                                      : DRAVONIS_FILE_FORM1;
            file.codes = f.codes;
            file.correctable = f.correctable;
            file.data = f.data;
            file.missing = f.missing;
            // Without on_file the scan and its callbacks still run. After a stop the files already
            // reported stand, and the rest are not reported.
            if (on_file && on_file(file_context, &file) != 0)
                return Fail(DRAVONIS_ERR_STOPPED, NoteText(disc->shown, TEXT_INTERRUPTED));
        }
        return DRAVONIS_OK;
    });
}

} // extern "C"
