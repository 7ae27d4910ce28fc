#include "services/audio/AudioPieces.h"

#include <algorithm>
#include <limits>

std::size_t AudioPieces::quietestCut(const std::vector<float>& samples, std::size_t from, std::size_t to)
{
    constexpr std::size_t window = quietWindowSamples;
    constexpr std::size_t step = 160;     // 10 ms
    to = std::min(to, samples.size());
    if (from >= to) return to;
    const std::size_t half = window / 2;
    auto energy = [&samples](std::size_t begin, std::size_t end) {
        double sum = 0;
        for (std::size_t i = begin; i < end; ++i) sum += double(samples[i]) * double(samples[i]);
        return sum;
    };
    std::size_t best = from;
    double quietest = std::numeric_limits<double>::max();
    for (std::size_t centre = from; centre <= to; centre += step) {
        const std::size_t begin = centre > half ? centre - half : 0;
        const std::size_t end = std::min(samples.size(), centre + half);
        const double value = energy(begin, end);
        if (value < quietest) {
            quietest = value;
            best = centre;
        }
    }
    return best;
}

std::optional<AudioError> AudioPieceReader::next(std::vector<float>& piece, bool& last)
{
    std::vector<float> buffer = std::move(m_carry);
    m_carry = {};
    const std::size_t longest = m_pieceSamples + m_stretchSamples;  // of a last piece
    buffer.reserve(longest + std::size_t(16000));
    // The piece's own length (with the quiet window's reach past it) first;
    // what may follow (a last piece's stretch, or the start of the next piece)
    // on its own: the piece handed on keeps little memory written beyond its cut.
    const std::size_t reach = m_pieceSamples + AudioPieces::quietWindowSamples;
    if (buffer.size() < reach && !m_reader.atEnd()) {
        if (auto error = m_reader.read(buffer, reach - buffer.size())) return error;
    }
    std::vector<float> beyond;
    if (buffer.size() <= longest && !m_reader.atEnd()) {
        if (auto error = m_reader.read(beyond, longest + 1 - buffer.size())) return error;
    }
    if (buffer.size() + beyond.size() <= longest && m_reader.atEnd()) {
        buffer.insert(buffer.end(), beyond.begin(), beyond.end());
        last = true;
        piece = std::move(buffer);
        return std::nullopt;
    }
    // Cut where it is quietest within the last few seconds of the piece, and
    // start the next piece there.
    const std::size_t from = m_pieceSamples > searchSamples ? m_pieceSamples - searchSamples : 0;
    const std::size_t cut = std::max<std::size_t>(1, AudioPieces::quietestCut(buffer, from, m_pieceSamples));
    m_carry.reserve(buffer.size() - cut + beyond.size());
    m_carry.assign(buffer.begin() + std::ptrdiff_t(cut), buffer.end());
    m_carry.insert(m_carry.end(), beyond.begin(), beyond.end());
    buffer.resize(cut);
    piece = std::move(buffer);
    last = false;
    return std::nullopt;
}
