// An audio file's length from its header over arbitrary bytes (the file a
// cue sheet names as WAVE, AIFF or FLAC). A length is read or said to be
// unknown, never both; it is no longer than the file's bytes or FLAC's 36
// bits of samples allow; the reads ask for a few bytes of headers each, a
// bounded number of times; and the same bytes give the same answer.
#include "disc/audio_length.h"
#include "fuzz_target.h"

#include <string>

FUZZ_TARGET(FuzzAudioLength)
{
    const std::string file(reinterpret_cast<const char *>(data), size);
    size_t reads = 0;
    const ReadFileAt read = [&](uint64_t offset, size_t want) {
        ++reads;
        FUZZ_CHECK(want <= 32);
        return offset >= file.size() ? std::string() : file.substr(offset, want);
    };
    const AudioLength length = ReadAudioLength(file.size(), read);
    FUZZ_CHECK(length.unknown == AudioLengthProblem::NONE || length.sectors == 0);
    // No more sample frames than bytes, at 1 Hz or more; FLAC counts its
    // samples in 36 bits whatever the file's size.
    const uint64_t frames = file.size() > (uint64_t(1) << 36) ? file.size() : uint64_t(1) << 36;
    FUZZ_CHECK(length.sectors <= frames * 75);
    FUZZ_CHECK(reads <= 1 + 2 * 1000);  // the first bytes, then a header and a body a chunk
    const AudioLength again = ReadAudioLength(file.size(), read);
    FUZZ_CHECK(again.sectors == length.sectors && again.unknown == length.unknown);
    return 0;
}
