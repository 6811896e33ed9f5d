// The words of two images compared.
#include "words/words.h"

// Puts the comparison of two images into words: the kind of one sector's difference, why a
// comparison was refused, and the totals at its end. The last two read a finished ImageDiff and
// change nothing in it.
const char *SectorDifferenceWord(SectorDifference kind)
{
    switch (kind) {
    case SectorDifference::CODES: return "codes";
    case SectorDifference::DATA: return "data";
    case SectorDifference::BOTH: return "both";
    }
    return "";
}

std::string DiffRefusalText(const ImageDiff &diff)
{
    switch (diff.refusal) {
    case DiffRefusal::NONE: break;
    // Only the second image is reported here, and with the access for shared reading, since a
    // comparison writes to neither.
    case DiffRefusal::OTHER_OPEN: return OpenFailureText(diff.open, FILE_READ_SHARED);
    case DiffRefusal::READ: return "Error reading the images at sector index " + std::to_string(diff.address);
    }
    return "";
}

std::string DiffSummaryText(const ImageDiff &diff)
{
    // Equal sectors are not enough for "the same bytes": the sizes must agree too. Otherwise the
    // text gives the counts, even "0 sectors differ", and the size follows.
    std::string text = diff.Differing() == 0 && diff.sizeA == diff.sizeB
                           ? std::string("the images hold the same bytes")
                           : Counted(diff.Differing(), "sector differs", "sectors differ") + " (codes: " +
                                 std::to_string(diff.codes) + ", data: " + std::to_string(diff.data) +
                                 ", both: " + std::to_string(diff.both) + ")";
    if (diff.sizeB != diff.sizeA)
        text += "; the second image is " +
                Counted(diff.sizeB > diff.sizeA ? diff.sizeB - diff.sizeA : diff.sizeA - diff.sizeB, "byte", "bytes") +
                (diff.sizeB > diff.sizeA ? " longer" : " shorter");
    if (diff.stopped)
        text = "interrupted: " + text;
    return text;
}
