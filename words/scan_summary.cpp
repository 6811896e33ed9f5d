// The account of a scan on standard error: the summary lines and the
// progress line.
#include "words/words.h"

#include <cstdio>

namespace {

std::string Count(uint64_t n)
{
    return std::to_string(n);
}

// "Mode 2 Form 1" for the kind a layout examines.
const char *KindName(int sectorKind)
{
    // A value other than the two named kinds means either kind is examined. CountsLine adds up its
    // checked sectors by the same three-way choice, so the two must change together.
    return sectorKind == SECTOR_MODE1         ? "Mode 1"
           : sectorKind == SECTOR_MODE2_FORM1 ? "Mode 2 Form 1"
                                              : "Mode 2 Form 1 or Mode 1";
}

// "2978 sectors examined, 12 listed (codes: 3, correctable: 8, data: 1)".
std::string CountsLine(const ScanResult &result, int sectorKind)
{
    const SectorCounts &c = result.counts;
    std::string first = Sectors(result.examined) + " examined, " + Count(c.listed) + " listed";
    if (c.listed > 0)
        first += " (codes: " + Count(c.diagnosed[SECTOR_DIAGNOSIS_CODES]) +
                 ", correctable: " + Count(c.diagnosed[SECTOR_DIAGNOSIS_CORRECTABLE]) +
                 ", data: " + Count(c.diagnosed[SECTOR_DIAGNOSIS_DATA]) + ")";
    // Counts the sectors of the examined kind, for the test below. When either kind is examined,
    // both counters are added.
    const uint64_t checked = sectorKind == SECTOR_MODE1         ? c.mode1
                             : sectorKind == SECTOR_MODE2_FORM1 ? c.form1
                                                                : c.form1 + c.mode1;
    // Zero listed sectors would read like a clean result when no sector of the kind was met, so
    // the line says so. An image with nothing examined is exempt, as its 0 already tells that.
    if (result.examined > 0 && checked == 0)
        first += std::string(": no ") + KindName(sectorKind) + " sector found, nothing was checked";
    return first;
}

// Every kind met, the examined one first; kinds not met are left out.
std::string KindsLine(const SectorCounts &c, int sectorKind)
{
    // The leading kind is printed even at 0, so the line is not empty and later parts can start
    // with a comma. When either kind is examined, Mode 2 Form 1 leads.
    std::string kinds = sectorKind == SECTOR_MODE1 ? Count(c.mode1) + " Mode 1" : Count(c.form1) + " Mode 2 Form 1";
    const auto add = [&](uint64_t n, const std::string &what) {
        if (n > 0)
            kinds += ", " + Count(n) + " " + what;
    };
    // Form 2 sectors are counted in three groups by their EDC. Once one of them is met, all three
    // groups are shown, zeros included.
    const uint64_t form2 = c.form2EdcCorrect + c.form2EdcZero + c.form2EdcWrong;
    if (form2 > 0)
        kinds += ", " + Count(form2) + " Form 2 (" + Count(c.form2EdcCorrect) + " with a correct EDC, " +
                 Count(c.form2EdcZero) + " with a zero EDC, " + Count(c.form2EdcWrong) + " with a wrong EDC)";
    // Adds whichever of the two main kinds did not lead the line, so neither is counted twice.
    if (sectorKind != SECTOR_MODE1)
        add(c.mode1, "Mode 1");
    else
        add(c.form1, "Mode 2 Form 1");
    add(c.mode2Mixed, "Mode 2 with disagreeing subheader copies");
    add(c.noSync, "without sync (audio or garbage)");
    add(c.otherMode, "of another mode");
    add(c.missing, "missing (every byte one value: unreadable when dumped)");
    return kinds;
}

// What was not examined, and why; empty when everything was.
std::string NotExamined(const ScanResult &result, const SummaryContext &context)
{
    std::string skipped;
    const auto add = [&](const std::string &what) { skipped += (skipped.empty() ? "" : ", ") + what; };
    // A first address of 0 means there is no single address to name, so the text speaks of the
    // tracks instead.
    if (result.skipped > 0)
        add(Sectors(result.skipped) + " " +
            (context.firstAddress != 0 ? "before sector " + Count(context.firstAddress)
                                       : std::string("ahead of the tracks' examined sectors")));
    // "of them" points back at the skipped sectors, so this part must follow theirs: "150 sectors
    // before sector 300, 4 of them damaged (--from 150 examines them)".
    if (result.skippedDamaged > 0)
        add(Count(result.skippedDamaged) + " of them damaged (" + context.fromHint + " examines them)");
    if (context.afterFileSystem > 0)
        add(Sectors(context.afterFileSystem) + " after the data track's file system (audio)");
    if (result.tailBytes > 0)
        add("a partial sector of " + Count(result.tailBytes) + " bytes at the end");
    return skipped;
}

} // namespace

std::vector<std::string> SummaryText(const ScanResult &result, int sectorKind, const SummaryContext &context)
{
    std::vector<std::string> lines{CountsLine(result, sectorKind)};
    // With nothing examined there are no kinds to tell, and the line would just say 0.
    if (result.examined > 0)
        lines.push_back(KindsLine(result.counts, sectorKind));
    const std::string skipped = NotExamined(result, context);
    if (!skipped.empty())
        lines.push_back("not examined: " + skipped);
    return lines;
}

// Every status other than completed and stopped reads as "read error", a failed open included.
const char *PassStatusName(PassStatus status)
{
    return status == PASS_COMPLETED ? "completed" : status == PASS_STOPPED ? "interrupted" : "read error";
}

std::string ProgressText(uint64_t done, uint64_t total)
{
    // A total of 0 counts as done, which also avoids dividing by zero. The division rounds down,
    // so 999 of 1000 shows 99% and 100% waits for the last sector.
    const unsigned percent = total == 0 ? 100 : static_cast<unsigned>(done * 100 / total);
    // Large enough for two 20-digit numbers, a 10-digit percentage and the fixed words, 76
    // characters in all, plus the end mark.
    char text[96];
    std::snprintf(text, sizeof text, "scanning: %llu of %llu sectors (%u%%)", static_cast<unsigned long long>(done),
                  static_cast<unsigned long long>(total), percent);
    return text;
}

const char TEXT_OUTPUT_FAILED[] = "Error writing standard output.";
