#pragma once

#include <QString>
#include <memory>
#include <optional>

struct pa_context;
struct pa_mainloop;

// A connection to the sound server (PulseAudio, or PipeWire's PulseAudio
// service), asked for its default input. Qt 6.4 does not follow the server's
// default (its "default" input is the first one listed), so the recorder asks
// the server itself, anew at every start. The connection is kept open so
// that the question costs a fraction of a millisecond. Use on one thread.
class SoundServer {
public:
    SoundServer();
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // The name of the default source (Qt's id of the same device); empty when
    // no server answers in time.
    QString defaultSourceName();

private:
    struct MainloopDeleter {
        void operator()(pa_mainloop* loop) const;
    };
    struct ContextDeleter {
        void operator()(pa_context* context) const;
    };
    bool connect();
    std::optional<QString> ask();

    std::unique_ptr<pa_mainloop, MainloopDeleter> m_loop;
    std::unique_ptr<pa_context, ContextDeleter> m_context;
};
