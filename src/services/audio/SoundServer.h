#pragma once

#include <chrono>
#include <functional>
#include <memory>

struct pa_context;
struct pa_threaded_mainloop;

// A connection to the sound server (PulseAudio, or PipeWire's PulseAudio
// service) with its own event thread, named "tovrin.audio". The connection
// stays open for the recorder's whole life, so that a recording starts with
// a single short exchange; it opens no device by itself. Stream callbacks run
// on the event thread with the connection's lock held.
class SoundServer {
public:
    SoundServer();
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Holds the connection's lock: needed for every call into libpulse from
    // another thread than the event thread.
    class Lock {
    public:
        explicit Lock(SoundServer& server);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* m_loop;
    };

    // The ready connection, connecting anew when the server went away or
    // restarted; null when no server answers in time. Call with the lock held.
    pa_context* context();

    // With the lock held: runs the event thread until `done` holds, woken by
    // wake(); false when the deadline passes first.
    bool waitUntil(std::chrono::milliseconds timeout, const std::function<bool()>& done);
    // Wakes waitUntil() to look again; called from callbacks on the event thread.
    void wake();

private:
    struct LoopDeleter {
        void operator()(pa_threaded_mainloop* loop) const;
    };
    struct ContextDeleter {
        void operator()(pa_context* context) const;
    };
    bool connect();

    std::unique_ptr<pa_threaded_mainloop, LoopDeleter> m_loop;
    std::unique_ptr<pa_context, ContextDeleter> m_context;
};
