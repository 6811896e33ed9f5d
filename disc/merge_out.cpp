// OUT's files named and its cue sheet written from the first dump's tracks.
#include "disc/merge_out.h"

#include "disc/extract.h"

#include <cstdio>

namespace {

// ext must be four characters in lower case, dot included, since only the tail of s is folded, and
// only its ASCII letters.
bool EndsWith(const std::string &s, const char *ext)
{
    // At least one character must stand before the extension, so that the stem is not empty:
    // ".cue" alone is turned down.
    if (s.size() < 5)
        return false;
    std::string tail = s.substr(s.size() - 4);
    for (char &c : tail)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ext;
}

// Minutes, seconds and frames, 75 frames to the second: 10000 sectors give 02:13:25.
std::string Msf(uint64_t sectors)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", static_cast<unsigned>(sectors / CD_SECTORS_PER_MINUTE),
                  static_cast<unsigned>(sectors / CD_SECTORS_PER_SECOND % 60),
                  static_cast<unsigned>(sectors % CD_SECTORS_PER_SECOND));
    return text;
}

std::string TwoDigits(int n)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

std::string NameOf(const std::string &path)
{
    std::string folder, name;
    SplitFilePath(path, folder, name);
    return name;
}

// The first track whose INDEX 01 lies in the file.
int FirstTrackIn(const Dump &dump, const DumpFile &f)
{
    // INDEX 01 decides, so a file that opens with a track's pregap takes that track's number.
    for (const DumpTrack &t : dump.tracks)
        if (t.first >= f.first && t.first < f.first + f.sectors)
            return t.number;
    return 1;
}

// Where address lies in image, in sectors from its start; -1 when it holds none.
int64_t PositionIn(const OutImage &image, uint64_t address)
{
    // Addresses between segments take no room in the image: with 1000 sectors from 0 and then a
    // segment from 1150, address 1160 lies at 1010.
    uint64_t before = 0;
    for (const OutSegment &s : image.segments) {
        if (address >= s.first && address < s.first + s.sectors)
            return static_cast<int64_t>(before + address - s.first);
        before += s.sectors;
    }
    return -1;
}

// One track's lines: its pregap as far as the image holds it (INDEX 00),
// the rest of it as PREGAP, then its INDEX 01.
std::string TrackLines(const OutImage &image, const DumpTrack &t, uint64_t previousEnd, bool first)
{
    std::string text = "  " + std::string("TRACK") + " " + TwoDigits(t.number) + " " + TrackTypeName(t.type) + "\r\n";
    uint64_t stored = t.first;
    // Steps back over the pregap sectors the image holds, never into the track before. If that one
    // ended at 1000, INDEX 01 is 1150 and the image starts at 1075, stored becomes 1075: PREGAP
    // 00:01:00, INDEX 00 at 00:00:00, INDEX 01 at 00:01:00.
    while (!first && stored > previousEnd && PositionIn(image, stored - 1) >= 0)
        --stored;
    if (!first && stored > previousEnd)
        text += "    " + std::string("PREGAP") + " " + Msf(stored - previousEnd) + "\r\n";
    const std::string index = "    " + std::string("INDEX") + " ";
    if (stored < t.first)
        text += index + "00 " + Msf(static_cast<uint64_t>(PositionIn(image, stored))) + "\r\n";
    return text + index + "01 " + Msf(static_cast<uint64_t>(PositionIn(image, t.first))) + "\r\n";
}

std::string CueText(const OutPlan &plan, const Dump &dump)
{
    std::string text;
    uint64_t previousEnd = 0;
    for (const OutImage &image : plan.images) {
        text += std::string("FILE") + " \"" + NameOf(image.path) + "\" " + "BINARY" + "\r\n";
        for (size_t i = 0; i < dump.tracks.size(); ++i) {
            const DumpTrack &t = dump.tracks[i];
            // A track is listed under the image that holds its INDEX 01, which also keeps the
            // positions in TrackLines from being -1.
            if (PositionIn(image, t.first) < 0)
                continue;
            text += TrackLines(image, t, previousEnd, i == 0);
            // Carried over from image to image, as a pregap may begin where the previous file's
            // last track ended.
            previousEnd = t.end;
        }
    }
    return text;
}

} // namespace

// Only fills in plan, which is left untouched when the result is false.
bool PlanMergeOut(const std::string &out, const Dump &first, OutPlan &plan)
{
    const bool cue = EndsWith(out, ".cue");
    if (!cue && !EndsWith(out, ".bin"))
        return false;
    const std::string stem = out.substr(0, out.size() - 4);
    plan = OutPlan{};
    if (!cue || first.files.size() == 1) {
        plan.images.push_back({cue ? stem + ".bin" : out, {}});
        for (const DumpFile &f : first.files)
            plan.images.back().segments.push_back({f.first, f.sectors});
    } else {
        // Numbers get two digits once there are ten tracks: "best (Track 03).bin" for twelve,
        // "best (Track 3).bin" for nine.
        const bool wide = first.tracks.size() >= 10;
        for (const DumpFile &f : first.files) {
            const int n = FirstTrackIn(first, f);
            const std::string number = wide ? TwoDigits(n) : std::to_string(n);
            plan.images.push_back({stem + " (" + std::string("Track") + " " + number + ").bin", {{f.first, f.sectors}}});
        }
    }
    if (cue || first.tracks.size() > 1) {
        plan.cuePath = stem + ".cue";
        // Needs plan.images complete, since the index times are positions within them.
        plan.cueText = CueText(plan, first);
    }
    return true;
}
