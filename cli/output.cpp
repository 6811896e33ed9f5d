#include "output.h"

#include "codec.h"
#include "scan.h"
#include "platform.h"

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

// Names joined by separator, each wrapped in quote (empty or "\"").
std::string JoinReasons(unsigned damage, const char *separator, const char *quote)
{
    std::string out;
    for (const Reason &r : Reasons) {
        if (!(damage & r.bit))
            continue;
        if (!out.empty())
            out += separator;
        out += quote;
        out += r.name;
        out += quote;
    }
    return out;
}

} // namespace


std::string FormatReasons(unsigned damage)
{
    return JoinReasons(damage, ",", "");
}

std::string DiagnosisText(const SectorRow &row)
{
    switch (row.diagnosis) {
    case SECTOR_DIAGNOSIS_CODES: return "codes";
    case SECTOR_DIAGNOSIS_CORRECTABLE: return "correctable:" + std::to_string(row.correctedBytes);
    default: return row.ambiguous ? "data (ambiguous)" : "data";
    }
}

std::string DiagnosisJson(const SectorRow &row)
{
    const char *word = row.diagnosis == SECTOR_DIAGNOSIS_CODES         ? "codes"
                       : row.diagnosis == SECTOR_DIAGNOSIS_CORRECTABLE ? "correctable"
                                                                       : "data";
    return std::string(",\"diagnosis\":\"") + word + "\",\"corrected_bytes\":" + std::to_string(row.correctedBytes) +
           (row.ambiguous ? ",\"ambiguous\":true" : "");
}

std::string PlaceText(const IsoLocation &where)
{
    if (where.area == IsoArea::FILE)
        return where.path;
    if (IsoAreaHasPath(where.area))
        return std::string("[") + IsoAreaName(where.area) + " " + where.path + "]";
    return std::string("[") + IsoAreaName(where.area) + "]";
}

std::string PlaceJson(const IsoLocation &where)
{
    std::string out = std::string(",\"area\":\"") + IsoAreaName(where.area) + "\",\"file\":";
    out += IsoAreaHasPath(where.area) ? JsonString(where.path) : std::string("null");
    out += ",\"file_offset\":";
    out += where.area == IsoArea::FILE && where.fileOffset != ISO_NO_OFFSET ? std::to_string(where.fileOffset) : "null";
    return out;
}

std::string JsonEscape(const std::string &text)
{
    std::string out;
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char escaped[8];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A well-formed UTF-8 sequence (shortest form, no surrogates, at
        // most U+10FFFF) passes whole; any other byte stands for itself.
        const int length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        bool valid = length > 0 && i + static_cast<size_t>(length) <= n;
        for (int k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0xC0) == 0x80;
        if (valid && length >= 3) {
            const unsigned char second = static_cast<unsigned char>(text[i + 1]);
            valid = !(c == 0xE0 && second < 0xA0) && !(c == 0xED && second >= 0xA0) && !(c == 0xF0 && second < 0x90) &&
                    !(c == 0xF4 && second >= 0x90);
        }
        if (valid) {
            out.append(text, i, static_cast<size_t>(length));
            i += static_cast<size_t>(length);
        } else {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
            ++i;
        }
    }
    return out;
}

std::string SectorLine(const SectorRow &row, const std::string &outcome, const IsoLocation *where, bool json)
{
    const std::string number = std::to_string(row.address);
    if (!json) {
        std::string line = number + " " + FormatMsf(row.address) + " " + FormatReasons(row.damage) + " " +
                           DiagnosisText(row);
        if (!outcome.empty())
            line += " " + outcome;
        if (where)
            line.append(" ").append(PlaceText(*where));
        return line;
    }
    // Numbers and fixed words, but for the file's name, which is escaped.
    std::string line = "{\"address\":" + number + ",\"msf\":\"" + FormatMsf(row.address) + "\",\"reasons\":[" +
                       JoinReasons(row.damage, ",", "\"") + "]" + DiagnosisJson(row);
    if (!outcome.empty())
        line += ",\"outcome\":\"" + outcome + "\"";
    if (where)
        line += PlaceJson(*where);
    return line + "}";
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

std::vector<std::string> SummaryText(const ScanResult &result, int sectorKind, const SummaryContext &context)
{
    const uint64_t firstAddress = context.firstAddress;
    const SectorCounts &c = result.counts;
    std::vector<std::string> lines;
    std::string first = Sectors(result.examined) + " examined, " + Count(result.counts.listed) + " listed";
    if (result.counts.listed > 0)
        first += " (codes: " + Count(c.diagnosed[SECTOR_DIAGNOSIS_CODES]) +
                 ", correctable: " + Count(c.diagnosed[SECTOR_DIAGNOSIS_CORRECTABLE]) +
                 ", data: " + Count(c.diagnosed[SECTOR_DIAGNOSIS_DATA]) + ")";
    const uint64_t checked = sectorKind == SECTOR_MODE1         ? c.mode1
                             : sectorKind == SECTOR_MODE2_FORM1 ? c.form1
                                                                : c.form1 + c.mode1;
    if (result.examined > 0 && checked == 0)
        first += std::string(": no ") + KindName(sectorKind) + " sector found, nothing was checked";
    lines.push_back(first);

    if (result.examined > 0) {
        // Every kind met, the examined one first; kinds not met are left out.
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
        lines.push_back(kinds);
    }

    std::string skipped;
    if (result.skipped > 0)
        skipped = Sectors(result.skipped) + " " +
                  (firstAddress != 0 ? "before sector " + Count(firstAddress) : std::string("ahead of the tracks' examined sectors"));
    if (result.skippedDamaged > 0)
        skipped += ", " + Count(result.skippedDamaged) + " of them damaged (" + context.fromHint + " examines them)";
    if (context.afterFileSystem > 0)
        skipped += (skipped.empty() ? "" : ", ") + Sectors(context.afterFileSystem) +
                   " after the data track's file system (audio)";
    if (result.tailBytes > 0)
        skipped += (skipped.empty() ? "" : ", ") + std::string("a partial sector of ") + Count(result.tailBytes) +
                   " bytes at the end";
    if (!skipped.empty())
        lines.push_back("not examined: " + skipped);
    return lines;
}

std::string SummaryJson(const ScanResult &result, int sectorKind, bool fileSystem, uint64_t afterFileSystem)
{
    const SectorCounts &c = result.counts;
    const char *status = result.status == PASS_COMPLETED ? "completed"
                         : result.status == PASS_STOPPED ? "interrupted"
                                                         : "read error";
    return std::string("{\"summary\":{\"status\":\"") + status + "\",\"kind\":\"" +
           (sectorKind == SECTOR_MODE1 ? "mode1" : sectorKind == SECTOR_MODE2_FORM1 ? "form1" : "mixed") + "\",\"examined\":" + Count(result.examined) +
           ",\"listed\":" + Count(result.counts.listed) + ",\"codes\":" + Count(c.diagnosed[SECTOR_DIAGNOSIS_CODES]) +
           ",\"correctable\":" + Count(c.diagnosed[SECTOR_DIAGNOSIS_CORRECTABLE]) +
           ",\"data\":" + Count(c.diagnosed[SECTOR_DIAGNOSIS_DATA]) + ",\"form1\":" + Count(c.form1) +
           ",\"form2_edc_correct\":" + Count(c.form2EdcCorrect) + ",\"form2_edc_zero\":" + Count(c.form2EdcZero) +
           ",\"form2_edc_wrong\":" + Count(c.form2EdcWrong) + ",\"mode1\":" + Count(c.mode1) +
           ",\"mode2_subheader_mismatch\":" + Count(c.mode2Mixed) + ",\"no_sync\":" + Count(c.noSync) +
           ",\"other_mode\":" + Count(c.otherMode) + ",\"missing\":" + Count(c.missing) +
           ",\"not_examined\":" + Count(result.skipped) + ",\"not_examined_damaged\":" + Count(result.skippedDamaged) +
           ",\"not_examined_after_file_system\":" + Count(afterFileSystem) +
           ",\"tail_bytes\":" + Count(result.tailBytes) + ",\"file_system\":" + (fileSystem ? "true" : "false") +
           "}}";
}

std::string JsonString(const std::string &text)
{
    std::string out = "\"";
    out.append(JsonEscape(text)).append("\"");
    return out;
}

std::string WithTrackFields(const std::string &jsonLine, int track, const std::string &file)
{
    return jsonLine.substr(0, jsonLine.size() - 1) + ",\"track\":" + std::to_string(track) +
           ",\"track_file\":" + JsonString(file) + "}";
}

std::string JsonLineWithImage(const std::string &jsonLine, const std::string &image)
{
    return "{\"image\":" + JsonString(image) + "," + jsonLine.substr(1);
}

const char TEXT_OUTPUT_FAILED[] = "Error writing standard output.";

bool PrintLine(const std::string &line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    if (StdoutFlushEachLine())
        std::fflush(stdout);
    return !std::ferror(stdout);
}

bool FlushOutput()
{
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}
