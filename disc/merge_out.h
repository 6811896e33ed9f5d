// What a merge writes: the image files of OUT, each a run of the first
// dump's addresses, and the cue sheet that lays them out.
#ifndef DRAVONIS_DISC_MERGE_OUT_H
#define DRAVONIS_DISC_MERGE_OUT_H

#include "disc/merge_layout.h"

#include <cstdint>
#include <string>
#include <vector>

struct OutSegment {
    uint64_t first = 0, sectors = 0;  // addresses first.. of one of the first dump's files
};
struct OutImage {
    std::string path;
    std::vector<OutSegment> segments;  // written one after the other
};
struct OutPlan {
    std::vector<OutImage> images;
    std::string cuePath;  // empty: no cue sheet
    std::string cueText;
};

// OUT.cue: the cue sheet and the track files in the first dump's layout,
// named from OUT's stem ("best.bin" for one file, "best (Track N).bin" a
// file). OUT.bin: one file of the whole disc, and for a disc of several
// tracks OUT.cue beside it. False when out ends in neither (any case).
bool PlanMergeOut(const std::string &out, const Dump &first, OutPlan &plan);

#endif
