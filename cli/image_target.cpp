/*
 * Settles which file a command reads: a raw path passes through with the end address untouched,
 * while a cue sheet supplies both the path and the end.
 */
#include "image_target.h"

#include "cue_sheet.h"
#include "diagnostics.h"

bool ResolveImage(const std::string &argument, ImageTarget &target)
{
    if (!IsCueSheetPath(argument)) {
        target.path = argument;
        return true;
    }
    CueDataTrack track;
    const CueError error = ReadCueSheet(argument, track);
    if (error != CueError::NONE) {
        PrintNote(argument, CueErrorText(error));
        return false;
    }
    target.path = track.file;
    target.endAddress = track.endAddress;
    return true;
}
