#include "cli/output.h"

#include <dravonis/codec.h>
#include "engine/scan.h"
#include "cli/platform.h"

#include <cstdio>

namespace {

struct Reason {
    unsigned bit;
    const char *name;
};

// In the order of the sector's bytes.
const Reason Reasons[] = {
    {DAMAGE_SYNC, "sync"},   {DAMAGE_ADDRESS, "address"}, {REASON_MODE, "mode"},
    {REASON_SUBHEADER, "subheader"}, {DAMAGE_EDC, "edc"}, {DAMAGE_ECC_P, "ecc-p"},
    {DAMAGE_ECC_Q, "ecc-q"}, {DAMAGE_RESERVED, "reserved"}, {REASON_MISSING, "missing"},
};

// The names of the bits set, in the table's order.
std::vector<std::string> ReasonWords(unsigned damage)
{
    std::vector<std::string> words;
    for (const Reason &r : Reasons)
        if (damage & r.bit)
            words.push_back(r.name);
    return words;
}

// The diagnosis's one word, for text and JSON alike.
const char *DiagnosisWord(const SectorRow &row)
{
    return row.diagnosis == SECTOR_DIAGNOSIS_CODES         ? "codes"
           : row.diagnosis == SECTOR_DIAGNOSIS_CORRECTABLE ? "correctable"
                                                           : "data";
}

} // namespace

std::string FormatReasons(unsigned damage)
{
    std::string out;
    for (const std::string &word : ReasonWords(damage))
        out += (out.empty() ? "" : ",") + word;
    return out;
}

std::string DiagnosisText(const SectorRow &row)
{
    if (row.diagnosis == SECTOR_DIAGNOSIS_CORRECTABLE)
        return std::string(DiagnosisWord(row)) + ":" + std::to_string(row.correctedBytes);
    return std::string(DiagnosisWord(row)) + (row.ambiguous ? " (ambiguous)" : "");
}

std::string PlaceText(const IsoLocation &where)
{
    if (where.area == IsoArea::FILE)
        return where.path;
    if (IsoAreaHasPath(where.area))
        return std::string("[") + IsoAreaName(where.area) + " " + where.path + "]";
    return std::string("[") + IsoAreaName(where.area) + "]";
}

JsonObject PlaceJson(const IsoLocation &where)
{
    JsonObject place;
    place.Text("area", IsoAreaName(where.area));
    if (IsoAreaHasPath(where.area))
        place.Text("file", where.path);
    else
        place.Null("file");
    if (where.area == IsoArea::FILE && where.fileOffset != ISO_NO_OFFSET)
        place.Number("file_offset", where.fileOffset);
    else
        place.Null("file_offset");
    return place;
}

std::string SectorLine(const SectorRow &row, const std::string &outcome, const IsoLocation *where)
{
    std::string line = std::to_string(row.address) + " " + FormatMsf(row.address) + " " + FormatReasons(row.damage) +
                       " " + DiagnosisText(row);
    if (!outcome.empty())
        line += " " + outcome;
    if (where)
        line.append(" ").append(PlaceText(*where));
    return line;
}

JsonObject SectorJson(const SectorRow &row, const std::string &outcome, const IsoLocation *where)
{
    JsonObject o;
    o.Number("address", row.address).Text("msf", FormatMsf(row.address)).Texts("reasons", ReasonWords(row.damage));
    o.Text("diagnosis", DiagnosisWord(row)).Number("corrected_bytes", row.correctedBytes);
    if (row.ambiguous)
        o.Bool("ambiguous", true);
    if (!outcome.empty())
        o.Text("outcome", outcome);
    if (where)
        o.Fields(PlaceJson(*where));
    return o;
}

namespace {

std::string Count(uint64_t n)
{
    return std::to_string(n);
}

// "Mode 2 Form 1" for the kind a layout examines.
const char *KindName(int sectorKind)
{
    return sectorKind == SECTOR_MODE1         ? "Mode 1"
           : sectorKind == SECTOR_MODE2_FORM1 ? "Mode 2 Form 1"
                                              : "Mode 2 Form 1 or Mode 1";
}

} // namespace

namespace {

// "2978 sectors examined, 12 listed (codes: 3, correctable: 8, data: 1)".
std::string CountsLine(const ScanResult &result, int sectorKind)
{
    const SectorCounts &c = result.counts;
    std::string first = Sectors(result.examined) + " examined, " + Count(c.listed) + " listed";
    if (c.listed > 0)
        first += " (codes: " + Count(c.diagnosed[SECTOR_DIAGNOSIS_CODES]) +
                 ", correctable: " + Count(c.diagnosed[SECTOR_DIAGNOSIS_CORRECTABLE]) +
                 ", data: " + Count(c.diagnosed[SECTOR_DIAGNOSIS_DATA]) + ")";
    const uint64_t checked = sectorKind == SECTOR_MODE1         ? c.mode1
                             : sectorKind == SECTOR_MODE2_FORM1 ? c.form1
                                                                : c.form1 + c.mode1;
    if (result.examined > 0 && checked == 0)
        first += std::string(": no ") + KindName(sectorKind) + " sector found, nothing was checked";
    return first;
}

// Every kind met, the examined one first; kinds not met are left out.
std::string KindsLine(const SectorCounts &c, int sectorKind)
{
    std::string kinds = sectorKind == SECTOR_MODE1 ? Count(c.mode1) + " Mode 1" : Count(c.form1) + " Mode 2 Form 1";
    const auto add = [&](uint64_t n, const std::string &what) {
        if (n > 0)
            kinds += ", " + Count(n) + " " + what;
    };
    const uint64_t form2 = c.form2EdcCorrect + c.form2EdcZero + c.form2EdcWrong;
    if (form2 > 0)
        kinds += ", " + Count(form2) + " Form 2 (" + Count(c.form2EdcCorrect) + " with a correct EDC, " +
                 Count(c.form2EdcZero) + " with a zero EDC, " + Count(c.form2EdcWrong) + " with a wrong EDC)";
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
    if (result.skipped > 0)
        add(Sectors(result.skipped) + " " +
            (context.firstAddress != 0 ? "before sector " + Count(context.firstAddress)
                                       : std::string("ahead of the tracks' examined sectors")));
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
    if (result.examined > 0)
        lines.push_back(KindsLine(result.counts, sectorKind));
    const std::string skipped = NotExamined(result, context);
    if (!skipped.empty())
        lines.push_back("not examined: " + skipped);
    return lines;
}

JsonObject SummaryJson(const ScanResult &result, int sectorKind, bool fileSystem, uint64_t afterFileSystem)
{
    const SectorCounts &c = result.counts;
    JsonObject o;
    o.Text("status", result.status == PASS_COMPLETED ? "completed"
                     : result.status == PASS_STOPPED ? "interrupted"
                                                     : "read error");
    o.Text("kind", sectorKind == SECTOR_MODE1 ? "mode1" : sectorKind == SECTOR_MODE2_FORM1 ? "form1" : "mixed");
    o.Number("examined", result.examined).Number("listed", c.listed);
    o.Number("codes", c.diagnosed[SECTOR_DIAGNOSIS_CODES]).Number("correctable", c.diagnosed[SECTOR_DIAGNOSIS_CORRECTABLE]);
    o.Number("data", c.diagnosed[SECTOR_DIAGNOSIS_DATA]).Number("form1", c.form1);
    o.Number("form2_edc_correct", c.form2EdcCorrect).Number("form2_edc_zero", c.form2EdcZero);
    o.Number("form2_edc_wrong", c.form2EdcWrong).Number("mode1", c.mode1);
    o.Number("mode2_subheader_mismatch", c.mode2Mixed).Number("no_sync", c.noSync);
    o.Number("other_mode", c.otherMode).Number("missing", c.missing);
    o.Number("not_examined", result.skipped).Number("not_examined_damaged", result.skippedDamaged);
    o.Number("not_examined_after_file_system", afterFileSystem).Number("tail_bytes", result.tailBytes);
    return o.Bool("file_system", fileSystem);
}

const char TEXT_OUTPUT_FAILED[] = "Error writing standard output.";

bool PrintLine(const std::string &line)
{
    const bool written = WriteText(stdout, line + "\n");
    if (StdoutFlushEachLine())
        std::fflush(stdout);
    return written && !std::ferror(stdout);
}

bool FlushOutput()
{
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}
