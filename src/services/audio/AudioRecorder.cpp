/*
 * Wraps an AudioCapture in a QObject. start() opens the capture and keeps its native rate and
 * start time, stop() closes it and returns its samples, and the capture's level reports reach
 * onLevel through a queued call. The static helpers pass straight on to the file decoder and the
 * resampler.
 */
#include "services/audio/AudioRecorder.h"

#include "services/audio/AudioCapture.h"
#include "services/audio/AudioResampler.h"
#include "services/audio/FfmpegLibrary.h"

#include <QPointer>

AudioRecorder::AudioRecorder(QObject* parent) : QObject(parent)
{
    // The queued lambda checks this guarded pointer, so a level that arrives after the recorder is
    // gone is dropped.
    QPointer<AudioRecorder> self(this);
    m_capture = std::make_unique<AudioCapture>([self](float level) {
        // On the sound server's thread: hand the level over to the recorder's thread.
        QMetaObject::invokeMethod(
            self.data(), [self, level] {
                if (self && self->onLevel) self->onLevel(level);
            },
            Qt::QueuedConnection);
    });
}

// Defined here, where AudioCapture is a complete type, as the unique_ptr needs for its deletion.
AudioRecorder::~AudioRecorder() = default;

std::optional<AudioError> AudioRecorder::start()
{
    if (m_isRecording) return std::nullopt;
    // Filled by open(); rate and start time are stored only after open() succeeds, so a failed
    // start leaves them and isRecording unchanged.
    double rate = 0;
    if (std::optional<AudioError> error = m_capture->open(std::chrono::steady_clock::now(), &rate)) return error;
    m_nativeRate = rate;
    // The recording is resampled as it arrives: have libswresample ready for the first samples.
    if (rate != speechSampleRate) FfmpegLibrary::preload();
    m_startedAt = QDateTime::currentDateTime();
    m_isRecording = true;
    emit isRecordingChanged();
    return std::nullopt;
}

std::vector<float> AudioRecorder::stop()
{
    // No signal is emitted when idle.
    if (!m_isRecording) return {};
    std::vector<float> samples = m_capture->close();  // already at 16 kHz
    m_isRecording = false;
    emit isRecordingChanged();
    return samples;
}

qint64 AudioRecorder::firstSampleDelayUs() const
{
    return m_capture->firstSampleDelayUs();
}

std::optional<std::chrono::steady_clock::time_point> AudioRecorder::firstSampleAt() const
{
    return m_capture->firstSampleAt();
}

qint64 AudioRecorder::firstSampleDelayMs() const
{
    const qint64 us = firstSampleDelayUs();
    // A negative delay means no samples yet; otherwise it is truncated, so 2999 µs reads as 2 ms.
    return us < 0 ? -1 : us / 1000;
}

DecodedAudio AudioRecorder::loadFile(const QString& path)
{
    return AudioFileDecoder::decode(path);
}

std::vector<float> AudioRecorder::resample(std::vector<float> samples, double rate)
{
    return AudioResampling::toSpeechRate(std::move(samples), rate);
}

#include "moc_AudioRecorder.cpp"
