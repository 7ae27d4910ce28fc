#include "services/audio/FfmpegLibrary.h"

#include <QtGlobal>
#include <dlfcn.h>
#include <mutex>
#include <thread>

namespace {

const FfmpegModule::Api* load()
{
    // Never unloaded: decoders and resamplers it made may live to the end.
    void* handle = dlopen(FfmpegModule::fileName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        qWarning("Tovrin: FFmpeg support is missing: %s", dlerror());
        return nullptr;
    }
    using Entry = const FfmpegModule::Api* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, FfmpegModule::entryPoint));
    const FfmpegModule::Api* api = entry ? entry() : nullptr;
    if (!api || api->version != FfmpegModule::version) {
        qWarning("Tovrin: FFmpeg support is missing: %s is from another version of Tovrin", FfmpegModule::fileName);
        return nullptr;
    }
    return api;
}

std::once_flag loaded;
const FfmpegModule::Api* module = nullptr;

}  // namespace

const FfmpegModule::Api* FfmpegLibrary::api()
{
    std::call_once(loaded, [] { module = load(); });
    return module;
}

void FfmpegLibrary::preload()
{
    std::thread([] { api(); }).detach();
}
