// The disc of a command: its options parsed, opened and scanned with the
// words, the progress line and the stop requests of the command line.
#ifndef DRAVONIS_CLI_COMMAND_DISC_H
#define DRAVONIS_CLI_COMMAND_DISC_H

#include "cli/arguments.h"
#include "disc/disc.h"
#include "disc/disc_scan.h"
#include "words/words.h"

#include <functional>
#include <string>

// --first-address values: the sector address of a track's first sector
// (its INDEX 01), decimal or mm:ss:ff. "N" is for an image with a single
// examined track (key 0); "T=N" names track T of a cue sheet and may be
// repeated. False, with the usage error in error, for a value that is not
// one of those forms.
bool ParseFirstAddresses(const Arguments &args, FirstAddresses &out, std::string &error);
// The same for another option of those forms (--from).
bool ParseTrackAddresses(const Arguments &args, const char *option, FirstAddresses &out, std::string &error);

// The threads of a scan: --jobs N (1 to MAX_SCAN_JOBS), else every core.
// False, with the usage error in error, for any other value.
bool ScanJobsOption(const Arguments &args, int &jobs, std::string &error);

// OpenDisc, with each note on standard error as it arose, then the refusal
// if there is one (in usage, for an option that names no track). False
// when the disc could not be opened.
bool OpenCommandDisc(const std::string &argument, const FirstAddresses &bases, FileAccess access, Disc &disc,
                     std::string &usage, const FirstAddresses &from = {});

// ScanDisc with the progress line on a terminal and the user's stop
// requests; onRow (false to stop) gets each row with its track's index. A
// read error is said on standard error.
DiscScan ScanCommandDisc(Disc &disc, const std::function<bool(size_t track, const SectorRow &)> &onRow, int jobs);

// FinishDisc, saying on standard error why each file that failed did;
// true when none did.
bool FinishCommandDisc(Disc &disc, const std::vector<bool> &written = {});


#endif
