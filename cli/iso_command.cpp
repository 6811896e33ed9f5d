// `iso IMAGE OUT.iso [--force]`: the first data track's user data, 2048
// bytes a sector, each sector corrected from its parity where it can be, up
// to its file system's volume space size (or the track's end without one).
// OUT appears only once it is whole.
#include "cli/commands.h"
#include "cli/command_disc.h"
#include "cli/diagnostics.h"
#include "cli/platform.h"
#include "words/words.h"

#include <set>

namespace {

// The files the sectors of trouble belong to, for its message: " (in
// /A.XA, /B.XA)", or "" when they hold none.
std::string FilesOf(const IsoMap &map, const DataTrouble &t)
{
    std::set<std::string> files;
    for (uint64_t a = t.firstAddress; a < t.firstAddress + t.sectors && a <= UINT32_MAX; ++a) {
        const IsoLocation at = map.Locate(static_cast<uint32_t>(a));
        if (IsoAreaHasPath(at.area))
            files.insert(PrintableName(at.path));
    }
    std::string text;
    for (const std::string &f : files)
        text += (text.empty() ? " (in " : ", ") + f;
    return text.empty() ? text : text + ")";
}

} // namespace

int IsoCommand(const Arguments &args, std::string &usage)
{
    FirstAddresses bases;
    if (!ParseFirstAddresses(args, bases, usage))
        return EXIT_ERROR;
    const std::string &shown = args.positional[0], &out = args.positional[1];
    const bool force = args.Has("--force");
    Disc disc;
    if (!OpenCommandDisc(shown, bases, FILE_READ_SHARED, disc, usage))
        return EXIT_ERROR;
    const DiscTrack &track = disc.tracks.front();
    std::string folder, name;
    TargetConflict conflict;
    if (!SplitFilePath(out, folder, name) ||
        !CheckTarget(folder, {name}, false, force, disc.identities, conflict)) {
        PrintNote(out, name.empty() || (conflict.found == TargetKind::FOLDER && !conflict.image)
                           ? "it is a folder; nothing written"
                       : conflict.found == TargetKind::FILE && !conflict.image && !conflict.linked
                           ? "the file already exists (--force overwrites it); nothing written"
                           : TargetConflictText(conflict) + "; nothing written");
        return EXIT_ERROR;
    }
    const SectorSource source = SourceOfTrack(disc, track);
    const uint32_t blocks = VolumeSpaceBlocks(source);
    const uint64_t first = track.firstAddress;
    uint64_t end = uint64_t{ISO_FIRST_ADDRESS} + blocks;
    if (blocks == 0 || end <= first)
        end = track.layout.endAddress;
    const IsoImageResult result = WriteIsoImage(source, first, end, out, force, StopRequested);
    const IsoMap map = ReadDiscFiles(disc);
    for (auto &file : disc.files)
        file->Finish(false);

    if (result.created != OPEN_OK) {
        PrintNote(out, CreateFailureText(result.created));
        return EXIT_ERROR;
    }
    bool damaged = false;
    for (const DataTrouble &t : result.data.troubles) {
        std::string text;
        if (t.kind == TroubleKind::PAST_IMAGE) {
            text = "the file system's volume space runs " + Sectors((t.endByte - t.firstByte) / ISO_BLOCK_SIZE) +
                   " past the end of the image: the ISO image ends there";
        } else {
            text = DataTroubleText(t) + FilesOf(map, t);
        }
        PrintNote(out, text);
        damaged = damaged || t.kind != TroubleKind::FORM2;
    }
    switch (result.data.status) {
    case DataStatus::DONE: break;
    case DataStatus::READ_ERROR: PrintNote(shown, ReadErrorText(result.data.errorAddress)); break;
    case DataStatus::WRITE_FAILED: PrintNote(out, "writing it failed (is the disk full?)"); break;
    case DataStatus::STOPPED: PrintNote(out, "interrupted; nothing written"); break;
    }
    if (!result.finished) {
        if (result.data.status == DataStatus::DONE)
            PrintNote(out, result.placed == PlaceResult::EXISTS
                               ? "something was put in its place meanwhile; nothing written"
                           : result.placed == PlaceResult::FLUSH_FAILED
                               ? "it could not be completed (flushing it failed); nothing written"
                               : "it could not be completed (renaming it into place failed); nothing written");
        return EXIT_ERROR;
    }
    std::string summary = Sectors(result.data.bytes / ISO_BLOCK_SIZE) + " written";
    if (result.data.corrected > 0)
        summary += ", " + Sectors(result.data.corrected) + " corrected from their parity";
    PrintNote(out, summary);
    return damaged ? EXIT_LISTED : EXIT_CLEAN;
}
