#pragma once

// The audio subsystem: microphone capture through the sound server, the
// recording's samples and levels, and decoding of audio and movie files
// (FFmpeg) into 16 kHz mono. Uses the model and platform layers only.

#include "services/audio/AudioError.h"
#include "services/audio/AudioFileDecoder.h"

#include <QDateTime>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AudioCapture;

// Records the default microphone while a dictation is spoken, straight through
// the sound server: its event thread, named "tovrin.audio", owns the samples;
// every few milliseconds of audio it delivers count towards one input level,
// handed to `onLevel` on this object's thread. `stop()` returns the recording as 16 kHz mono float samples.
// `start()` and `stop()` are called on the thread that owns the recorder (the
// GUI thread); the static functions may be called on any thread.
class AudioRecorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
public:
    explicit AudioRecorder(QObject* parent = nullptr);
    ~AudioRecorder() override;

    // The level callback, 0...1 per buffer; optional. Called on the recorder's thread.
    std::function<void(float)> onLevel;

    // Starts recording the default input (looked up anew each time). Does
    // nothing while recording. Fails with "No microphone found." (domain
    // "Tovrin", code 1) when there is no input, or with the audio system's
    // error; the recorder then stays idle.
    std::optional<AudioError> start();
    // Stops and returns the recording at 16 kHz mono; empty when not recording.
    std::vector<float> stop();

    bool isRecording() const { return m_isRecording; }
    // The moment of creation, then of the last successful start().
    QDateTime startedAt() const { return m_startedAt; }
    // The sample rate of the microphone input (48,000 until the first start).
    double nativeRate() const { return m_nativeRate; }
    // Milliseconds (microseconds) from start() to the first samples of the
    // current or last recording; -1 while none have arrived.
    qint64 firstSampleDelayMs() const;
    qint64 firstSampleDelayUs() const;
    // When those first samples arrived; none while none have.
    std::optional<std::chrono::steady_clock::time_point> firstSampleAt() const;

    // A whole audio or movie file as 16 kHz mono samples, or an error.
    static DecodedAudio loadFile(const QString& path);
    // Mono samples at `rate` Hz converted to 16 kHz.
    static std::vector<float> resample(std::vector<float> samples, double rate);

signals:
    void isRecordingChanged();

private:
    std::unique_ptr<AudioCapture> m_capture;
    bool m_isRecording = false;
    QDateTime m_startedAt = QDateTime::currentDateTime();
    double m_nativeRate = 48000;
};
