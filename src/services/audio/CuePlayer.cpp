#include "services/audio/CuePlayer.h"

#include "services/audio/SoundServer.h"

#include <QtGlobal>
#include <utility>
#include <pulse/error.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>

namespace {

constexpr int bufferMs = 50;

// One sound's playback stream; its address stays fixed while the stream lives,
// since the stream's callbacks hold it.
struct Playback {
    const WaveSound* sound = nullptr;
    pa_stream* stream = nullptr;
};

void stop(Playback& playback)
{
    if (!playback.stream) return;
    pa_stream_set_write_callback(playback.stream, nullptr, nullptr);
    pa_stream_disconnect(playback.stream);  // harmless when the server already ended it
    pa_stream_unref(playback.stream);
    playback = {};
}

// On the event thread, when the stream is ready: hands the server the whole
// sound at once (a cue is far below the stream's maximum buffer, and a start
// threshold above what the server asks for at first would otherwise hold the
// sound back), then lets it play out and closes the stream.
void writeAll(pa_stream* stream, std::size_t, void* data)
{
    auto* playback = static_cast<Playback*>(data);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    const std::vector<float>& samples = playback->sound->samples;
    pa_stream_write(stream, samples.data(), samples.size() * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE);
    pa_operation* drain = pa_stream_drain(
        stream, [](pa_stream* drained, int, void*) { pa_stream_disconnect(drained); }, nullptr);
    if (drain) pa_operation_unref(drain);
}

}  // namespace

// The worker thread's side: the server connection and a stream per sound.
class CuePlayer::Streams {
public:
    explicit Streams(std::size_t count) : m_playbacks(count) {}
    ~Streams()
    {
        SoundServer::Lock lock(m_server);
        for (Playback& playback : m_playbacks) stop(playback);
    }

    void play(const WaveSound& sound, std::size_t index)
    {
        SoundServer::Lock lock(m_server);
        Playback& playback = m_playbacks[index];
        stop(playback);
        pa_context* context = m_server.context();
        if (sound.samples.empty()) return;
        if (!context) {
            if (!std::exchange(m_toldNoServer, true)) qInfo("Tovrin: no sound server answers; the sounds stay silent");
            return;
        }
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, uint32_t(sound.rate), 1};
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "event");
        pa_stream* stream = pa_stream_new_with_proplist(context, "Start and stop sounds", &spec, nullptr, properties);
        pa_proplist_free(properties);
        if (!stream) return;
        playback = Playback{&sound, stream};
        pa_stream_set_write_callback(stream, writeAll, &playback);
        // A short latency, so the cue starts at once rather than after the
        // server's default two seconds.
        pa_buffer_attr attributes;
        attributes.maxlength = uint32_t(-1);
        attributes.tlength = uint32_t(pa_usec_to_bytes(pa_usec_t(bufferMs) * PA_USEC_PER_MSEC, &spec));
        attributes.prebuf = uint32_t(-1);
        attributes.minreq = uint32_t(-1);
        attributes.fragsize = uint32_t(-1);
        if (pa_stream_connect_playback(stream, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0) {
            qWarning("Tovrin: a sound didn't play (%s)", pa_strerror(pa_context_errno(context)));
            stop(playback);
        }
    }

private:
    SoundServer m_server;
    std::vector<Playback> m_playbacks;  // never resized: the streams hold their addresses
    bool m_toldNoServer = false;
};

CuePlayer::CuePlayer(std::vector<WaveSound> sounds) : m_sounds(std::move(sounds)) {}

CuePlayer::~CuePlayer()
{
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_worker.joinable()) m_worker.join();
}

void CuePlayer::play(std::size_t index)
{
    if (index >= m_sounds.size()) return;
    {
        std::lock_guard lock(m_lock);
        m_requests.push_back(index);
        if (!m_worker.joinable()) m_worker = std::thread([this] { run(); });
    }
    m_wake.notify_one();
}

void CuePlayer::run()
{
    std::unique_ptr<Streams> streams;
    for (;;) {
        std::size_t index = 0;
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [this] { return m_stopping || !m_requests.empty(); });
            if (m_stopping) break;
            index = m_requests.front();
            m_requests.pop_front();
        }
        if (!streams) streams = std::make_unique<Streams>(m_sounds.size());
        streams->play(m_sounds[index], index);
    }
}
