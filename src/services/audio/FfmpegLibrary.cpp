/*
 * Loads the FFmpeg module at most once per process; when loading fails the pointer stays null and
 * every later caller gets that null without another attempt.
 */
#include "services/audio/FfmpegLibrary.h"

#include "services/ModuleLoading.h"

#include <mutex>
#include <thread>

namespace {
std::once_flag loaded;
const FfmpegModule::Api* module = nullptr;
}  // namespace

const FfmpegModule::Api* FfmpegLibrary::api()
{
    std::call_once(loaded, [] {
        module = ModuleLoading::load<FfmpegModule::Api>(FfmpegModule::fileName, FfmpegModule::entryPoint,
                                                        FfmpegModule::version, "Tovrin: FFmpeg support is missing");
    });
    return module;
}

void FfmpegLibrary::preload()
{
    std::thread([] { api(); }).detach();
}
