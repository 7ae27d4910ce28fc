#pragma once

#include "services/audio/AudioError.h"

#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

// The result of decoding a file: the samples (16 kHz, mono, float) or an error.
struct DecodedAudio {
    std::vector<float> samples;
    std::optional<AudioError> error;

    bool ok() const { return !error.has_value(); }
};

// Decodes audio and movie files with FFmpeg into 16 kHz mono float samples,
// the channels mixed as a plain mean. Files are untrusted: only regular local
// files are read (never FIFOs or devices), only through our own file handle,
// only container formats that hold their media inside the file itself (no
// playlists or formats that open other files or addresses), and the output
// is bounded. Uses no shared state: safe on any thread.
namespace AudioFileDecoder {

// The longest decoded audio kept: 4 hours (about 920 MB of samples).
inline constexpr std::size_t maxSamples = std::size_t(4) * 3600 * 16000;

// Longer audio fails with "Couldn't read this file." (`limit` is for tests).
DecodedAudio decode(const QString& path, std::size_t limit = maxSamples);

// The container formats that are read (FFmpeg demuxer names).
bool isAllowedFormat(const char* demuxerName);

}  // namespace AudioFileDecoder
