/*
 * Helpers both recognizers share: cutting whisper and parakeet logging down to errors, building
 * failed and stopped results, reading a stop flag passed as callback data, and joining segment
 * texts.
 */
#include "services/speech/recognizers/RecognizerSupport.h"

#include <parakeet.h>
#include <whisper.h>

#include <cstdio>
#include <mutex>

namespace {

void logErrorsOnly(ggml_log_level level, const char* text, void*)
{
    // Other levels are dropped, and the text is printed as given, with no line break added.
    if (level == GGML_LOG_LEVEL_ERROR) std::fprintf(stderr, "Tovrin: speech: %s", text);
}

}  // namespace

void RecognizerSupport::quietenLibraries()
{
    static std::once_flag once;
    // call_once sets the log hooks a single time, however many models are loaded.
    std::call_once(once, [] {
        whisper_log_set(logErrorsOnly, nullptr);
        parakeet_log_set(logErrorsOnly, nullptr);
    });
}

RecognizerResult RecognizerSupport::transcriptionFailed()
{
    RecognizerResult result;
    result.error = QStringLiteral("The speech model couldn't transcribe this recording.");
    return result;
}

RecognizerResult RecognizerSupport::stopped()
{
    RecognizerResult result;
    result.error = SpeechRecognizer::stoppedText();
    return result;
}

bool RecognizerSupport::stopRequested(void* flag)
{
    // A relaxed load is enough because the flag guards no other data; a late read only delays the
    // stop to the next check.
    return flag && static_cast<const std::atomic<bool>*>(flag)->load(std::memory_order_relaxed);
}

bool RecognizerSupport::mayEncode(void* flag)
{
    return !stopRequested(flag);
}

QString RecognizerSupport::joinedSegments(const QStringList& segments)
{
    QStringList parts;
    for (const QString& segment : segments) {
        const QString trimmed = segment.trimmed();
        // For example, {" Hello ", "", "world"} gives "Hello world".
        if (!trimmed.isEmpty()) parts.append(trimmed);
    }
    return parts.join(QLatin1Char(' '));
}
