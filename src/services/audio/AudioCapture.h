#pragma once

#include "services/audio/AudioError.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QObject>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAudioSource;
class QIODevice;

// The recorder's worker on the "tovrin.audio" thread: runs one QAudioSource
// in push mode, mixes each buffer to mono float, measures its level, and keeps
// the recording's samples at the input's own rate. Every member function runs
// on the worker thread; the recorder calls in with blocking queued calls.
class AudioCapture : public QObject {
    Q_OBJECT
public:
    using LevelSink = std::function<void(float)>;

    explicit AudioCapture(LevelSink levelSink);
    ~AudioCapture() override;

    // Empties the samples, then starts capturing `device` in `format`;
    // `requestedAt` is when the recording was asked for.
    std::optional<AudioError> open(const QAudioDevice& device, const QAudioFormat& format,
                                   std::chrono::steady_clock::time_point requestedAt);
    // Takes what the device still holds, stops, and hands the samples over.
    std::vector<float> close();

    // From start() to the first samples; -1 until they arrive. Any thread.
    qint64 firstSampleDelayMs() const { return m_firstSampleDelayMs.load(); }

    // How long the audio system buffers before it hands data over: short, so
    // that the first syllables after the key press are not lost.
    static constexpr int periodMs = 20;
    // The shortest stretch of audio one input level is measured over, in frames at 48 kHz.
    static constexpr int levelFrames = 2048;

private:
    void consume();
    void appendBytes(const char* data, qsizetype size);
    void measureLevel();

    LevelSink m_levelSink;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice* m_device = nullptr;  // owned by m_source
    QAudioFormat m_format;
    QByteArray m_partialFrame;  // bytes of a frame split between two reads
    std::vector<float> m_samples;
    std::vector<float> m_interleaved;
    std::vector<float> m_mono;
    std::vector<float> m_levelWindow;
    std::chrono::steady_clock::time_point m_requestedAt;
    std::atomic<qint64> m_firstSampleDelayMs{-1};
};
