#pragma once

#include "services/speech/SpeechRecognizer.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct parakeet_context;

class ParakeetRecognizer final : public SpeechRecognizer {
public:
    // Loads a Parakeet-family ggml file; null when it cannot be loaded.
    static std::shared_ptr<ParakeetRecognizer> load(const QString& path);

    // Parakeet takes neither a language nor a vocabulary: both are ignored.
    RecognizerResult transcribe(const std::vector<float>& samples, const std::optional<QString>& language,
                                const QStringList& vocabulary, int threads,
                                const std::atomic<bool>* stop = nullptr) override;

private:
    explicit ParakeetRecognizer(std::shared_ptr<parakeet_context> context);

    std::shared_ptr<parakeet_context> m_context;
    std::mutex m_mutex;
};
