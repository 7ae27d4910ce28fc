#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// Speaks into the virtual microphone of tests/with-services.sh ("pulse"): a
// thread writes 16 kHz mono s16le into $TOVRIN_TEST_MIC_FIFO in real time,
// like a live microphone: the queued samples first, then silence. The pipe is
// kept small and what nobody reads is dropped, so a recording never hears
// stale audio from long ago.
class VirtualMicrophone {
public:
    static constexpr int rate = 16000;

    explicit VirtualMicrophone(const QString& fifoPath = qEnvironmentVariable("TOVRIN_TEST_MIC_FIFO"));
    ~VirtualMicrophone();
    VirtualMicrophone(const VirtualMicrophone&) = delete;
    VirtualMicrophone& operator=(const VirtualMicrophone&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Whether the writing thread runs with real-time priority (it does as root).
    bool isRealtime() const { return m_realtime; }
    QString errorString() const { return m_error; }

    // Plays these samples (16 kHz mono, -1...1) after whatever is still queued.
    void play(const std::vector<float>& samples);
    // Drops everything queued: silence from now on.
    void silence();
    // Waits until everything queued has been played; false on time-out.
    bool waitUntilPlayed(int timeoutMs);

    // A sine tone.
    static std::vector<float> tone(double hertz, double amplitude, double seconds);
    // Spoken English from espeak-ng, at 16 kHz; empty when espeak-ng fails.
    static std::vector<float> speech(const QString& text);

private:
    void run();

    int m_fd = -1;
    QString m_error;
    std::mutex m_lock;
    std::condition_variable m_played;
    std::deque<float> m_queue;
    std::atomic<bool> m_stopping{false};
    bool m_realtime = false;
    std::thread m_thread;
};
