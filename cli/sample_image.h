// A made-up raw Mode 2 image with known damage, for the tests, the demo and
// anyone who wants to see the tool work without a disc image of their own.
#ifndef DRAVONIS_CLI_SAMPLE_IMAGE_H
#define DRAVONIS_CLI_SAMPLE_IMAGE_H

#include <cstdint>
#include <string>

enum { SAMPLE_MIN_SECTORS = 200, SAMPLE_DEFAULT_SECTORS = 3000 };

struct SampleSummary {
    uint32_t listed = 0;   // damaged Form 1 sectors a scan lists
    uint32_t ignored = 0;  // damage a scan must pass over
};

// Writes a new file (never over an existing one) of `sectors` raw sectors
// from address 150, all decided by seed: runs of Mode 2 Form 1, Form 2 and
// Mode 1 sectors and Mode 2 sectors whose subheader copies differ, random
// contents, every code field correct; then two Form 1 sectors past address
// 171 with each kind of damage (sync, address, EDC, P parity, Q parity, a
// data byte), and damage that a scan ignores (a Form 1 sector before address
// 172, a Form 2, a Mode 1 and a mismatched-subheader sector).
// False, with the text to show in error, when the file cannot be created
// (an existing file is never overwritten) or written (the partial file is
// removed).
bool WriteSampleImage(const std::string &path, uint64_t seed, uint32_t sectors, SampleSummary &summary,
                      std::string &error);

#endif
