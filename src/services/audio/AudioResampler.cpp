/*
 * Converts mono float audio to 16 kHz. SimpleResampler is a streaming windowed-sinc interpolator:
 * push() appends input to a pending buffer, produce() emits each output whose filter window is
 * fully present and trims history no longer needed, and finish() pads with zeros until the rounded
 * output count is reached. StreamResampler picks pass-through, libswresample from the FFmpeg
 * module, or SimpleResampler, and moves to SimpleResampler mid-stream when libswresample takes
 * fewer samples than offered. The AudioResampling functions run a whole vector through one
 * resampler.
 */
#include "services/audio/AudioResampler.h"

#include <QDebug>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "services/audio/FfmpegLibrary.h"

namespace {

constexpr int zeroCrossings = 12;       // of the sinc on each side
constexpr int tableResolution = 512;    // kernel points per zero crossing

// Blackman-windowed sinc, tabulated over [0, zeroCrossings] in units of its zero crossings.
const std::vector<float>& kernelTable()
{
    static const std::vector<float> table = [] {
        // 12 × 512 + 1 points plus one spare zero, so interpolating between index and index + 1
        // never reads past the end.
        std::vector<float> t(zeroCrossings * tableResolution + 2, 0.0f);
        for (int i = 0; i <= zeroCrossings * tableResolution; ++i) {
            const double x = double(i) / tableResolution;
            const double sinc = i == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
            const double w = x / zeroCrossings;  // 0 .. 1 from the centre to the edge
            // The window is 0.42 + 0.5 + 0.08 = 1 at the centre and 0.42 − 0.5 + 0.08 = 0 at the
            // twelfth zero crossing.
            const double window = 0.42 + 0.5 * std::cos(std::numbers::pi * w) + 0.08 * std::cos(2 * std::numbers::pi * w);
            t[std::size_t(i)] = float(sinc * window);
        }
        return t;
    }();
    return table;
}

bool usableRate(double rate)
{
    // Rejects NaN, infinities, zero, negatives and anything below 1 Hz or above 10 MHz.
    return std::isfinite(rate) && rate >= 1.0 && rate <= 10'000'000.0;
}

}  // namespace

// ---------------------------------------------------------------- SimpleResampler

SimpleResampler::SimpleResampler(double inputRate)
    : m_step(inputRate / speechSampleRate),
      m_cutoff(0.95 * std::min(1.0, 1.0 / m_step)),
      m_halfWidth(int(std::ceil(zeroCrossings / m_cutoff))),
      m_pending(std::size_t(m_halfWidth), 0.0f),
      m_position(m_halfWidth)
{
}

// At 48 kHz the step is 3, the cutoff 0.95 ÷ 3 ≈ 0.317 and the half width ceil(12 ÷ 0.317) = 38;
// the pending buffer starts with 38 zeros and the position at 38, so the first output is centred
// on the first real input.
float SimpleResampler::sampleAt(double position) const
{
    const auto& table = kernelTable();
    const long first = long(std::ceil(position - m_halfWidth));
    const long last = long(std::floor(position + m_halfWidth));
    double sum = 0;
    double weights = 0;
    for (long i = std::max(first, 0L); i <= last && i < long(m_pending.size()); ++i) {
        // At 48 kHz, an input 3 samples away lands at 3 × 0.317 × 512 ≈ 486.4 table units: index
        // 486, fraction 0.4.
        const double x = std::abs(double(i) - position) * m_cutoff * tableResolution;  // table units
        const std::size_t index = std::size_t(x);
        if (index >= table.size() - 1) continue;
        const double fraction = x - double(index);
        const double weight = table[index] + (table[index + 1] - table[index]) * fraction;
        sum += weight * m_pending[std::size_t(i)];
        weights += weight;
    }
    // Dividing by the weight sum keeps a constant signal constant, even where the window is cut
    // short at the buffer's start.
    return weights > 0 ? float(sum / weights) : 0.0f;
}

void SimpleResampler::produce(std::vector<float>& out, std::size_t limit)
{
    // An output needs the input up to its position plus the filter's half width.
    while (m_produced < limit && m_position + m_halfWidth < double(m_pending.size())) {
        out.push_back(sampleAt(m_position));
        ++m_produced;
        // Recomputed from the counts rather than accumulated, so rounding error does not grow over
        // long streams.
        m_position = double(m_halfWidth) + double(m_produced) * m_step - double(m_dropped);
    }
    // Keep only the history the next output still needs.
    const long keepFrom = long(std::floor(m_position - m_halfWidth)) - 1;
    if (keepFrom > 0) {
        m_pending.erase(m_pending.begin(), m_pending.begin() + keepFrom);
        m_dropped += std::size_t(keepFrom);
        m_position -= double(keepFrom);
    }
}

void SimpleResampler::push(const float* samples, std::size_t count, std::vector<float>& out)
{
    m_pending.insert(m_pending.end(), samples, samples + count);
    m_consumed += count;
    produce(out, SIZE_MAX);
}

void SimpleResampler::finish(std::vector<float>& out)
{
    // For example 1000 inputs at 44.1 kHz give round(1000 ÷ 2.75625) = round(362.8) = 363 outputs.
    const auto total = std::size_t(std::llround(double(m_consumed) / m_step));
    // Zero padding completes the windows of the last outputs; more is added whenever a round
    // produces nothing.
    m_pending.insert(m_pending.end(), std::size_t(m_halfWidth) + 2, 0.0f);
    while (m_produced < total) {
        const std::size_t before = m_produced;
        produce(out, total);
        if (m_produced == before) m_pending.insert(m_pending.end(), std::size_t(m_halfWidth) + 2, 0.0f);
    }
}

// ---------------------------------------------------------------- StreamResampler

StreamResampler::StreamResampler(double inputRate)
    : m_rate(inputRate), m_valid(usableRate(inputRate)), m_passThrough(inputRate == speechSampleRate)
{
    if (!m_valid || m_passThrough) return;
    // The module's resampler takes an int rate, so only whole rates up to 1 MHz try libswresample;
    // the rest, and a missing module, go to the fallback.
    const bool integral = std::floor(inputRate) == inputRate && inputRate <= 1'000'000;
    const FfmpegModule::Api* ffmpeg = integral ? FfmpegLibrary::api() : nullptr;
    if (ffmpeg) m_swr = ffmpeg->resampler(int(inputRate));
    if (!m_swr) switchToFallback();
}

StreamResampler::~StreamResampler() = default;

void StreamResampler::switchToFallback()
{
    qWarning("Tovrin: libswresample failed, resampling with the built-in filter");
    m_swr.reset();
    m_fallback = std::make_unique<SimpleResampler>(m_rate);
}

void StreamResampler::push(const float* samples, std::size_t count, std::vector<float>& out)
{
    if (!m_valid || count == 0) return;
    if (m_passThrough) {
        out.insert(out.end(), samples, samples + count);
        return;
    }
    if (m_swr) {
        // Samples libswresample did not take go on to the fallback; what it already wrote stays in
        // out.
        const std::size_t taken = m_swr->push(samples, count, out);
        if (taken == count) return;
        switchToFallback();
        samples += taken;
        count -= taken;
    }
    m_fallback->push(samples, count, out);
}

void StreamResampler::finish(std::vector<float>& out)
{
    if (!m_valid || m_passThrough) return;
    if (m_swr) m_swr->finish(out);
    else m_fallback->finish(out);
}

// ---------------------------------------------------------------- whole lists

std::vector<float> AudioResampling::toSpeechRate(std::vector<float> samples, double rate)
{
    if (samples.empty() || rate == speechSampleRate) return samples;
    std::vector<float> out;
    // Only a size estimate; with an unusable rate the resampler below writes nothing and the
    // result is empty.
    if (usableRate(rate)) out.reserve(std::size_t(double(samples.size()) * speechSampleRate / rate) + 64);
    StreamResampler resampler(rate);
    resampler.push(samples.data(), samples.size(), out);
    resampler.finish(out);
    return out;
}

std::vector<float> AudioResampling::toSpeechRateWithFallback(const std::vector<float>& samples, double rate)
{
    if (samples.empty() || rate == speechSampleRate) return samples;
    // An unusable rate gives no samples, as StreamResampler does.
    if (!usableRate(rate)) return {};
    std::vector<float> out;
    SimpleResampler resampler(rate);
    resampler.push(samples.data(), samples.size(), out);
    resampler.finish(out);
    return out;
}
