/*
 * Mixes interleaved float frames to mono and rates a mono buffer's loudness on a 0 to 1 scale.
 */
#include "services/audio/AudioMix.h"

#include <algorithm>
#include <cmath>

void AudioMix::appendMono(const float* interleaved, std::size_t frames, int channels, std::vector<float>& mono)
{
    const std::size_t start = mono.size();
    mono.resize(start + frames, 0.0f);
    float* out = mono.data() + start;
    // With no channels the appended frames stay at zero, and `interleaved` is not read.
    if (channels <= 0) return;
    if (channels == 1) {
        std::copy(interleaved, interleaved + frames, out);
        return;
    }
    const auto count = float(channels);
    for (std::size_t i = 0; i < frames; ++i) {
        const float* frame = interleaved + i * std::size_t(channels);
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c) sum += frame[c];
        out[i] = sum / count;
    }
}

float AudioMix::inputLevel(const float* mono, std::size_t count)
{
    double squares = 0.0;
    for (std::size_t i = 0; i < count; ++i) squares += double(mono[i]) * double(mono[i]);
    const double rms = count > 0 ? std::sqrt(squares / double(count)) : 0.0;
    // An RMS of 0.1 gives 20 × −1 + 50 = 30, and 30 / 40 = 0.75.
    const double level = (20.0 * std::log10(std::max(rms, 0.00001)) + 50.0) / 40.0;
    return float(std::clamp(level, 0.0, 1.0));
}
