// What a scan of one disc, or of many images, comes to.
#include "words/words.h"

#include "engine/dialog_texts.h"  // the texts the command line shares with the dialog
#include "disc/disc_scan.h"

// Shared by the track line and the total, so both word their counts alike.
std::string ExaminedText(uint64_t examined, uint64_t listed)
{
    return Sectors(examined) + " examined, " + std::to_string(listed) + " listed";
}

std::string TrackScanText(const Disc &disc, size_t track, const ScanResult &result)
{
    // track must be a valid index into disc.tracks, and t.file one into disc.files, since neither
    // is checked here. A first address of 150 is shown as 00:02:00.
    const DiscTrack &t = disc.tracks[track];
    return TrackPrefix(disc, t) + disc.files[t.file]->Path() + ", from " +
           FormatMsf(static_cast<uint32_t>(t.firstAddress)) + ": " + ExaminedText(result.examined, result.counts.listed);
}

std::string ScanTotalText(const ImagesScanned &images)
{
    std::string total = "total: " + Counted(images.scanned, "image", "images") + ", " +
                        ExaminedText(images.examined, images.listed);
    if (images.failed > 0)
        total += ", " + Counted(images.failed, "image", "images") + " with errors";
    // Fewer scanned than given is taken as an interruption: 5 given and 3 scanned add ";
    // interrupted, 2 images not scanned".
    if (images.scanned < images.given)
        total += "; interrupted, " + Counted(images.given - images.scanned, "image", "images") + " not scanned";
    return total;
}

std::string FromHintText(const Disc &disc)
{
    // The first track with a known count start supplies the example; UINT64_MAX marks a track
    // without one. A start of 150 on track 1 gives "--from 1=150" for a cue sheet and "--from 150"
    // for a bare image. With no such track the bare option name is returned.
    for (const DiscTrack &track : disc.tracks)
        if (track.layout.countedFrom != UINT64_MAX)
            return "--from " + (disc.fromCueSheet ? std::to_string(track.number) + "=" : std::string()) +
                   std::to_string(track.layout.countedFrom);
    return "--from";
}

std::string ScanEndText(const DiscScan &scan)
{
    switch (scan.status) {
    case PASS_COMPLETED: return "";
    case PASS_STOPPED: return TEXT_INTERRUPTED;
    // The address comes from the last track in the scan, so tracks must not be empty when the
    // status is PASS_READ_ERROR.
    case PASS_READ_ERROR: return ReadErrorText(scan.tracks.back().errorAddress);
    case PASS_OPEN_FAILED:
    case PASS_NOT_RAW_MODE2: break;
    }
    return TEXT_ERROR_READING;
}

std::string JobsRangeText()
{
    return "jobs: a number of threads from 1 to " + std::to_string(MAX_SCAN_JOBS) + ", or 0 for every core";
}
