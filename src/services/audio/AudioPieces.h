#pragma once

#include "services/audio/AudioFileReader.h"

#include <cstddef>
#include <vector>

// Cuts a file's audio into pieces for recognition, each cut at the quietest
// moment near the piece's length (where it costs the fewest words), so long
// files are decoded and recognised with a fixed working set. A file that fits
// in one piece stays one piece, and so does a last piece that would be only a
// little longer than the others (recognition works in 30 s windows: a short
// extra piece would cost a whole window).
class AudioPieceReader {
public:
    static constexpr std::size_t defaultPieceSamples = std::size_t(16000) * 600;   // 10 minutes
    static constexpr std::size_t defaultStretchSamples = std::size_t(16000) * 30;  // a last piece may be this much longer
    static constexpr std::size_t searchSamples = std::size_t(16000) * 8;           // where a cut may go

    explicit AudioPieceReader(std::size_t pieceSamples = defaultPieceSamples,
                              std::size_t stretchSamples = defaultStretchSamples)
        : m_pieceSamples(pieceSamples), m_stretchSamples(stretchSamples)
    {
    }

    std::optional<AudioError> open(const QString& path) { return m_reader.open(path); }

    // The next piece into `piece` (at most the piece length); `last` tells
    // whether another follows.
    std::optional<AudioError> next(std::vector<float>& piece, bool& last);

    double progress() const { return m_reader.progress(); }

private:
    AudioFileReader m_reader;
    std::vector<float> m_carry;  // read beyond the last cut
    std::size_t m_pieceSamples;
    std::size_t m_stretchSamples;
};

namespace AudioPieces {
inline constexpr std::size_t quietWindowSamples = 1600;  // 100 ms

// The index in [from, to] where a 100 ms window of `samples` centred on it is
// quietest (the earliest of equals).
std::size_t quietestCut(const std::vector<float>& samples, std::size_t from, std::size_t to);
}  // namespace AudioPieces
