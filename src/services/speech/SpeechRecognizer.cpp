#include "services/speech/SpeechRecognizer.h"

#include "services/speech/SpeechThreads.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

QString SpeechRecognizer::stoppedText()
{
    return QStringLiteral("Recognition was stopped.");
}

int SpeechRecognizer::hardwareThreads()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

SpeechRecognizer::SpeechRecognizer(int threads) : m_threads(std::max(threads, 0))
{
    SpeechThreads::idleCores();  // the start of the interval the first recognition judges
}

int SpeechRecognizer::recognitionThreads() const
{
    return m_threads > 0 ? m_threads : SpeechThreads::forRecognition();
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
