// Files: every file and directory of the disc with the health of its
// sectors, from one scan.
#include "api/api_internal.h"

#include "words/words.h"

extern "C" {

DRAVONIS_API dravonis_result dravonis_disc_files(dravonis_disc *disc, int jobs, const dravonis_callbacks *callbacks,
                                                 dravonis_file_fn on_file, void *file_context)
{
    return Guarded([&]() -> dravonis_result {
        if (const dravonis_result checked = CheckDisc(disc))
            return checked;
        if (const dravonis_result checked = CheckJobs(jobs))
            return checked;
        std::vector<TrackRow> rows;
        CallbackObserver observer(*disc, callbacks, &rows);
        if (const dravonis_result failed = ScanFailure(*disc, ScanForApi(*disc, jobs, observer, nullptr)))
            return failed;
        const IsoMap &map = disc->disc.tracks.front().files;
        if (!map.Found())
            return Fail(DRAVONIS_ERR_NO_FILE_SYSTEM, NoteText(disc->shown, NoFileSystemText(map)));
        std::vector<SectorRow> sectors;
        sectors.reserve(rows.size());
        for (const TrackRow &row : rows)
            sectors.push_back(row.row);
        for (const FileHealth &f : FilesOfDisc(map, sectors)) {
            dravonis_file file{};
            file.path = f.path.c_str();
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
            if (on_file && on_file(file_context, &file) != 0)
                return Fail(DRAVONIS_ERR_STOPPED, NoteText(disc->shown, "interrupted"));
        }
        return DRAVONIS_OK;
    });
}

} // extern "C"
