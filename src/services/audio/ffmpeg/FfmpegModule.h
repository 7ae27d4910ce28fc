#pragma once

// The parts of the FFmpeg module, put together by FfmpegModule.cpp.

#include "services/audio/FfmpegModuleApi.h"

namespace FfmpegModule {

Status openDecoder(int fd, int64_t size, const char* name, std::unique_ptr<Decoder>& decoder);
std::unique_ptr<Resampler> makeResampler(int rate);

// Sample rates a real recording can have; a header claiming another is refused
// before anything is decoded (a 1 Hz "recording" would become 16,000 samples
// for every sample in the file).
inline bool plausibleRate(int rate) { return rate >= 1000 && rate <= 1'536'000; }

}  // namespace FfmpegModule
