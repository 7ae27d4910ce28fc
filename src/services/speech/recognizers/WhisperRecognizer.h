#pragma once

#include "services/speech/SpeechRecognizer.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct whisper_context;
struct whisper_state;

class WhisperRecognizer final : public SpeechRecognizer {
public:
    // Loads a Whisper-family ggml file; null when it cannot be loaded.
    static std::shared_ptr<WhisperRecognizer> load(const QString& path);

    RecognizerResult transcribe(const std::vector<float>& samples, const std::optional<QString>& language,
                                const QStringList& vocabulary, int threads,
                                const std::atomic<bool>* stop = nullptr) override;

    bool multilingual() const;

    // The initial prompt for a vocabulary: a space and the terms joined with
    // ", ", encoded, keeping only ordinary (non-special) tokens, at most 200.
    std::vector<int> promptTokens(const QStringList& vocabulary) const;

    // The language handed to whisper.cpp: "en" for English-only models; for
    // multilingual ones the given code, or none (detect) when the code is
    // absent, "auto" or unknown to whisper.cpp.
    static std::optional<std::string> decodingLanguage(bool multilingual, const std::optional<QString>& language);

    static constexpr int maxPromptTokens = 200;

    // After audio of this many samples or more, the state is renewed (two
    // minutes: its spectrogram alone holds 5 MB).
    static constexpr std::size_t longAudioSamples = std::size_t(16000) * 120;

private:
    struct StateDeleter {
        void operator()(whisper_state* state) const;
    };
    using State = std::unique_ptr<whisper_state, StateDeleter>;

    WhisperRecognizer(std::shared_ptr<whisper_context> context, State state);
    bool ensureState();
    void renewStateAfter(std::size_t samples);

    std::shared_ptr<whisper_context> m_context;
    State m_state;  // after m_context: freed before it
    std::mutex m_mutex;
};
