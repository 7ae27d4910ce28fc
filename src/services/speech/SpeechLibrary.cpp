#include "services/speech/SpeechLibrary.h"

#include <QtGlobal>
#include <dlfcn.h>
#include <mutex>

namespace {

const SpeechModule::Api* load()
{
    // Never unloaded: recognizers it made may live to the end.
    void* handle = dlopen(SpeechModule::fileName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        qWarning("Tovrin: speech recognition is missing: %s", dlerror());
        return nullptr;
    }
    using Entry = const SpeechModule::Api* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, SpeechModule::entryPoint));
    const SpeechModule::Api* api = entry ? entry() : nullptr;
    if (!api || api->version != SpeechModule::version) {
        qWarning("Tovrin: speech recognition is missing: %s is from another version of Tovrin", SpeechModule::fileName);
        return nullptr;
    }
    return api;
}

std::once_flag loaded;
const SpeechModule::Api* module = nullptr;

}  // namespace

const SpeechModule::Api* SpeechLibrary::api()
{
    std::call_once(loaded, [] { module = load(); });
    return module;
}
