// `sample FILE [--seed N] [--sectors N] [--iso] [--cue]`: writes a sample
// image, with --iso one that holds an ISO 9660 file system, with --cue a cue
// sheet beside it. Each file is new (never over an existing one), flushed,
// and taken back whole on any failure or a stop request.
#include "cli/commands.h"
#include "disc/cue_files.h"
#include "cli/diagnostics.h"
#include "disc/new_file.h"
#include "words/words.h"
#include "cli/platform.h"
#include "samples/samples.h"

#include <dravonis/codec.h>

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

// The ISO sample is built in memory first: a few megabytes at most.
const unsigned long long SAMPLE_ISO_MAX_SECTORS = 10000;

// Makes path (never over anything there), written under a temporary name
// beside it by write (false: failed, or stopped) and given its name once
// whole; on any failure nothing is left and error says why.
bool WriteNewFile(const std::string &path, const std::function<bool(ImageHandle)> &write, std::string &error)
{
    FileIdentity there;
    uint64_t size = 0;
    if (PathFileIdentity(path.c_str(), &there) == 0 || IsLink(path)) {
        error = CreateFailureText(InspectPath(path, size) == PathKind::FOLDER ? OPEN_FOLDER : OPEN_EXISTS);
        return false;
    }
    NewFile file;
    const OpenFailure why = CreateNewFileFor(path, INVALID_IMAGE_HANDLE, file);
    if (why != OPEN_OK) {
        error = CreateFailureText(why);
        return false;
    }
    if (!write(file.handle)) {
        DiscardNewFileFor(file);
        if (error.empty())
            error = TEXT_SAMPLE_WRITE_FAILED;
        return false;
    }
    const PlaceResult placed = PlaceNewFile(file);
    if (placed == PlaceResult::EXISTS)
        error = CreateFailureText(OPEN_EXISTS);
    else if (placed != PlaceResult::PLACED && placed != PlaceResult::PLACED_TWICE)
        error = TEXT_SAMPLE_WRITE_FAILED;
    return error.empty();
}

// sectors raw sectors, sector i made by make(i, buffer), asking before each
// whether the user asked to stop.
bool WriteSectors(const std::string &path, uint32_t sectors, const std::function<void(uint32_t, uint8_t *)> &make,
                  std::string &error)
{
    return WriteNewFile(path, [&](ImageHandle out) {
        for (uint32_t i = 0; i < sectors; ++i) {
            if (StopRequested()) {
                error = TEXT_SAMPLE_INTERRUPTED;
                return false;
            }
            uint8_t sector[CD_SECTOR_SIZE];
            make(i, sector);
            if (WriteImageFile(out, sector, CD_SECTOR_SIZE) != CD_SECTOR_SIZE)
                return false;
        }
        return true;
    }, error);
}

bool WriteSample(const std::string &path, bool iso, uint64_t seed, uint32_t sectors, SampleSummary &summary,
                 std::string &error)
{
    if (iso) {
        const std::vector<uint8_t> image = MakeSampleIsoImage(seed, sectors, summary);
        return WriteSectors(path, sectors, [&](uint32_t i, uint8_t *sector) {
            std::memcpy(sector, image.data() + size_t(i) * CD_SECTOR_SIZE, CD_SECTOR_SIZE);
        }, error);
    }
    SampleImage image(seed, sectors);
    summary = image.Summary();
    return WriteSectors(path, sectors, [&](uint32_t i, uint8_t *sector) { image.Next(i, sector); }, error);
}

bool WriteCueSheet(const std::string &cuePath, const std::string &imagePath, std::string &error)
{
    const std::string text = SampleCueSheet(imagePath);
    return WriteNewFile(cuePath, [&](ImageHandle out) {
        return WriteImageFile(out, text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
    }, error);
}

} // namespace

int SampleCommand(const Arguments &args, std::string &usage)
{
    const bool iso = args.Has("--iso");
    const unsigned long long maxSectors = iso ? SAMPLE_ISO_MAX_SECTORS : 1000000;
    unsigned long long seed = 1;
    unsigned long long sectors = iso ? +SAMPLE_ISO_DEFAULT_SECTORS : +SAMPLE_DEFAULT_SECTORS;
    const std::string &path = args.positional[0];
    const std::string cuePath = CueSheetPathFor(path);
    if (!ParseUnsigned(args.Value("--seed", "1"), UINT64_MAX, seed))
        usage = TEXT_SEED_NEEDS_NUMBER;
    else if (!ParseUnsigned(args.Value("--sectors", std::to_string(sectors)), maxSectors, sectors) ||
             sectors < SAMPLE_MIN_SECTORS)
        usage = SampleSectorsText(SAMPLE_MIN_SECTORS, maxSectors, iso);
    else if (args.Has("--cue") && cuePath == path)
        usage = TEXT_CUE_NEEDS_OTHER_NAME;
    if (!usage.empty())
        return EXIT_ERROR;
    SampleSummary summary;
    std::string error;
    if (!WriteSample(path, iso, seed, static_cast<uint32_t>(sectors), summary, error)) {
        PrintNote(path, error);
        return EXIT_ERROR;
    }
    if (args.Has("--cue") && !WriteCueSheet(cuePath, path, error)) {
        // The image alone is not what was asked for: take it back.
        RemoveFile(path);
        PrintNote(cuePath, error);
        return EXIT_ERROR;
    }
    PrintNote(path, SampleWrittenText(sectors, summary.listed, summary.ignored, iso));
    return EXIT_CLEAN;
}
