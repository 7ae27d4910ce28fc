#pragma once

#include "services/audio/AudioError.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Reads an audio or movie file as 16 kHz mono float samples, a part at a
// time, so files of any length are decoded with a small, fixed working set.
// Plain PCM WAV files are read directly; everything else goes through the
// FFmpeg module, loaded at the first such file.
// The same rules as AudioFileDecoder (which reads whole files through it):
// only regular local files, only self-contained container formats, and a
// header with an impossible sample rate is refused before anything is decoded.
// Not thread-safe; use one reader from one thread at a time.
class AudioFileReader {
public:
    AudioFileReader();
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    std::optional<AudioError> open(const QString& path);

    // Appends at least `atLeast` samples to `out` (fewer only at the end of
    // the file; a little more when a decoded frame runs past).
    std::optional<AudioError> read(std::vector<float>& out, std::size_t atLeast);

    bool atEnd() const;
    // How much of the file has been read, 0...1.
    double progress() const;

private:
    struct State;
    std::optional<AudioError> take(int rate, std::vector<float>& out);

    std::unique_ptr<State> m_state;
    int64_t m_fileSize = 0;
    std::size_t m_delivered = 0;
};
