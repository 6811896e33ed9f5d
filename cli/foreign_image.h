// What a file is when it is no raw image of 2352-byte sectors, told by its
// magic bytes or the pattern of its sizes: the user learns what they hold
// and the way on, not only that the tool cannot go on.
#ifndef DRAVONIS_CLI_FOREIGN_IMAGE_H
#define DRAVONIS_CLI_FOREIGN_IMAGE_H

#include "image_file.h"

#include <string>

// The refusal for an open file whose first sector is neither raw Mode 2
// nor raw Mode 1: "a 2048-byte-sector ISO image: it holds no error codes to
// check", "a CHD (compressed) image: extract it to .bin/.cue first", ...,
// or the dialog's own text when the file is none of the kinds known. Reads
// the file (a few sectors, then one a second of audio); leaves its position
// anywhere.
std::string ForeignImageText(ImageHandle file);

#endif
