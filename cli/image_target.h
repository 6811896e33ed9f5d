// The IMAGE argument of a command: a raw image file, or a cue sheet that
// names one.
#ifndef DRAVONIS_CLI_IMAGE_TARGET_H
#define DRAVONIS_CLI_IMAGE_TARGET_H

#include <cstdint>
#include <string>

struct ImageTarget {
    std::string path;                  // the raw image file
    uint64_t endAddress = UINT64_MAX;  // where its data track ends
};

// False, after printing why, when a cue sheet cannot be used.
bool ResolveImage(const std::string &argument, ImageTarget &target);

#endif
