#include "services/speech/recognizers/WhisperRecognizer.h"

#include "services/speech/recognizers/RecognizerSupport.h"

#include <whisper.h>

#include <QFile>
#include <algorithm>
#include <malloc.h>

namespace {

// Hands memory back to the system before a fresh state is made. glibc raises
// the size from which a block gets its own mapping each time it frees such a
// block (up to 32 MB): a state made later would then take its mostly unused
// buffers from the heap, on memory already touched, and count them in full.
// The size is kept at glibc's starting value, and what the heaps hold free in
// whole pages is returned.
void returnFreedMemory()
{
#ifdef __GLIBC__
    static const bool fixed = mallopt(M_MMAP_THRESHOLD, 128 * 1024) != 0;
    (void)fixed;
    malloc_trim(0);
#endif
}

}  // namespace

void WhisperRecognizer::StateDeleter::operator()(whisper_state* state) const { whisper_free_state(state); }

WhisperRecognizer::WhisperRecognizer(std::shared_ptr<whisper_context> context, State state)
    : m_context(std::move(context)), m_state(std::move(state))
{
}

std::shared_ptr<WhisperRecognizer> WhisperRecognizer::load(const QString& path)
{
    RecognizerSupport::quietenLibraries();
    whisper_context_params params = whisper_context_default_params();
    whisper_context* raw = whisper_init_from_file_with_params_no_state(QFile::encodeName(path).constData(), params);
    if (!raw) return nullptr;
    std::shared_ptr<whisper_context> context(raw, whisper_free);
    State state(whisper_init_state(raw));
    if (!state) return nullptr;
    return std::shared_ptr<WhisperRecognizer>(new WhisperRecognizer(std::move(context), std::move(state)));
}

bool WhisperRecognizer::ensureState()
{
    if (!m_state) m_state.reset(whisper_init_state(m_context.get()));
    return m_state != nullptr;
}

// A recognition leaves its spectrogram (20 MB for ten minutes of audio) and its
// working memory in the state. After long audio the state is given back and a
// fresh one made, with the freed memory returned to the system first, so each
// piece of a long file starts from the memory the first one had (the fresh
// state's buffers would otherwise land on memory already touched, and count in
// full). Short audio, a dictation's, keeps its state: making one takes a while.
void WhisperRecognizer::renewStateAfter(std::size_t samples)
{
    if (samples < longAudioSamples) return;
    m_state.reset();
    returnFreedMemory();
    ensureState();
}

bool WhisperRecognizer::multilingual() const
{
    return whisper_is_multilingual(m_context.get()) != 0;
}

std::optional<std::string> WhisperRecognizer::decodingLanguage(bool multilingual, const std::optional<QString>& language)
{
    if (!multilingual) return std::string("en");
    if (!language) return std::nullopt;
    const std::string code = language->trimmed().toLower().toStdString();
    if (code.empty() || code == "auto") return std::nullopt;
    // whisper_lang_id() would log every unknown code as an error: look it up quietly.
    for (int id = 0; id <= whisper_lang_max_id(); ++id) {
        if (code == whisper_lang_str(id)) return code;
    }
    return std::nullopt;
}

std::vector<int> WhisperRecognizer::promptTokens(const QStringList& vocabulary) const
{
    if (vocabulary.isEmpty()) return {};
    const QByteArray text = (QStringLiteral(" ") + vocabulary.join(QStringLiteral(", "))).toUtf8();
    whisper_context* context = m_context.get();
    std::vector<whisper_token> tokens(text.size() + 16);
    int count = whisper_tokenize(context, text.constData(), tokens.data(), int(tokens.size()));
    if (count < 0) {
        tokens.resize(-count);
        count = whisper_tokenize(context, text.constData(), tokens.data(), int(tokens.size()));
    }
    tokens.resize(std::max(count, 0));

    const whisper_token firstSpecial = whisper_token_eot(context);
    std::vector<int> kept;
    for (whisper_token token : tokens) {
        if (token >= firstSpecial) continue;
        kept.push_back(token);
        if (int(kept.size()) == maxPromptTokens) break;
    }
    return kept;
}

RecognizerResult WhisperRecognizer::transcribe(const std::vector<float>& samples, const std::optional<QString>& language,
                                               const QStringList& vocabulary, int threads,
                                               const std::atomic<bool>* stop)
{
    const std::lock_guard lock(m_mutex);
    whisper_context* context = m_context.get();

    const std::optional<std::string> code = decodingLanguage(multilingual(), language);
    const std::vector<int> prompt = promptTokens(vocabulary);
    const std::vector<whisper_token> promptTokens(prompt.begin(), prompt.end());

    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    params.n_threads = threads;
    params.translate = false;
    params.language = code ? code->c_str() : nullptr;
    params.detect_language = false;  // true would only detect, never transcribe
    params.no_timestamps = true;
    params.token_timestamps = false;
    params.suppress_blank = false;
    params.print_progress = false;
    params.print_realtime = false;
    params.print_special = false;
    params.print_timestamps = false;
    params.temperature = 0.0f;
    params.temperature_inc = 0.2f;
    params.entropy_thold = 2.4f;
    params.logprob_thold = -1.0f;
    params.no_speech_thold = 0.6f;
    params.greedy.best_of = 5;
    params.prompt_tokens = promptTokens.empty() ? nullptr : promptTokens.data();
    params.prompt_n_tokens = int(promptTokens.size());
    // A stop ends the recognition after the running encoder or decoder step,
    // and no further 30 s window is begun.
    void* const stopFlag = const_cast<std::atomic<bool>*>(stop);
    params.abort_callback = RecognizerSupport::stopRequested;
    params.abort_callback_user_data = stopFlag;
    params.encoder_begin_callback = [](whisper_context*, whisper_state*, void* flag) {
        return RecognizerSupport::mayEncode(flag);
    };
    params.encoder_begin_callback_user_data = stopFlag;

    if (!ensureState()) return RecognizerSupport::transcriptionFailed();
    whisper_state* state = m_state.get();
    const int status = whisper_full_with_state(context, state, params, samples.data(), int(samples.size()));
    if (RecognizerSupport::stopRequested(stopFlag)) {
        m_state.reset();  // what it held goes now; a next recognition makes a fresh one
        return RecognizerSupport::stopped();
    }
    if (status != 0) {
        renewStateAfter(samples.size());
        return RecognizerSupport::transcriptionFailed();
    }

    QStringList segments;
    const int count = whisper_full_n_segments_from_state(state);
    for (int i = 0; i < count; ++i) segments.append(QString::fromUtf8(whisper_full_get_segment_text_from_state(state, i)));

    RecognizerResult result;
    result.ok = true;
    result.text = RecognizerSupport::joinedSegments(segments);
    const int languageId = whisper_full_lang_id_from_state(state);
    if (multilingual() && languageId >= 0) result.language = QString::fromUtf8(whisper_lang_str(languageId));
    else if (!multilingual()) result.language = QStringLiteral("en");
    renewStateAfter(samples.size());
    return result;
}
