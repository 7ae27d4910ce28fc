#include "services/audio/AudioRecorder.h"

#include "services/audio/AudioCapture.h"
#include "services/audio/AudioResampler.h"
#include "services/audio/SoundServer.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QPointer>

namespace {

// The sound server's default input; Qt's own choice when the server can't say.
QAudioDevice defaultInput(SoundServer& server)
{
    const QString name = server.defaultSourceName();
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    if (!name.isEmpty()) {
        for (const QAudioDevice& input : inputs)
            if (QString::fromUtf8(input.id()) == name) return input;
    }
    return QMediaDevices::defaultAudioInput();
}

// The input's own rate and channels, as float samples where the device takes them.
std::optional<QAudioFormat> captureFormat(const QAudioDevice& device)
{
    if (device.isNull()) return std::nullopt;
    const QAudioFormat preferred = device.preferredFormat();
    if (preferred.sampleRate() <= 0 || preferred.channelCount() <= 0) return std::nullopt;
    QAudioFormat format = preferred;
    format.setSampleFormat(QAudioFormat::Float);
    if (device.isFormatSupported(format)) return format;
    return preferred.sampleFormat() != QAudioFormat::Unknown ? std::optional(preferred) : std::nullopt;
}

}  // namespace

AudioRecorder::AudioRecorder(QObject* parent) : QObject(parent), m_soundServer(std::make_unique<SoundServer>())
{
    QPointer<AudioRecorder> self(this);
    m_capture = new AudioCapture([self](float level) {
        // On the worker thread: hand the level over to the recorder's thread.
        QMetaObject::invokeMethod(
            self.data(), [self, level] {
                if (self && self->onLevel) self->onLevel(level);
            },
            Qt::QueuedConnection);
    });
    m_thread.setObjectName(QStringLiteral("tovrin.audio"));
    m_capture->moveToThread(&m_thread);
    m_thread.start();
    // Connects to the sound server now rather than at the first key press.
    QMediaDevices::audioInputs();
}

AudioRecorder::~AudioRecorder()
{
    QMetaObject::invokeMethod(m_capture, [capture = m_capture] { delete capture; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

std::optional<AudioError> AudioRecorder::start()
{
    if (m_isRecording) return std::nullopt;
    const auto requestedAt = std::chrono::steady_clock::now();
    const QAudioDevice device = defaultInput(*m_soundServer);
    const std::optional<QAudioFormat> format = captureFormat(device);
    if (!format) return AudioError::noMicrophone();
    m_nativeRate = format->sampleRate();

    std::optional<AudioError> error;
    QMetaObject::invokeMethod(
        m_capture, [&] { error = m_capture->open(device, *format, requestedAt); }, Qt::BlockingQueuedConnection);
    if (error) return error;

    m_startedAt = QDateTime::currentDateTime();
    m_isRecording = true;
    emit isRecordingChanged();
    return std::nullopt;
}

std::vector<float> AudioRecorder::stop()
{
    if (!m_isRecording) return {};
    std::vector<float> samples;
    QMetaObject::invokeMethod(m_capture, [&] { samples = m_capture->close(); }, Qt::BlockingQueuedConnection);
    m_isRecording = false;
    emit isRecordingChanged();
    return resample(std::move(samples), m_nativeRate);
}

qint64 AudioRecorder::firstSampleDelayMs() const
{
    return m_capture->firstSampleDelayMs();
}

DecodedAudio AudioRecorder::loadFile(const QString& path)
{
    return AudioFileDecoder::decode(path);
}

std::vector<float> AudioRecorder::resample(std::vector<float> samples, double rate)
{
    return AudioResampling::toSpeechRate(std::move(samples), rate);
}
