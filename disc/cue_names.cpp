/*
 * Turns the bytes of a cue sheet's file name into the distinct names to try, and turns a name into
 * valid UTF-8 for display. The two public functions share no state; the second rests on a strict
 * check of one UTF-8 sequence at a time.
 */
#include "disc/cue_names.h"

#include "disc/cue_files.h"

#include <algorithm>
#include <cstdio>

std::vector<std::string> CueFileCandidates(const std::string &written)
{
    std::vector<std::string> names;
    // Keeps the order of the readings, so the first match wins; track.bin reads alike everywhere
    // and is listed once.
    for (const NameReading &reading : ReadingsOfName(written))
        if (std::find(names.begin(), names.end(), reading.name) == names.end())
            names.push_back(reading.name);
    return names;
}

namespace {

// The length of the well-formed UTF-8 sequence at text[i] (shortest form, no
// surrogates, at most U+10FFFF), or 0.
size_t Utf8SequenceAt(const std::string &text, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    const size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4                                  ? 4
                                                                                          : 0;
    // Must precede the reads below: a lead E3 as the last byte ends here.
    if (length == 0 || i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k)
        if ((byte(k) & 0xC0) != 0x80)
            return 0;
    const unsigned char second = byte(1);
    // Refuses E0 80 80 (overlong), ED A0 80 (surrogate U+D800) and F4 90 80 80 (U+110000).
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second >= 0x90))
        return 0;
    return length;
}

bool IsUtf8(const std::string &text)
{
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8SequenceAt(text, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

} // namespace

std::string ShownName(const std::string &name)
{
    if (IsUtf8(name))
        return name;
    std::string shown;
    for (size_t i = 0; i < name.size();) {
        const size_t n = Utf8SequenceAt(name, i);
        // Backslashes are doubled only in names needing escapes, to tell a written \xFF from an
        // escaped byte.
        if (n > 1 || (n == 1 && name[i] != '\\')) {
            shown.append(name, i, n);
            i += n;
            continue;
        }
        if (name[i] == '\\') {
            shown += "\\\\";
        } else {
            char escaped[8];
            // Without the cast, a negative char would print as FFFFFFE3.
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(name[i]));
            shown += escaped;
        }
        // Advances one byte only, so E3 41 gives \xE3 and then A.
        ++i;
    }
    return shown;
}
