// The cue sheet of a verified image against the game's cue sheet entry.
#ifndef DRAVONIS_DISC_VERIFY_CUE_H
#define DRAVONIS_DISC_VERIFY_CUE_H

#include "disc/verify.h"

#include <optional>
#include <string>
#include <vector>

// The game's roms that are tracks (every one but its cue sheets), in order.
std::vector<size_t> TrackRomsOf(const DatGame &game);

// Compares text (the image's cue sheet) with the cue sheet entry of game,
// or with any cue sheet of the datafile when game is unknown (a match then
// names the game). A difference is looked for by what undoing it gives:
// other line ends, the REM lines left out, the FILE names of the game's
// tracks.
CueVerdict CompareCueSheet(const std::string &text, const Datafile &datafile, std::optional<size_t> &game);

#endif
