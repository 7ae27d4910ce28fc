/*
 * Records the sound server's default input and turns it into 16 kHz mono samples. open() takes the
 * server lock, drops the last recording, asks the server for the default source's name and format,
 * then connects a float record stream in that format and waits until it is ready or has failed.
 * After that the server's event thread calls readAvailable() for each delivery. It joins bytes
 * into whole frames, and append() mixes them to mono, stamps the first arrival, feeds the level
 * meter and pushes them through the resampler into m_samples. close() takes the lock again,
 * collects what is left, flushes the resampler and hands the samples over.
 */
#include "services/audio/AudioCapture.h"

#include "services/audio/AudioMix.h"
#include "services/audio/AudioResampler.h"
#include "services/audio/SoundServer.h"

#include <QString>
#include <cstring>
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/operation.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>
#include <utility>

namespace {

// How long askDefaultSource() waits for the server to answer before it reports no microphone.
constexpr auto answerTimeout = std::chrono::milliseconds(500);
// A source that was suspended (or a wireless headset) may take a while to wake up.
constexpr auto streamTimeout = std::chrono::milliseconds(2000);

// The unique_ptr deleter for a pending request to the server, so the request is released on every
// return path.
struct OperationDeleter {
    void operator()(pa_operation* operation) const
    {
        pa_operation_cancel(operation);  // no callback after we stopped waiting
        pa_operation_unref(operation);
    }
};

// The default input as the server describes it.
struct DefaultSource {
    SoundServer* server = nullptr;
    // Set by the final callback whether or not a source was reported; `found` is set only when an
    // info record arrived.
    bool answered = false;
    bool found = false;
    QString name;
    pa_sample_spec spec{};
};

std::optional<DefaultSource> askDefaultSource(SoundServer& server, pa_context* context)
{
    // `source` is declared before `operation`, so the operation is cancelled before the stack
    // object its callback writes to goes away.
    DefaultSource source;
    source.server = &server;
    const std::unique_ptr<pa_operation, OperationDeleter> operation(pa_context_get_source_info_by_name(
        context, "@DEFAULT_SOURCE@",
        [](pa_context*, const pa_source_info* info, int last, void* data) {
            auto* source = static_cast<DefaultSource*>(data);
            // libpulse calls back with last == 0 for each record, then once with last > 0 at the
            // end or last < 0 on error; either of the last two ends the wait.
            if (last == 0 && info) {
                source->found = true;
                source->name = QString::fromUtf8(info->name);
                source->spec = info->sample_spec;
                return;
            }
            source->answered = true;
            source->server->wake();
        },
        &source));
    // No microphone when the request couldn't be made, when the answer took longer than
    // answerTimeout, or when the server answered without a source.
    if (!operation || !server.waitUntil(answerTimeout, [&] { return source.answered; }) || !source.found)
        return std::nullopt;
    return source;
}

// Wraps a libpulse error code under the "PulseAudio" domain with a fixed text for the user.
AudioError microphoneFailed(int code)
{
    return AudioError{QStringLiteral("PulseAudio"), code, QStringLiteral("The microphone couldn't be started.")};
}

}  // namespace

// Clears both callbacks before disconnecting, so that neither the capture nor the server is
// reached through this stream once it is released.
void AudioCapture::StreamDeleter::operator()(pa_stream* stream) const
{
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

AudioCapture::AudioCapture(LevelSink levelSink)
    : m_levelSink(std::move(levelSink)), m_server(std::make_unique<SoundServer>())
{
}

AudioCapture::~AudioCapture()
{
    // The lock is held so that the stream is torn down under the same lock the event thread's
    // deliveries run with.
    SoundServer::Lock lock(*m_server);
    m_stream.reset();
}

std::optional<AudioError> AudioCapture::open(std::chrono::steady_clock::time_point requestedAt, double* rate)
{
    SoundServer::Lock lock(*m_server);
    m_stream.reset();
    m_resampler.reset();
    m_samples.clear();  // the previous recording is dropped only now
    m_levelWindow.clear();
    m_partialFrame.clear();
    // Kept as raw steady_clock counts in atomics so that firstSampleAt() and firstSampleDelayUs()
    // can read them from any thread; -1 means no samples yet.
    m_requestedAt = requestedAt.time_since_epoch().count();
    m_firstSampleAt = -1;

    pa_context* context = m_server->context();
    if (!context) return AudioError::noMicrophone();
    const std::optional<DefaultSource> source = askDefaultSource(*m_server, context);
    // A zero rate or channel count is refused here, and connectStream() refuses any other spec
    // that libpulse finds invalid, both as no microphone.
    if (!source || source->spec.rate == 0 || source->spec.channels == 0) return AudioError::noMicrophone();

    m_samples.reserve(std::size_t(speechSampleRate) * 60);  // a minute before the first reallocation
    if (auto error = connectStream(source->name, int(source->spec.rate), int(source->spec.channels))) return error;
    *rate = m_rate;
    return std::nullopt;
}

std::optional<AudioError> AudioCapture::connectStream(const QString& source, int rate, int channels)
{
    pa_context* context = m_server->context();
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, uint32_t(rate), uint8_t(channels)};
    if (!pa_sample_spec_valid(&spec)) return AudioError::noMicrophone();
    // Replacing the stream releases any earlier one through StreamDeleter first.
    m_stream.reset(pa_stream_new(context, "Dictation", &spec, nullptr));
    if (!m_stream) return microphoneFailed(pa_context_errno(context));
    m_rate = rate;
    m_channels = channels;

    pa_stream* stream = m_stream.get();
    pa_stream_set_state_callback(
        stream, [](pa_stream*, void* server) { static_cast<SoundServer*>(server)->wake(); }, m_server.get());
    pa_stream_set_read_callback(
        stream, [](pa_stream*, size_t, void* capture) { static_cast<AudioCapture*>(capture)->readAvailable(); }, this);

    // Small fragments: the server hands the audio over every few milliseconds
    // instead of gathering its default of two seconds.
    pa_buffer_attr attributes;
    // uint32_t(-1) leaves a field to the server's default; a record stream is shaped mainly by
    // fragsize.
    attributes.maxlength = uint32_t(-1);
    attributes.tlength = uint32_t(-1);
    attributes.prebuf = uint32_t(-1);
    attributes.minreq = uint32_t(-1);
    // For example, 10 ms of 48 kHz stereo float is 480 frames of 8 bytes, so 3,840 bytes.
    attributes.fragsize = uint32_t(pa_usec_to_bytes(pa_usec_t(fragmentMs) * PA_USEC_PER_MSEC, &spec));
    const QByteArray device = source.toUtf8();
    // PA_STREAM_ADJUST_LATENCY asks the server to set the source's latency from fragsize, so that
    // the small fragments are actually delivered.
    if (pa_stream_connect_record(stream, device.constData(), &attributes, PA_STREAM_ADJUST_LATENCY) < 0) {
        const int code = pa_context_errno(context);
        m_stream.reset();
        qWarning("Tovrin: the microphone didn't start (%s)", pa_strerror(code));
        return microphoneFailed(code);
    }
    // Settled means ready, or in a failed or terminated state; the state callback wakes the server
    // so that this is checked again.
    const auto settled = [stream] {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    };
    // The state is checked a second time because `settled` also returns true on failure; a timeout
    // after streamTimeout fails the same way.
    if (!m_server->waitUntil(streamTimeout, settled) || pa_stream_get_state(stream) != PA_STREAM_READY) {
        const int code = pa_context_errno(context);
        m_stream.reset();
        qWarning("Tovrin: the microphone didn't start (%s)", pa_strerror(code));
        return microphoneFailed(code);
    }
    return std::nullopt;
}

std::optional<std::chrono::steady_clock::time_point> AudioCapture::firstSampleAt() const
{
    const auto at = m_firstSampleAt.load();
    if (at < 0) return std::nullopt;
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(at));
}

// Both counts are read separately, so a call that overlaps open() can mix two recordings.
qint64 AudioCapture::firstSampleDelayUs() const
{
    const auto at = m_firstSampleAt.load();
    if (at < 0) return -1;
    const std::chrono::steady_clock::duration delay(at - m_requestedAt.load());
    return std::chrono::duration_cast<std::chrono::microseconds>(delay).count();
}

std::vector<float> AudioCapture::close()
{
    SoundServer::Lock lock(*m_server);
    if (m_stream) {
        // Runs under the lock, so no delivery runs at the same time; the bytes the server has
        // already handed over are counted before the stream is dropped.
        readAvailable();  // what the server has handed over up to now
        m_stream.reset();
    }
    // Flushes the resampler's last samples; if nothing was ever delivered there is no resampler
    // and the result is empty.
    if (m_resampler) m_resampler->finish(m_samples);
    m_resampler.reset();
    // Leaves m_samples empty for the next open(), while m_firstSampleAt keeps the last recording's
    // time.
    return std::exchange(m_samples, {});
}

// On the event thread (or with its lock held): takes every fragment the
// server has delivered.
void AudioCapture::readAvailable()
{
    pa_stream* stream = m_stream.get();
    if (!stream) return;
    // Example: stereo float is 8 bytes a frame.
    const std::size_t frameBytes = std::size_t(m_channels) * sizeof(float);
    std::vector<float> interleaved;
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        // Nothing is left to peek: return without pa_stream_drop(), which must follow only a
        // successful peek of data or a hole.
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
        if (!data) {
            // A hole in the stream: the time passed, the audio is lost.
            interleaved.assign(bytes / frameBytes * std::size_t(m_channels), 0.0f);
            append(interleaved.data(), bytes / frameBytes);
        } else {
            const auto* begin = static_cast<const char*>(data);
            // Bytes may end mid-frame. With stereo float, a delivery of 20 bytes yields 2 frames
            // and keeps 4 bytes; a next one of 12 bytes makes 16, so 2 more frames and nothing
            // kept.
            m_partialFrame.insert(m_partialFrame.end(), begin, begin + bytes);
            const std::size_t frames = m_partialFrame.size() / frameBytes;
            interleaved.resize(frames * std::size_t(m_channels));
            std::memcpy(interleaved.data(), m_partialFrame.data(), frames * frameBytes);
            m_partialFrame.erase(m_partialFrame.begin(), m_partialFrame.begin() + std::ptrdiff_t(frames * frameBytes));
            append(interleaved.data(), frames);
        }
        // Releases the fragment just peeked, so the next loop sees the following one.
        pa_stream_drop(stream);
    }
}

void AudioCapture::append(const float* interleaved, std::size_t frames)
{
    if (frames == 0) return;
    // m_mono is reused for each delivery and holds only this one.
    m_mono.clear();
    AudioMix::appendMono(interleaved, frames, m_channels, m_mono);
    // Stamped only once between two open() calls, on the first delivery that has frames.
    if (m_firstSampleAt.load() < 0) m_firstSampleAt = std::chrono::steady_clock::now().time_since_epoch().count();
    measureLevel(m_mono);
    // The first delivery comes after the recorder has begun loading the
    // resampler's library (when the input needs one), so it is ready or nearly.
    if (!m_resampler) m_resampler = std::make_unique<StreamResampler>(m_rate);
    m_resampler->push(m_mono.data(), m_mono.size(), m_samples);
}

void AudioCapture::measureLevel(const std::vector<float>& mono)
{
    // Short deliveries are measured together, so that levels come at a steady
    // pace of at most one per 2,048 frames at 48 kHz, whatever the server does.
    m_levelWindow.insert(m_levelWindow.end(), mono.begin(), mono.end());
    // Scales the 2,048-frame window to the input's rate: 44,100 Hz needs 1,881 samples and 16,000
    // Hz needs 682, in integer division.
    const auto minimum = std::size_t(m_rate) * levelFrames / 48000;
    if (m_levelWindow.size() < minimum) return;
    const float level = AudioMix::inputLevel(m_levelWindow.data(), m_levelWindow.size());
    m_levelWindow.clear();
    // The window is cleared before the sink is called, and a level is reported only when a sink
    // was given.
    if (m_levelSink) m_levelSink(level);
}
