/*
 * Tells how a disc's cue sheet relates to the one a datafile lists, which it can do from hashes
 * alone because the datafile holds no sheet text. The sheet is cut into lines and rebuilt in
 * several variants, with other line ends, without REM lines or with the entry's track names, and
 * each variant is hashed and looked up. The matching variant that changes least tells which
 * differences there are. Without a known game, a match among the cue entries of every game
 * supplies one, which the caller then uses for its track verdicts.
 */
#include "disc/verify_cue.h"
#include "disc/hashes.h"

#include <cctype>

namespace {

bool IsCueName(const std::string &name)
{
    // The size test comes first, so the indexes counted back from the end stay in range. The casts
    // matter because tolower is undefined for negative char values.
    return name.size() >= 4 && std::tolower(static_cast<unsigned char>(name[name.size() - 3])) == 'c' &&
           std::tolower(static_cast<unsigned char>(name[name.size() - 2])) == 'u' &&
           std::tolower(static_cast<unsigned char>(name[name.size() - 1])) == 'e' && name[name.size() - 4] == '.';
}

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') {
            line += text[i];
            continue;
        }
        // CRLF counts as one end, while a lone CR or LF also ends a line; without the skip each
        // CRLF would add an empty line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        lines.push_back(line);
        line.clear();
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// The line's first word, in upper case.
std::string Keyword(const std::string &line)
{
    // On a blank line start is npos, so the loop does not run and the keyword is empty.
    const size_t start = line.find_first_not_of(" \t");
    std::string word;
    for (size_t i = start; i < line.size() && line[i] != ' ' && line[i] != '\t'; ++i)
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(line[i])));
    return word;
}

// A FILE line naming name, with its indent and type word kept.
std::string RenamedFileLine(const std::string &line, const std::string &name)
{
    const size_t indent = line.find_first_not_of(" \t");
    // The type word follows the last blank, so blanks inside a quoted name do no harm: FILE "a
    // b.bin" BINARY keeps BINARY.
    const size_t type = line.find_last_of(" \t");
    return line.substr(0, indent) + "FILE \"" + name + "\" " + line.substr(type + 1);
}

struct Variant {
    unsigned differences;
    std::string text;
};

// The sheet rebuilt with the changes asked: its REM lines left out, its
// FILE lines naming names (when there are as many), lines ended by end.
std::string Rebuilt(const std::vector<std::string> &lines, bool dropRem, const std::vector<std::string> *names,
                    const char *end)
{
    std::string text;
    size_t file = 0;
    for (const std::string &line : lines) {
        const std::string keyword = Keyword(line);
        if (dropRem && keyword == "REM")
            continue;
        // Names are used up in order, one for each FILE line, so the n-th FILE line gets the n-th
        // track name.
        text += names != nullptr && keyword == "FILE" && file < names->size() ? RenamedFileLine(line, (*names)[file++])
                                                                              : line;
        text += end;
    }
    return text;
}

size_t FileLines(const std::vector<std::string> &lines)
{
    size_t files = 0;
    for (const std::string &line : lines)
        files += Keyword(line) == "FILE";
    return files;
}

// Every way of undoing a difference, each with the differences it undoes
// (a change that changes nothing undoes none).
std::vector<Variant> Variants(const std::string &text, const std::vector<std::string> &names)
{
    const std::vector<std::string> lines = Lines(text);
    // Names pair with FILE lines by position, so renaming is tried only when the counts agree; an
    // unknown game gives no names and thus no renaming.
    const bool renames = !names.empty() && FileLines(lines) == names.size();
    std::vector<Variant> variants;
    for (const char *end : {"\r\n", "\n"})
        for (bool dropRem : {false, true})
            for (bool rename : {false, true}) {
                if (rename && !renames)
                    continue;
                Variant v{0, Rebuilt(lines, dropRem, rename ? &names : nullptr, end)};
                // Each change is judged alone against a plain rebuild with the same line ends. An
                // LF sheet with a REM line, rebuilt as CRLF without it, gets 1 | 2 = 3.
                v.differences |= Rebuilt(lines, false, nullptr, end) != text ? CUE_LINE_ENDS : 0u;
                v.differences |= dropRem && Rebuilt(lines, true, nullptr, end) != Rebuilt(lines, false, nullptr, end)
                                     ? CUE_REM_LINES
                                     : 0u;
                v.differences |= rename && Rebuilt(lines, false, &names, end) != Rebuilt(lines, false, nullptr, end)
                                     ? CUE_FILE_NAMES
                                     : 0u;
                variants.push_back(std::move(v));
            }
    return variants;
}

unsigned Bits(unsigned v)
{
    unsigned n = 0;
    // v & v - 1 clears the lowest set bit, so 6 goes to 4, then 0, and counts 2.
    for (; v != 0; v &= v - 1)
        ++n;
    return n;
}

std::optional<DatEntry> CueEntryOf(const Datafile &datafile, size_t game)
{
    const std::vector<DatRom> &roms = datafile.games[game].roms;
    for (size_t i = 0; i < roms.size(); ++i)
        if (IsCueName(roms[i].name))
            return DatEntry{game, i};
    return std::nullopt;
}

// A cue sheet entry of any game with these bytes.
std::optional<DatEntry> AnyCueEntry(const Datafile &datafile, const FileHashes &bytes)
{
    for (const DatEntry &e : datafile.Find(bytes))
        if (IsCueName(datafile.Rom(e).name))
            return e;
    return std::nullopt;
}

std::vector<std::string> TrackNames(const Datafile &datafile, std::optional<size_t> game)
{
    std::vector<std::string> names;
    if (game)
        for (size_t rom : TrackRomsOf(datafile.games[*game]))
            names.push_back(datafile.games[*game].roms[rom].name);
    return names;
}

} // namespace

// Keeps the datafile's order, since Decide picks a track's entry by its position in this list.
std::vector<size_t> TrackRomsOf(const DatGame &game)
{
    std::vector<size_t> tracks;
    for (size_t i = 0; i < game.roms.size(); ++i)
        if (!IsCueName(game.roms[i].name))
            tracks.push_back(i);
    return tracks;
}

CueVerdict CompareCueSheet(const std::string &text, const Datafile &datafile, std::optional<size_t> &game)
{
    CueVerdict verdict{CueOutcome::NO_ENTRY, std::nullopt, 0};
    const std::optional<DatEntry> own = game ? CueEntryOf(datafile, *game) : std::nullopt;
    // A known game without a cue entry ends here, so its sheet is not matched to another game's.
    if (game && !own)
        return verdict;
    std::optional<Variant> best;
    for (Variant &v : Variants(text, TrackNames(datafile, game))) {
        const FileHashes bytes = HashBytes(v.text);
        const std::optional<DatEntry> found = own ? (SameBytes(bytes, datafile.Rom(*own).hashes) ? own : std::nullopt)
                                                  : AnyCueEntry(datafile, bytes);
        // The strict comparison keeps the earlier variant on a tie.
        if (found && (!best || Bits(v.differences) < Bits(best->differences))) {
            best = std::move(v);
            verdict.entry = found;
        }
    }
    if (!verdict.entry && !own)
        return verdict;
    verdict.entry = verdict.entry ? verdict.entry : own;
    game = verdict.entry->game;
    // Zero differences means the matching variant is the sheet's own text, byte for byte.
    verdict.outcome = best && best->differences == 0 ? CueOutcome::MATCH : CueOutcome::DIFFERS;
    verdict.differences = best ? best->differences : 0;
    const size_t tracks = TrackRomsOf(datafile.games[*game]).size();
    // No rebuild merges or splits FILE lines, so this difference is inferred from the counts: one
    // FILE line against several track entries.
    if (!best && FileLines(Lines(text)) == 1 && tracks > 1)
        verdict.differences = CUE_LAYOUT;
    return verdict;
}
