#pragma once

#include "services/audio/WaveSound.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Plays a few short sounds (the start and stop cues) through the sound server.
// play() only queues the request: a worker thread connects to the server (at
// its first request) and writes the sound into a playback stream of its own,
// so the caller never waits for the server. Playing a sound that still plays
// starts it over. Without a sound server nothing is heard, and nothing fails.
class CuePlayer {
public:
    explicit CuePlayer(std::vector<WaveSound> sounds);
    ~CuePlayer();
    CuePlayer(const CuePlayer&) = delete;
    CuePlayer& operator=(const CuePlayer&) = delete;

    void play(std::size_t index);

private:
    class Streams;
    void run();

    const std::vector<WaveSound> m_sounds;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::size_t> m_requests;
    bool m_stopping = false;
    std::thread m_worker;
};
