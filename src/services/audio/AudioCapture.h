#pragma once

#include "services/audio/AudioError.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct pa_stream;
class SoundServer;
class StreamResampler;

// Records the sound server's default input straight through libpulse: one
// record stream per recording, in the input's own rate and channels as float,
// handed over in fragments of a few milliseconds so that the first samples
// arrive right after the start. Each delivery is mixed to mono, measured for
// its level and resampled to 16 kHz as it arrives, so that the end of a
// recording has only the resampler's last few samples left to do. Deliveries run on the sound server's
// event thread ("tovrin.audio"), which owns the samples; open() and close()
// are called from one other thread (the recorder's).
class AudioCapture {
public:
    using LevelSink = std::function<void(float)>;  // called on the event thread

    explicit AudioCapture(LevelSink levelSink);
    ~AudioCapture();
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;

    // Empties the samples, then starts recording the default input.
    // `requestedAt` is when the recording was asked for. On success the
    // input's sample rate; "No microphone found." when there is no input.
    std::optional<AudioError> open(std::chrono::steady_clock::time_point requestedAt, double* rate);
    // Takes what the server has delivered, stops, and hands the samples over
    // at 16 kHz mono.
    std::vector<float> close();

    // When the first samples of the current or last recording arrived; none
    // until they do. Any thread.
    std::optional<std::chrono::steady_clock::time_point> firstSampleAt() const;
    // From open() to the first samples, in microseconds; -1 until they arrive. Any thread.
    qint64 firstSampleDelayUs() const;

    // How much audio the server gathers before it hands it over.
    static constexpr int fragmentMs = 10;
    // The shortest stretch of audio one input level is measured over, in frames at 48 kHz.
    static constexpr int levelFrames = 2048;

private:
    struct StreamDeleter {
        void operator()(pa_stream* stream) const;
    };
    std::optional<AudioError> connectStream(const QString& source, int rate, int channels);
    void readAvailable();
    void append(const float* interleaved, std::size_t frames);
    void measureLevel(const std::vector<float>& mono);

    LevelSink m_levelSink;
    std::unique_ptr<SoundServer> m_server;
    std::unique_ptr<pa_stream, StreamDeleter> m_stream;
    int m_rate = 0;
    int m_channels = 0;
    std::vector<char> m_partialFrame;  // bytes of a frame split between two deliveries
    std::vector<float> m_mono;     // the delivery being handled, at the input's rate
    std::unique_ptr<StreamResampler> m_resampler;  // made at the first delivery
    std::vector<float> m_samples;  // the recording so far, at 16 kHz
    std::vector<float> m_levelWindow;
    std::atomic<std::chrono::steady_clock::rep> m_requestedAt{0};
    std::atomic<std::chrono::steady_clock::rep> m_firstSampleAt{-1};
};
