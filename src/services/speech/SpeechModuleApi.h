#pragma once

// What the speech module (libtovrin-speech.so, built from recognizers/) offers
// the program. whisper.cpp and ggml are loaded only when the first model is
// checked or loaded (see SpeechLibrary), on the engine's worker thread: no
// start waits for them, and a headless run loads them while it decodes.

#include "services/speech/ModelFileCheck.h"

#include <QString>
#include <memory>
#include <optional>

class SpeechRecognizer;

namespace SpeechModule {

// Changes whenever anything below changes: a module of another version is not used.
inline constexpr int version = 3;

// The entry point the module exports, returning its Api.
inline constexpr const char* entryPoint = "tovrin_speech_module";
inline constexpr const char* fileName = "libtovrin-speech.so";

struct Api {
    int version;
    // A loaded model of either family; null when it cannot be loaded.
    std::shared_ptr<SpeechRecognizer> (*loadWhisper)(const QString& path);
    std::shared_ptr<SpeechRecognizer> (*loadParakeet)(const QString& path);
    // ModelFileCheck::problem(): it needs ggml's table of tensor types.
    std::optional<QString> (*fileProblem)(const QString& path, ModelFileCheck::Family family);
};

}  // namespace SpeechModule
