// The iso workflow as one call: the target checked, the data track's extent
// decided, the image written, and each trouble placed in the disc's files.
#include "disc/workflows.h"
#include "disc/disc_scan.h"

namespace {

// Where the image ends: the file system's volume space, or the track's end
// without one (or one that ends before the track begins).
uint64_t IsoEnd(const SectorSource &source, const DiscTrack &track)
{
    const uint32_t blocks = VolumeSpaceBlocks(source);
    const uint64_t end = uint64_t{ISO_FIRST_ADDRESS} + blocks;
    return blocks == 0 || end <= track.firstAddress ? track.layout.endAddress : end;
}

// The paths of the files whose data the trouble's sectors hold.
std::set<std::string> FilesOfTrouble(const IsoMap &map, const DataTrouble &t)
{
    std::set<std::string> files;
    for (uint64_t a = t.firstAddress; a < t.firstAddress + t.sectors && a <= UINT32_MAX; ++a) {
        const IsoLocation at = map.Locate(static_cast<uint32_t>(a));
        if (IsoAreaHasPath(at.area))
            files.insert(at.path);
    }
    return files;
}

} // namespace

bool IsoImage::Damaged() const
{
    for (const DataTrouble &t : written.data.troubles)
        if (t.kind != TroubleKind::FORM2)
            return true;
    return false;
}

IsoImage MakeIsoImage(const Disc &disc, const std::string &out, bool overwrite, const std::function<bool()> &stop)
{
    IsoImage image;
    std::string folder, name;
    if (!SplitFilePath(out, folder, name)) {
        image.refusal = IsoRefusal::NAMES_FOLDER;
        return image;
    }
    if (!CheckTarget(folder, {name}, false, overwrite, disc.identities, image.conflict)) {
        image.refusal = IsoRefusal::TARGET;
        return image;
    }
    const DiscTrack &track = disc.tracks.front();
    const SectorSource source = SourceOfTrack(disc, track);
    const IsoMap map = ReadDiscFiles(disc);
    const std::vector<ExpectedRun> placed = ExpectedRunsOf(map);
    image.written = WriteIsoImage(source, track.firstAddress, IsoEnd(source, track), out, overwrite, stop,
                                  ExpectedSectors{placed.data(), placed.size()});
    // Sectors past the image hold no file's data: none are looked up.
    for (const DataTrouble &t : image.written.data.troubles)
        image.troubleFiles.push_back(t.kind == TroubleKind::PAST_IMAGE ? std::set<std::string>{}
                                                                       : FilesOfTrouble(map, t));
    return image;
}
