#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// What one recognition gives back.
struct RecognizerResult {
    bool ok = false;
    QString text;      // trimmed of whitespace and line breaks
    QString error;     // for the user, when !ok
    QString language;  // the language the Whisper family decoded in; empty for Parakeet
};

// A loaded speech model of either family (recognizers/, in the speech module). It owns its native context; the
// engine and every running transcription hold it through a shared_ptr, so
// unloading or deleting never frees a model a transcription still uses.
// transcribe() may be called from any thread: calls on one recognizer run
// one after another.
class SpeechRecognizer {
public:
    virtual ~SpeechRecognizer() = default;
    // Recognition runs on `threads` threads (the caller chooses them when it
    // starts: SpeechThreads). `stop`, when given, may be set from any thread:
    // the recognition then ends at whisper.cpp's next check (after each step of
    // the encoder or the decoder) and fails with stoppedText().
    virtual RecognizerResult transcribe(const std::vector<float>& samples, const std::optional<QString>& language,
                                        const QStringList& vocabulary, int threads,
                                        const std::atomic<bool>* stop = nullptr) = 0;

    static QString stoppedText();

    static int hardwareThreads();
    // The number in the environment variable TOVRIN_SPEECH_THREADS (1 to
    // 256), or 0 when it holds none.
    static int chosenThreads();
};
