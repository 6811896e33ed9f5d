// The cue sheet parser and the track layout over arbitrary text, each file
// of the sheet once long and once short. A sheet that is laid out gives
// every track at least one sector inside its file, in disc order; a refusal
// names a line of the sheet (or none) and says something.
#include "disc/cue_sheet.h"
#include "fuzz_target.h"
#include "disc/track_layout.h"
#include "words/words.h"

#include <string>
#include <string_view>

FUZZ_TARGET(FuzzCueSheet)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    CueSheet sheet;
    const CueRefusal parsed = ParseCueText(text, sheet);
    if (parsed) {
        FUZZ_CHECK(!CueRefusalText(parsed).empty());
        FUZZ_CHECK((parsed.line > 0) == (CueRefusalText(parsed).compare(0, 5, "line ") == 0));
        FUZZ_CHECK(parsed.line >= 0 && static_cast<size_t>(parsed.line) <= size + 1);
        return 0;
    }
    FUZZ_CHECK(!sheet.tracks.empty() && !sheet.files.empty());
    unsigned sum = 0;
    for (uint8_t byte : std::string(text))
        sum += byte;
    for (const uint64_t length : {uint64_t(360000), uint64_t(sum % 1000)}) {
        std::vector<FoundFile> files;
        for (size_t i = 0; i < sheet.files.size(); ++i)
            files.push_back({"file" + std::to_string(i), length + i, AudioLengthProblem::NONE});
        std::vector<TrackLayout> tracks;
        const CueRefusal laid = LayOutTracks(sheet, files, tracks);
        if (laid) {
            FUZZ_CHECK(laid.line > 0 && CueRefusalText(laid).compare(0, 5, "line ") == 0);
            continue;
        }
        FUZZ_CHECK(tracks.size() == sheet.tracks.size());
        for (size_t i = 0; i < tracks.size(); ++i) {
            const TrackLayout &t = tracks[i];
            FUZZ_CHECK(t.fileFirstAddress <= t.firstAddress && t.firstAddress < t.endAddress);
            FUZZ_CHECK(t.endAddress <= LAYOUT_ADDRESS_LIMIT);
            FUZZ_CHECK(t.endAddress - t.fileFirstAddress <= files[t.file].sectors);
            FUZZ_CHECK(t.path == files[t.file].path && t.number == sheet.tracks[i].number);
            if (i == 0) {
                FUZZ_CHECK(t.firstAddress >= SESSION_FIRST_PREGAP);
            } else {
                FUZZ_CHECK(t.firstAddress >= tracks[i - 1].endAddress);
                FUZZ_CHECK(t.session >= tracks[i - 1].session);
            }
            TrackLayout same = t;
            FUZZ_CHECK(RebaseTrack(same, t.firstAddress) && same.fileFirstAddress == t.fileFirstAddress &&
                       same.endAddress == t.endAddress);
        }
    }
    return 0;
}
