// The cue sheet parser over arbitrary text. A sheet it accepts names a data
// file and ends the data track no earlier than its start.
#include "cue_sheet.h"
#include "fuzz_target.h"

#include <sstream>
#include <string>

FUZZ_TARGET(FuzzCueSheet)
{
    std::istringstream text(std::string(reinterpret_cast<const char *>(data), size));
    CueDataTrack track;
    const CueError error = ParseCueSheet(text, "discs/game.cue", track);
    if (error == CueError::NONE) {
        FUZZ_CHECK(!track.file.empty());
        FUZZ_CHECK(track.endAddress >= 150);
    } else {
        FUZZ_CHECK(CueErrorText(error)[0] != '\0');
    }
    return 0;
}
