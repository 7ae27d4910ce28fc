/*
 * Loads the speech module once, on the first api() call, and keeps its Api table (or null when
 * loading fails) for every later call.
 */
#include "services/speech/SpeechLibrary.h"

#include "services/ModuleLoading.h"

#include <mutex>

namespace {
std::once_flag loaded;
const SpeechModule::Api* module = nullptr;
}  // namespace

const SpeechModule::Api* SpeechLibrary::api()
{
    std::call_once(loaded, [] {
        module = ModuleLoading::load<SpeechModule::Api>(SpeechModule::fileName, SpeechModule::entryPoint,
                                                        SpeechModule::version, "Tovrin: speech recognition is missing");
    });
    return module;
}
