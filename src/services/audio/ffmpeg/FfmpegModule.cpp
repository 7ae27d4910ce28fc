#include "FfmpegModule.h"

namespace {

const FfmpegModule::Api api{FfmpegModule::version, &FfmpegModule::openDecoder, &FfmpegModule::makeResampler};

}  // namespace

// The module's one exported symbol (everything else is hidden).
extern "C" __attribute__((visibility("default"))) const FfmpegModule::Api* tovrin_ffmpeg_module()
{
    return &api;
}
