// The audio files a cue sheet names (FILE ... WAVE, AIFF, FLAC): their
// length in sectors, read from their own headers, since their size in
// bytes says nothing of it. A pure function of the bytes read handed in.
#ifndef DRAVONIS_DISC_AUDIO_LENGTH_H
#define DRAVONIS_DISC_AUDIO_LENGTH_H

#include <cstdint>
#include <functional>
#include <string>

// Up to size bytes of the file from offset on: fewer past its end, none
// when it cannot be read.
using ReadFileAt = std::function<std::string(uint64_t offset, size_t size)>;

// Why the length of an audio file a cue sheet names cannot be read from its
// header.
enum class AudioLengthProblem { NONE, WAVE_FORMAT, AIFF_FORMAT, FLAC_NO_STREAMINFO, FLAC_NO_LENGTH, NOT_AUDIO };

struct AudioLength {
    uint64_t sectors = 0;
    // Why the length cannot be read; NONE when sectors is the length.
    AudioLengthProblem unknown = AudioLengthProblem::NONE;
};

// The playing time of a WAVE (RIFF) file from its "fmt " and "data" chunks,
// of an AIFF (or uncompressed AIFF-C) file from its COMM and SSND chunks, or
// of a FLAC file from its STREAMINFO, in sectors of 1/75 second (588 sample
// frames at 44100 Hz); a partial last sector counts whole, as burning pads
// it with silence. The format is told by the first bytes, whatever the
// cue sheet's type word says (cue sheets name FLAC files WAVE). MP3, Ogg
// and the rest have no length in a header: theirs is unknown.
AudioLength ReadAudioLength(uint64_t fileSize, const ReadFileAt &read);

#endif
