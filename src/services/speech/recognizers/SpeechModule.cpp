// The speech module's entry point: everything that needs whisper.cpp, ggml
// and parakeet, behind SpeechModule::Api.
#include "services/speech/SpeechModuleApi.h"
#include "services/speech/recognizers/ParakeetRecognizer.h"
#include "services/speech/recognizers/WhisperRecognizer.h"

namespace {

std::shared_ptr<SpeechRecognizer> loadWhisper(const QString& path)
{
    return WhisperRecognizer::load(path);
}

std::shared_ptr<SpeechRecognizer> loadParakeet(const QString& path)
{
    return ParakeetRecognizer::load(path);
}

const SpeechModule::Api moduleApi{SpeechModule::version, loadWhisper, loadParakeet, ModelFileCheck::problem};

}  // namespace

extern "C" __attribute__((visibility("default"))) const SpeechModule::Api* tovrin_speech_module()
{
    return &moduleApi;
}
