#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct whisper_context;
struct parakeet_context;

// What one recognition gives back.
struct RecognizerResult {
    bool ok = false;
    QString text;      // trimmed of whitespace and line breaks
    QString error;     // for the user, when !ok
    QString language;  // the language the Whisper family decoded in; empty for Parakeet
};

// A loaded speech model of either family. It owns its native context; the
// engine and every running transcription hold it through a shared_ptr, so
// unloading or deleting never frees a model a transcription still uses.
// transcribe() may be called from any thread: calls on one recognizer run
// one after another.
class SpeechRecognizer {
public:
    virtual ~SpeechRecognizer() = default;
    virtual RecognizerResult transcribe(const std::vector<float>& samples, const std::optional<QString>& language,
                                        const QStringList& vocabulary) = 0;

    static int hardwareThreads();
    // How many threads recognition uses unless told otherwise: whisper.cpp's
    // own default, at most four. More threads than that gain little on the
    // encoder's matrix work, and every thread beyond the cores that are free
    // stalls the others at each step, since they all wait for the slowest.
    static int defaultThreads();

protected:
    explicit SpeechRecognizer(int threads) : m_threads(threads > 0 ? threads : defaultThreads()) {}
    const int m_threads;  // for recognition
};

class WhisperRecognizer final : public SpeechRecognizer {
public:
    // Loads a Whisper-family ggml file; null when it cannot be loaded.
    // Recognition uses `threads` threads (0: defaultThreads()).
    static std::shared_ptr<WhisperRecognizer> load(const QString& path, int threads = 0);

    RecognizerResult transcribe(const std::vector<float>& samples, const std::optional<QString>& language,
                                const QStringList& vocabulary) override;

    bool multilingual() const;

    // The initial prompt for a vocabulary: a space and the terms joined with
    // ", ", encoded, keeping only ordinary (non-special) tokens, at most 200.
    std::vector<int> promptTokens(const QStringList& vocabulary) const;

    // The language handed to whisper.cpp: "en" for English-only models; for
    // multilingual ones the given code, or none (detect) when the code is
    // absent, "auto" or unknown to whisper.cpp.
    static std::optional<std::string> decodingLanguage(bool multilingual, const std::optional<QString>& language);

    static constexpr int maxPromptTokens = 200;

private:
    WhisperRecognizer(std::shared_ptr<whisper_context> context, int threads);

    std::shared_ptr<whisper_context> m_context;
    std::mutex m_mutex;
};

class ParakeetRecognizer final : public SpeechRecognizer {
public:
    // Loads a Parakeet-family ggml file; null when it cannot be loaded.
    static std::shared_ptr<ParakeetRecognizer> load(const QString& path, int threads = 0);

    // Parakeet takes neither a language nor a vocabulary: both are ignored.
    RecognizerResult transcribe(const std::vector<float>& samples, const std::optional<QString>& language,
                                const QStringList& vocabulary) override;

private:
    ParakeetRecognizer(std::shared_ptr<parakeet_context> context, int threads);

    std::shared_ptr<parakeet_context> m_context;
    std::mutex m_mutex;
};
