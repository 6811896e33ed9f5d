// The command line's own words: what each command does, the notes after
// the synopsis, and what is wrong with the words it was given.
#include "words/words.h"

#include <cstring>

namespace {

// Holds the command line's help and error wording. CommandSummary looks a command up by name in a
// constant table of Summary rows, and UsageNotes puts the program's name in front of a fixed block
// of notes. ArgumentErrorText and the option functions after it build one message each from the
// word or number that was refused, quoting the user's own words through InQuotes. No function
// prints or keeps anything; the text is handed back to the caller.
struct Summary {
    const char *command;
    const char *text;
};

// A text of more than one line carries its own line break and the six spaces that indent the next
// line. CommandSummary returns it unchanged, so a new row has to bring both itself. Rows are found
// by name, so their order does not matter to the lookup.
const Summary Summaries[] = {
    {"scan",
     "list the Form 1 (Mode 1) sectors whose sync, address, EDC or ECC are wrong, what each needs and its file,\n"
     "      image after image (--recursive: a folder's .cue files, and the .bin files none of them names)"},
    {"repair",
     "regenerate every listed sector, or only sectors N (T=N: of track T; --correct: restore correctable sectors from their parity,\n"
     "      regenerate the rest; --correct-only: leave the rest)"},
    {"restore", "put back the sectors a repair's --backup FILE saved (--force: even onto a changed image)"},
    {"files",
     "list every file and directory of the disc's file system: its first sector, size, kind and the health of its\n"
     "      sectors (exit status 1 when any is damaged)"},
    {"extract",
     "write the disc's files (or the named files and directories) under DIR, each sector's data corrected from its\n"
     "      parity where it can be (--raw: whole 2352-byte sectors; --force: replace files, never links, devices,\n"
     "      files of several names nor the image's own)"},
    {"iso",
     "write the first data track's user data as an ISO image, each sector corrected from its parity where it can\n"
     "      be (--force: overwrite OUT.iso)"},
    {"replace",
     "put FILE's bytes in place of the disc's file PATH, in its own sectors, with their codes and the size in its\n"
     "      directory records (--backup: save every sector first; --force: even a file other names share)"},
    {"merge",
     "merge dumps of one disc into OUT (.cue: its layout, .bin: one file), each sector as its own codes prove it:\n"
     "      copied, voted, combined or corrected, else lost; the dumps are only read (--force: overwrite OUT)"},
    {"verify",
     "check each track against a Logiqx datafile (.dat, .xml or a .zip of one): match, repairable (what repair\n"
     "      --correct makes match), differs or unknown, and the cue sheet; nothing is written (exit status 0: every\n"
     "      track matches)"},
    {"patch",
     "apply an IPS, PPF, BPS or xdelta patch made for IMAGE, its base checked first, and regenerate the codes of exactly the\n"
     "      sectors it changed whose codes matched before (-o: into a new file OUT; --backup: save every sector first;\n"
     "      --cue: the disc IMAGE is a file of)"},
    {"diff",
     "list the sectors in which image B differs from image A of the same disc: its codes alone, its data, or\n"
     "      both, with its file (exit status 1 when they differ)"},
    {"sample", "write a sample image with known damage (--iso: with an ISO 9660 file system, --cue: and a cue sheet)"},
};

// Each line ends with its own line break, the last one too, so UsageNotes adds none after it. The
// thread range is written out here, while JobsOptionText takes its upper limit from MAX_SCAN_JOBS;
// a change of that constant needs an edit here as well.
const char USAGE_NOTES[] =
    "IMAGE is a raw image of 2352-byte sectors (.bin) or a .cue sheet of its tracks (data and\n"
    "audio, in one file or several).\n"
    "--first-address N: the sector address (or mm:ss:ff) of the image's first track;\n"
    "T=N for track T of a cue sheet, once per track.\n"
    "--from N examines from address N (T=N: of track T; 172 by default, never below the track's\n"
    "first sector).\n"
    "--jobs N checks on N threads (1 to 64; every core by default).\n"
    "Exit status: 0 nothing listed / all done, 1 sectors listed, 2 error.\n";

// "'--x'": a word the user gave, quoted as the errors quote it.
std::string InQuotes(const std::string &word)
{
    // The word is copied as it is, and an empty word still shows, as a pair of quotes with nothing
    // between them.
    std::string quoted = "'";
    quoted += word;
    quoted += '\'';
    return quoted;
}

} // namespace

// command must not be null, since strcmp reads it at once. The match is exact and minds upper and
// lower case: "scan" finds its row, "Scan" does not. The returned pointer is to a literal and
// needs no freeing.
const char *CommandSummary(const char *command)
{
    for (const Summary &s : Summaries)
        if (std::strcmp(s.command, command) == 0)
            return s.text;
    // An unknown command gives an empty text rather than null, so the result can be used as a
    // string without a test.
    return "";
}

std::string UsageNotes(const char *program)
{
    // Starting from a std::string makes each + a string concatenation; two plain literals or
    // pointers cannot be added. For a program called "p" the first line is "  p --help |
    // --version", and the notes follow.
    return std::string("  ") + program + " --help | --version\n" + USAGE_NOTES;
}

// What e.word holds depends on the problem: a word the user typed is shown in quotes, while the
// two exclusive options and the name of a missing argument are shown bare. e.other is read for
// EXCLUSIVE_OPTIONS alone.
std::string ArgumentErrorText(const ArgumentError &e)
{
    switch (e.problem) {
    // No problem gives the empty text at the end, so a caller must look at e.problem before it
    // prints the result as an error.
    case ArgumentProblem::NONE: break;
    case ArgumentProblem::MISSING_COMMAND: return "missing command";
    case ArgumentProblem::UNKNOWN_COMMAND: return "unknown command " + InQuotes(e.word);
    case ArgumentProblem::UNKNOWN_OPTION: return "unknown option " + InQuotes(e.word);
    case ArgumentProblem::REPEATED_OPTION: return "option " + InQuotes(e.word) + " is given more than once";
    case ArgumentProblem::VALUE_NOT_TAKEN: return "option " + InQuotes(e.word) + " takes no value";
    case ArgumentProblem::VALUE_MISSING: return "option " + InQuotes(e.word) + " needs a value";
    case ArgumentProblem::EXCLUSIVE_OPTIONS: return e.word + " and " + e.other + " exclude each other";
    case ArgumentProblem::MISSING_ARGUMENT: return "missing " + e.word;
    case ArgumentProblem::UNEXPECTED_ARGUMENT: return "unexpected argument " + InQuotes(e.word);
    }
    return "";
}

std::string TrackAddressOptionText(const char *option, const std::string &value)
{
    // For the option "--from" and the value "abc" the message begins "--from needs N or TRACK=N"
    // and ends "not 'abc'". The limit is the one ApiArgumentText gives, so the two texts must
    // change together.
    return std::string(option) +
           " needs N or TRACK=N, N a sector address (decimal or mm:ss:ff) up to 449999 (99:59:74), not " +
           InQuotes(value);
}

std::string JobsOptionText(const std::string &value)
{
    // The upper limit comes from the constant, so this message follows it when it changes; the
    // lower limit of 1 is part of the wording.
    return "--jobs needs a number of threads from 1 to " + std::to_string(MAX_SCAN_JOBS) + ", not " + InQuotes(value);
}

const char TEXT_SEED_NEEDS_NUMBER[] = "--seed needs a decimal number";
const char TEXT_CUE_NEEDS_OTHER_NAME[] = "--cue needs an image name other than the cue sheet's";
const char TEXT_SAMPLE_WRITE_FAILED[] = "Error writing file (is the disk full?); nothing was left behind.";
const char TEXT_SAMPLE_INTERRUPTED[] = "interrupted; the partial file was deleted.";
const char TEXT_FOLDER_UNLISTED[] = "cannot list the folder";

std::string SampleSectorsText(uint64_t least, uint64_t most, bool iso)
{
    // The caller supplies both limits, which may differ with --iso; the ending then says which
    // case they belong to. The brackets around the choice are needed because + binds more tightly
    // than ?:.
    return "--sectors needs a number from " + std::to_string(least) + " to " + std::to_string(most) +
           (iso ? " with --iso" : "");
}

std::string SampleWrittenText(uint64_t sectors, uint64_t listed, uint64_t passedOver, bool iso)
{
    // For 1000, 12, 1 and false this gives "1000 sectors, 12 damaged sectors a scan lists, 1
    // damaged sector it passes over". The two damage counts are separate: passedOver is not part
    // of listed.
    return std::to_string(sectors) + " sectors, " + std::to_string(listed) + " damaged sectors a scan lists, " +
           Counted(passedOver, "damaged sector", "damaged sectors") + " it passes over" +
           (iso ? ", an ISO 9660 file system" : "");
}

std::string VerifyUnavailableText()
{
    return "verify is not in this build: its datafile and hash libraries (expat, libzip, libcrypto) are not built "
           "for Windows; use the Linux program";
}
