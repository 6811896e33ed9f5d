// The words of verify: each track's verdict against a preservation
// datafile, the cue sheet's, the summary, and why a datafile or a disc
// could not be verified.
#ifndef DRAVONIS_WORDS_VERIFY_WORDS_H
#define DRAVONIS_WORDS_VERIFY_WORDS_H

#include "disc/verify.h"

#include <cstdint>
#include <string>
#include <vector>

// "missing --dat FILE": verify was given no datafile.
std::string MissingDatafileText();
// Why the datafile could not be read: "line 4: not well-formed XML (mismatched tag)".
std::string DatafileProblemText(const Datafile &datafile);
// "match", "repairable", "differs", "unknown".
const char *VerifyOutcomeWord(VerifyOutcome outcome);
// The repair that makes a repairable track match, image as the user named
// it: "dravonis-cli repair game.cue --correct --from 1=150".
std::string VerifyRepairCommand(const TrackVerdict &track, const std::string &image);
// A track's line: `track 01 match "Game (Europe) (Track 1).bin"`, with
// what a repair does or how it differs.
std::string VerifyTrackText(const TrackVerdict &track, const Datafile &datafile, const std::string &image);
// "line ends", "REM lines", "file names", "layout": the CueDifference bits.
std::vector<std::string> CueDifferenceWords(unsigned differences);
// The cue sheet's line: `cue sheet match "Game (Europe).cue"`, or how it
// differs; "" for a bare image, or a disc of no known game.
std::string VerifyCueText(const Verification &verification, const Datafile &datafile);
// `"Game (Europe)": 2 tracks: 1 match, 1 repairable, 0 differ, 0 unknown`.
std::string VerifySummaryText(const Verification &verification, const Datafile &datafile);
// Why a disc was not verified, without its path (the file concerned is
// verification.file where one is).
std::string VerifyRefusalText(const Verification &verification);

// What a C API caller asked of verify wrongly.
enum class VerifyApiProblem {
    NO_DATAFILE,     // options without a datafile path
    NOT_VERIFIED,    // a track asked for before any verification
    NO_SUCH_TRACK,   // an index past the tracks verified (count)
    NO_TRACK_STRUCT  // no struct to fill
};
std::string VerifyApiText(VerifyApiProblem problem, uint64_t count = 0);

// A verification of many images, added up.
struct ImagesVerified {
    uint64_t given = 0, verified = 0, failed = 0;
    uint64_t match = 0, repairable = 0, differs = 0, unknown = 0;
};
// "total: 3 images, 5 tracks: 4 match, 1 repairable, 0 differ, 0 unknown, 1 image with errors".
std::string VerifyTotalText(const ImagesVerified &images);

#endif
