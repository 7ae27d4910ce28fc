#include "services/audio/AudioCapture.h"

#include "services/audio/AudioMix.h"

#include <QAudioSource>
#include <QDebug>
#include <QIODevice>
#include <cstring>
#include <utility>

AudioCapture::AudioCapture(LevelSink levelSink) : m_levelSink(std::move(levelSink)) {}

AudioCapture::~AudioCapture()
{
    if (m_source) m_source->stop();
}

std::optional<AudioError> AudioCapture::open(const QAudioDevice& device, const QAudioFormat& format,
                                             std::chrono::steady_clock::time_point requestedAt)
{
    m_samples.clear();  // the previous recording is dropped only now
    m_samples.reserve(std::size_t(format.sampleRate()) * 60);  // a minute before the first reallocation
    m_levelWindow.clear();
    m_partialFrame.clear();
    m_requestedAt = requestedAt;
    m_firstSampleDelayMs = -1;
    if (m_source) {
        m_source->stop();
        m_source.reset();
        m_device = nullptr;
    }

    m_format = format;
    m_source = std::make_unique<QAudioSource>(device, format);
    // The audio system hands data over once per buffer: keep it small so that
    // the first samples arrive soon after the key press.
    m_source->setBufferSize(format.bytesForDuration(periodMs * 1000));
    m_device = m_source->start();
    if (!m_device || m_source->error() != QAudio::NoError) {
        const int code = int(m_source->error());
        qWarning("Tovrin: the microphone didn't start (audio error %d)", code);
        m_source.reset();
        m_device = nullptr;
        return AudioError{QStringLiteral("QAudio"), code, QStringLiteral("The microphone couldn't be started.")};
    }
    connect(m_device, &QIODevice::readyRead, this, &AudioCapture::consume);
    return std::nullopt;
}

std::vector<float> AudioCapture::close()
{
    if (m_source) {
        consume();  // what the microphone heard up to now
        m_source->stop();
        m_source.reset();
        m_device = nullptr;
    }
    return std::exchange(m_samples, {});
}

void AudioCapture::consume()
{
    if (!m_device) return;
    const QByteArray bytes = m_device->readAll();
    if (!bytes.isEmpty()) appendBytes(bytes.constData(), bytes.size());
}

void AudioCapture::appendBytes(const char* data, qsizetype size)
{
    const int frameBytes = m_format.bytesPerFrame();
    const int channels = m_format.channelCount();
    const int sampleBytes = m_format.bytesPerSample();
    if (frameBytes <= 0 || channels <= 0) return;

    QByteArray joined;
    if (!m_partialFrame.isEmpty()) {
        joined = m_partialFrame + QByteArray::fromRawData(data, size);
        data = joined.constData();
        size = joined.size();
    }
    const qsizetype frames = size / frameBytes;
    m_partialFrame = QByteArray(data + frames * frameBytes, size - frames * frameBytes);
    if (frames == 0) return;

    const auto count = std::size_t(frames) * std::size_t(channels);
    m_interleaved.resize(count);
    if (m_format.sampleFormat() == QAudioFormat::Float) {
        std::memcpy(m_interleaved.data(), data, count * sizeof(float));
    } else {
        for (std::size_t i = 0; i < count; ++i)
            m_interleaved[i] = m_format.normalizedSampleValue(data + i * std::size_t(sampleBytes));
    }
    m_mono.clear();
    AudioMix::appendMono(m_interleaved.data(), std::size_t(frames), channels, m_mono);

    if (m_firstSampleDelayMs.load() < 0) {
        const auto delay = std::chrono::steady_clock::now() - m_requestedAt;
        m_firstSampleDelayMs = std::chrono::duration_cast<std::chrono::milliseconds>(delay).count();
    }
    m_samples.insert(m_samples.end(), m_mono.begin(), m_mono.end());
    measureLevel();
}

void AudioCapture::measureLevel()
{
    // Short deliveries are measured together, so that levels come at a steady
    // pace of at most one per 2,048 frames at 48 kHz, whatever the device does.
    m_levelWindow.insert(m_levelWindow.end(), m_mono.begin(), m_mono.end());
    const auto minimum = std::size_t(m_format.sampleRate()) * levelFrames / 48000;
    if (m_levelWindow.size() < minimum) return;
    const float level = AudioMix::inputLevel(m_levelWindow.data(), m_levelWindow.size());
    m_levelWindow.clear();
    if (m_levelSink) m_levelSink(level);
}
