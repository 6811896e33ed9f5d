// The lines that report the scan of a whole disc.
#ifndef DRAVONIS_CLI_DISC_PASS_H
#define DRAVONIS_CLI_DISC_PASS_H

#include "cli/command_disc.h"
#include "disc/disc_scan.h"

#include <functional>
#include <string>
#include <vector>

// A sector's output line (output.h's SectorLine) with its place in the
// track's file system (the first track's, when the track has none of its
// own), and in JSON the track's number and file last, and the image first
// when image is not empty (a scan of many images).
std::string TrackSectorLine(const Disc &disc, size_t track, const SectorRow &row, const std::string &outcome,
                            bool json, const std::string &image = "");

// The summary on standard error: a line per track when the disc has
// several, "no file system found" when it applies (NoteMissingFileSystem),
// then "N sectors examined, M listed" (after "interrupted: " when the walk
// was stopped) and, unless brief, the kinds of sector met and the
// sectors not examined (output.h's SummaryText).
void PrintScanSummary(const std::string &shown, const Disc &disc, const DiscScan &scan, bool brief = false);

// The scan's summary object for --json (output.h's SummaryJson), with the
// image first when image is not empty.
std::string ScanSummaryJson(const DiscScan &scan, const std::string &image = "");

// Says "no file system found" once when rows were listed but no track's
// file system places them.
void NoteMissingFileSystem(const std::string &shown, const Disc &disc, const DiscScan &scan);

#endif
