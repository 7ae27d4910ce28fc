/*
 * Static helpers for every recognizer: the stop message, the machine's thread count, and a thread
 * count read from the environment.
 */
#include "services/speech/SpeechRecognizer.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

QString SpeechRecognizer::stoppedText()
{
    return QStringLiteral("Recognition was stopped.");
}

int SpeechRecognizer::hardwareThreads()
{
    // hardware_concurrency() returns 0 when the count is unknown, so the result is at least 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

int SpeechRecognizer::chosenThreads()
{
    if (const char* chosen = std::getenv("TOVRIN_SPEECH_THREADS")) {
        char* end = nullptr;
        const long threads = std::strtol(chosen, &end, 10);
        if (end != chosen && *end == '\0' && threads >= 1 && threads <= 256) return int(threads);
    }
    return 0;
}
