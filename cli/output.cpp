/*
 * Formats sectors, their places and scan totals as text or JSON, and writes finished lines to
 * standard output. The text and JSON forms draw on the same helpers for reason and diagnosis
 * words, so the two cannot drift apart. Building and printing are separate: only PrintLine and
 * FlushOutput touch the stream. A caller prints its lines and then flushes once, because a
 * buffered write may fail only at that point.
 */
#include "cli/output.h"

#include <dravonis/codec.h>
#include "engine/scan.h"
#include "cli/platform.h"

#include <cstdio>

namespace {

// Pairs one damage bit with the word users see; the table's order, not the bit's value, sets the
// order of output.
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
    // A bit that is not in the table is dropped silently, so a new reason needs a row there to
    // show up.
    for (const Reason &r : Reasons)
        if (damage & r.bit)
            words.push_back(r.name);
    return words;
}

// The diagnosis's one word, for text and JSON alike.
const char *DiagnosisWord(const SectorRow &row)
{
    // Any diagnosis other than the first two reads as "data".
    return row.diagnosis == SECTOR_DIAGNOSIS_CODES         ? "codes"
           : row.diagnosis == SECTOR_DIAGNOSIS_CORRECTABLE ? "correctable"
                                                           : "data";
}

} // namespace

// Joins the words with commas and no spaces, so they stay one column: the EDC and ECC P bits give
// "edc,ecc-p", and 0 gives an empty string.
std::string FormatReasons(unsigned damage)
{
    std::string out;
    for (const std::string &word : ReasonWords(damage))
        out += (out.empty() ? "" : ",") + word;
    return out;
}

std::string DiagnosisText(const SectorRow &row)
{
    // The count follows the colon, as in "correctable:3". This branch returns before the ambiguous
    // mark, so a correctable row never shows it in text, while SectorJson reports the flag for any
    // diagnosis.
    if (row.diagnosis == SECTOR_DIAGNOSIS_CORRECTABLE)
        return std::string(DiagnosisWord(row)) + ":" + std::to_string(row.correctedBytes);
    return std::string(DiagnosisWord(row)) + (row.ambiguous ? " (ambiguous)" : "");
}

std::string PlaceText(const IsoLocation &where)
{
    // A file's path stands bare; the brackets mark every other area, with its path when it has
    // one.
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
    // The offset is given only inside a file and only when it is known. Otherwise the key is still
    // written, as null, so that each place has the same three keys.
    if (where.area == IsoArea::FILE && where.fileOffset != ISO_NO_OFFSET)
        place.Number("file_offset", where.fileOffset);
    else
        place.Null("file_offset");
    return place;
}

// Joins the columns with single spaces, in a fixed order up to the diagnosis. The outcome and the
// place are optional and come last; a null where means no place is printed.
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
    // Unlike corrected_bytes, which is written even when it is 0, this key appears only when true.
    if (row.ambiguous)
        o.Bool("ambiguous", true);
    if (!outcome.empty())
        o.Text("outcome", outcome);
    // The keys of the place join the sector's own, so area, file and file_offset sit at the top
    // level.
    if (where)
        o.Fields(PlaceJson(*where));
    return o;
}

JsonObject SummaryJson(const ScanResult &result, int sectorKind, bool fileSystem, uint64_t afterFileSystem)
{
    const SectorCounts &c = result.counts;
    JsonObject o;
    o.Text("status", PassStatusName(result.status));
    // Any kind other than these two is reported as "mixed".
    o.Text("kind", sectorKind == SECTOR_MODE1 ? "mode1" : sectorKind == SECTOR_MODE2_FORM1 ? "form1" : "mixed");
    o.Number("examined", result.examined).Number("listed", c.listed);
    o.Number("codes", c.diagnosed[SECTOR_DIAGNOSIS_CODES]).Number("correctable", c.diagnosed[SECTOR_DIAGNOSIS_CORRECTABLE]);
    o.Number("data", c.diagnosed[SECTOR_DIAGNOSIS_DATA]).Number("form1", c.form1);
    o.Number("form2_edc_correct", c.form2EdcCorrect).Number("form2_edc_zero", c.form2EdcZero);
    o.Number("form2_edc_wrong", c.form2EdcWrong).Number("mode1", c.mode1);
    o.Number("mode2_subheader_mismatch", c.mode2Mixed).Number("no_sync", c.noSync);
    o.Number("other_mode", c.otherMode).Number("missing", c.missing);
    o.Number("not_examined", result.skipped).Number("not_examined_damaged", result.skippedDamaged);
    // This count is passed in by the caller, as ScanResult does not supply it here.
    o.Number("not_examined_after_file_system", afterFileSystem).Number("tail_bytes", result.tailBytes);
    return o.Bool("file_system", fileSystem);
}

bool PrintLine(const std::string &line)
{
    // Text and newline go out in one call.
    const bool written = WriteText(stdout, line + "\n");
    if (StdoutFlushEachLine())
        std::fflush(stdout);
    // The stream's error flag stays set until cleared, so a failed flush above, or an earlier
    // failed write, also makes this return false.
    return written && !std::ferror(stdout);
}

bool FlushOutput()
{
    // Tests the flag as well, since a flush with nothing left to write can succeed after an
    // earlier write was lost.
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

// The key names the word in JSON only; the text line gives the bare word between the time and the
// place.
std::string SectorWordLine(uint32_t address, const char *key, const char *word, const IsoLocation &where, bool json)
{
    if (json)
        return JsonObject()
            .Number("address", address)
            .Text("msf", FormatMsf(address))
            .Text(key, word)
            .Fields(PlaceJson(where))
            .Str();
    return std::to_string(address) + " " + FormatMsf(address) + " " + word + " " + PlaceText(where);
}
