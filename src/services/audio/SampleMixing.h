#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Conversion of decoded sample formats to float and the mix of several
// channels to mono (the plain mean of the channels). The FFmpeg decoder and
// the built-in WAV reader both use it, so a file gives the same samples
// whichever of them reads it.
namespace SampleMixing {

template <typename T>
float toFloat(T value)
{
    if constexpr (std::is_same_v<T, uint8_t>) return (float(value) - 128.0f) / 128.0f;
    else if constexpr (std::is_same_v<T, int16_t>) return float(value) / 32768.0f;
    else if constexpr (std::is_same_v<T, int32_t>) return float(double(value) / 2147483648.0);
    else if constexpr (std::is_same_v<T, int64_t>) return float(double(value) / 9223372036854775808.0);
    else return float(value);
}

// `frames` frames of `channels` interleaved samples into `out` (frames long).
template <typename T>
void mixInterleaved(const T* in, int frames, int channels, float* out)
{
    if (channels == 1) {
        for (int i = 0; i < frames; ++i) out[i] = toFloat(in[i]);
        return;
    }
    std::fill(out, out + frames, 0.0f);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) out[i] += toFloat(in[std::size_t(i) * std::size_t(channels) + std::size_t(c)]);
    const auto count = float(channels);
    for (int i = 0; i < frames; ++i) out[i] /= count;
}

// The same for one buffer per channel.
template <typename T>
void mixPlanar(const T* const* in, int frames, int channels, float* out)
{
    if (channels == 1) {
        for (int i = 0; i < frames; ++i) out[i] = toFloat(in[0][i]);
        return;
    }
    std::fill(out, out + frames, 0.0f);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i) out[i] += toFloat(in[c][i]);
    const auto count = float(channels);
    for (int i = 0; i < frames; ++i) out[i] /= count;
}

}  // namespace SampleMixing
