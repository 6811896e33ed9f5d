// The merge workflow: the dumps opened and compared, OUT's files checked,
// then written (merge_write.h).
#include "disc/merge.h"

#include "disc/merge_write.h"

namespace {

// Every dump opened and laid out, then each compared with the first: the
// first refusal, as a value.
bool OpenDumps(const MergeRequest &request, Dumps &dumps, MergeResult &result)
{
    // Dumps are opened in request order, so d is also the dump's place in the request. Each pass
    // replaces result.opening, but the notes pile up, including those of a dump that is then
    // refused.
    for (size_t d = 0; d < request.dumps.size(); ++d) {
        dumps.push_back(std::make_unique<Dump>());
        result.opening = OpenDump(request.dumps[d], request.bases, *dumps.back());
        result.notes.insert(result.notes.end(), result.opening.notes.begin(), result.opening.notes.end());
        if (result.opening.refusal != DiscRefusal::NONE) {
            result.refusal = MergeRefusal::OPENING;
            result.dump = d;
            return false;
        }
        if (!dumps.back()->container.empty()) {
            result.refusal = MergeRefusal::AUDIO_FILE;
            result.dump = d;
            result.target = dumps.back()->container;
            return false;
        }
    }
    // Starts at 1 because the first dump is the reference: with three dumps, 1 and 2 are each
    // compared with 0, not with each other.
    for (size_t d = 1; d < dumps.size(); ++d) {
        result.difference = CompareDumps(*dumps.front(), *dumps[d]);
        if (result.difference.kind != DumpDifferenceKind::NONE) {
            result.refusal = MergeRefusal::DIFFERENT;
            result.dump = d;
            return false;
        }
    }
    return true;
}

// Every file OUT writes, checked before a byte is written: never a file of
// any dump, by whatever name; an existing file only with overwrite.
bool CheckOutTargets(const OutPlan &plan, const Dumps &dumps, bool overwrite, MergeResult &result)
{
    // The identities of all dumps are pooled, so a target that is a file of the third dump is
    // refused just like one of the first.
    std::vector<FileIdentity> identities;
    for (const auto &dump : dumps)
        identities.insert(identities.end(), dump->disc.identities.begin(), dump->disc.identities.end());
    for (const std::string &target : TargetsOf(plan)) {
        std::string folder, name;
        SplitFilePath(target, folder, name);
        if (!CheckTarget(folder, {name}, false, overwrite, identities, result.conflict)) {
            result.refusal = MergeRefusal::TARGET;
            result.target = target;
            return false;
        }
    }
    return true;
}

} // namespace

bool MergeResult::Clean() const
{
    // Both refusal and end are needed: end starts as COMPLETED and the counts as zero, so a
    // refused merge would otherwise look clean.
    return refusal == MergeRefusal::NONE && end == MergeEnd::COMPLETED && Count(MergeOutcome::LOST) == 0 &&
           Count(MergeOutcome::MISSING) == 0 && Count(MergeOutcome::UNVERIFIED) == 0 &&
           Count(MergeOutcome::CONFLICT) == 0;
}

MergeResult MergeDumps(const MergeRequest &request, MergeObserver &observer)
{
    MergeResult result;
    // Decided before a dump is opened.
    if (request.dumps.size() < 2 || request.dumps.size() > MERGE_MAX_DUMPS) {
        result.refusal = request.dumps.size() < 2 ? MergeRefusal::TOO_FEW_DUMPS : MergeRefusal::TOO_MANY_DUMPS;
        return result;
    }
    Dumps dumps;
    if (!OpenDumps(request, dumps, result))
        return result;
    // OUT's files are planned from the first dump, which the others have by now been found to
    // agree with.
    OutPlan plan;
    if (!PlanMergeOut(request.out, *dumps.front(), plan)) {
        result.refusal = MergeRefusal::OUT_NAME;
        return result;
    }
    if (!CheckOutTargets(plan, dumps, request.overwrite, result))
        return result;
    // One count per dump, by its index in the request; a refused merge returns with this vector
    // empty.
    result.taken.assign(dumps.size(), 0);
    std::vector<OutFile> files;
    // Names are given only after WriteOut has succeeded for the whole plan. If it fails or is
    // stopped, the files it made are discarded and result tells why.
    if (WriteOut(plan, dumps, request.jobs, observer, result, files))
        PlaceOut(files, request.overwrite, result);
    else
        DiscardOut(files);
    // One file can have a sector recovered and another lost, and so be in both sets; damaged wins,
    // and whole keeps only files without such a sector.
    for (const std::string &path : result.damaged)
        result.whole.erase(path);
    return result;
}

