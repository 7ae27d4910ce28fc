#pragma once

#include "services/audio/FfmpegModuleApi.h"

#include <cstddef>
#include <memory>
#include <vector>

// The speech engines take mono float samples at this rate.
inline constexpr int speechSampleRate = 16000;

// Our own resampler to 16 kHz: a windowed-sinc filter, streaming. It stands in
// whenever libswresample can't do the job, so that audio never passes on at
// the wrong rate. Any positive finite input rate is accepted.
class SimpleResampler {
public:
    explicit SimpleResampler(double inputRate);

    void push(const float* samples, std::size_t count, std::vector<float>& out);
    void finish(std::vector<float>& out);  // flushes; the total output is round(inputs × 16000 ÷ rate)

private:
    void produce(std::vector<float>& out, std::size_t limit);
    float sampleAt(double position) const;

    double m_step;     // input samples per output sample
    double m_cutoff;   // of the low-pass filter, relative to the input's Nyquist frequency
    int m_halfWidth;   // of the filter, in input samples
    std::vector<float> m_pending;  // input not yet used up, preceded by the filter's history
    double m_position;  // of the next output, in m_pending's samples
    std::size_t m_consumed = 0;   // input samples received
    std::size_t m_produced = 0;   // output samples written
    std::size_t m_dropped = 0;    // input samples (with the leading history) no longer kept
};

// Streams mono float samples at any rate to 16 kHz through libswresample (of
// the FFmpeg module, loaded at the first resampler that needs it), switching
// to SimpleResampler if libswresample fails or can't be loaded. 16 kHz passes
// straight through. A rate that is not positive and finite yields no samples
// at all.
class StreamResampler {
public:
    explicit StreamResampler(double inputRate);
    ~StreamResampler();
    StreamResampler(const StreamResampler&) = delete;
    StreamResampler& operator=(const StreamResampler&) = delete;

    void push(const float* samples, std::size_t count, std::vector<float>& out);
    void finish(std::vector<float>& out);

private:
    void switchToFallback();

    double m_rate;
    bool m_valid;
    bool m_passThrough;
    std::unique_ptr<FfmpegModule::Resampler> m_swr;
    std::unique_ptr<SimpleResampler> m_fallback;
};

namespace AudioResampling {
// The whole list at once: unchanged when empty or already at 16 kHz.
std::vector<float> toSpeechRate(std::vector<float> samples, double rate);
// Same, forced through the given resampler (for tests of the fallback).
std::vector<float> toSpeechRateWithFallback(const std::vector<float>& samples, double rate);
}
