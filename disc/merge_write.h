// OUT's files written from the dumps, block by block, under temporary
// names, and given their own names only once every one is whole.
#ifndef DRAVONIS_DISC_MERGE_WRITE_H
#define DRAVONIS_DISC_MERGE_WRITE_H

#include "disc/merge.h"
#include "disc/merge_out.h"

#include <memory>
#include <string>
#include <vector>

using Dumps = std::vector<std::unique_ptr<Dump>>;

// One file of OUT, being written under its temporary name.
struct OutFile {
    std::string path, folder;
    std::vector<std::string> target, temporary;
    ImageHandle handle = INVALID_IMAGE_HANDLE;
};

// Every file of the plan: its images, then its cue sheet.
std::vector<std::string> TargetsOf(const OutPlan &plan);

// Decides every address of the plan's images (jobs blocks at once; 0 for
// one a core), tells the observer of each row and writes files, each under
// its temporary name. False, with result.end, when the writing failed or
// stopped (files then holds what was made, for DiscardOut).
bool WriteOut(const OutPlan &plan, const Dumps &dumps, int jobs, MergeObserver &observer, MergeResult &result,
              std::vector<OutFile> &files);

// Deletes the temporary files still open.
void DiscardOut(std::vector<OutFile> &files);

// Gives each written file its name, the images first and the cue sheet
// that names them last (result.written); PLACE_FAILED where one could not
// be, the rest then deleted.
void PlaceOut(std::vector<OutFile> &files, bool overwrite, MergeResult &result);

#endif
