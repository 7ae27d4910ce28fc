/*
 * Wraps a parakeet context as a SpeechRecognizer. load() builds the context from a file and gives
 * it to a shared_ptr whose deleter is parakeet_free. transcribe() holds a mutex, so one context
 * decodes one recording at a time. It runs a greedy full pass with the caller's stop flag wired
 * into the abort and encoder-begin callbacks, then joins the segment texts.
 */
#include "services/speech/recognizers/ParakeetRecognizer.h"

#include "services/speech/recognizers/RecognizerSupport.h"

#include <parakeet.h>

#include <QFile>
#include <algorithm>

ParakeetRecognizer::ParakeetRecognizer(std::shared_ptr<parakeet_context> context)
    : m_context(std::move(context))
{
}

std::shared_ptr<ParakeetRecognizer> ParakeetRecognizer::load(const QString& path)
{
    // Called before the first context is made, so that loading doesn't fill stderr either.
    RecognizerSupport::quietenLibraries();
    parakeet_context_params params = parakeet_context_default_params();
    parakeet_context* raw = parakeet_init_from_file_with_params(QFile::encodeName(path).constData(), params);
    if (!raw) return nullptr;
    return std::shared_ptr<ParakeetRecognizer>(
        new ParakeetRecognizer(std::shared_ptr<parakeet_context>(raw, parakeet_free)));
}

RecognizerResult ParakeetRecognizer::transcribe(const std::vector<float>& samples, const std::optional<QString>&,
                                                const QStringList&, int threads, const std::atomic<bool>* stop)
{
    const std::lock_guard lock(m_mutex);
    parakeet_context* context = m_context.get();

    parakeet_full_params params = parakeet_full_default_params(PARAKEET_SAMPLING_GREEDY);
    params.n_threads = threads;
    params.no_context = true;  // a fresh decoder state for every recording
    // A stop ends the recognition after the running encoder or decoder step.
    void* const stopFlag = const_cast<std::atomic<bool>*>(stop);
    params.abort_callback = RecognizerSupport::stopRequested;
    params.abort_callback_user_data = stopFlag;
    // A lambda that captures nothing converts to the plain function pointer the params expect; it
    // refuses to start the encoder once stop is set.
    params.encoder_begin_callback = [](parakeet_context*, parakeet_state*, void* flag) {
        return RecognizerSupport::mayEncode(flag);
    };
    params.encoder_begin_callback_user_data = stopFlag;

    const int status = parakeet_full(context, params, samples.data(), int(samples.size()));
    // Checked before the status, so a stopped run reports the stop rather than a general failure,
    // even when parakeet returned 0.
    if (RecognizerSupport::stopRequested(stopFlag)) return RecognizerSupport::stopped();
    if (status != 0) return RecognizerSupport::transcriptionFailed();

    QStringList segments;
    const int count = parakeet_full_n_segments(context);
    // The segment texts live in the shared context, so they are read while the lock is still held.
    for (int i = 0; i < count; ++i) segments.append(QString::fromUtf8(parakeet_full_get_segment_text(context, i)));

    RecognizerResult result;
    result.ok = true;
    result.text = RecognizerSupport::joinedSegments(segments);
    return result;
}
