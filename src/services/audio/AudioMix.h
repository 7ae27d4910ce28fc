#pragma once

#include <cstddef>
#include <vector>

// The two small computations on every buffer of audio.
namespace AudioMix {

// Appends the mean of the channels of interleaved float frames to `mono`
// (a plain mean: the channels are added in order and divided by their count).
void appendMono(const float* interleaved, std::size_t frames, int channels, std::vector<float>& mono);

// The input level of a mono buffer: 20·log10(max(rms, 0.00001)) + 50, divided
// by 40, limited to 0...1. Silence gives 0, −40 dBFS 0.25, −10 dBFS and above 1.
float inputLevel(const float* mono, std::size_t count);

}  // namespace AudioMix
