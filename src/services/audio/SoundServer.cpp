#include "services/audio/SoundServer.h"

#include <chrono>
#include <functional>
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto connectTimeout = std::chrono::milliseconds(500);
constexpr auto answerTimeout = std::chrono::milliseconds(250);

struct OperationDeleter {
    void operator()(pa_operation* operation) const { pa_operation_unref(operation); }
};

// Runs the loop until `done` holds; false when it fails or the deadline passes.
bool runUntil(pa_mainloop* loop, Clock::time_point deadline, const std::function<bool()>& done)
{
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        if (pa_mainloop_prepare(loop, int(left.count())) < 0 || pa_mainloop_poll(loop) < 0
            || pa_mainloop_dispatch(loop) < 0)
            return false;
    }
    return true;
}

}  // namespace

void SoundServer::MainloopDeleter::operator()(pa_mainloop* loop) const
{
    pa_mainloop_free(loop);
}

void SoundServer::ContextDeleter::operator()(pa_context* context) const
{
    pa_context_disconnect(context);
    pa_context_unref(context);
}

SoundServer::SoundServer() : m_loop(pa_mainloop_new())
{
    connect();
}

SoundServer::~SoundServer()
{
    m_context.reset();  // before its loop
}

bool SoundServer::connect()
{
    m_context.reset();
    if (!m_loop) return false;
    m_context.reset(pa_context_new(pa_mainloop_get_api(m_loop.get()), "Tovrin"));
    if (!m_context || pa_context_connect(m_context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        m_context.reset();
        return false;
    }
    bool ready = false;
    const bool settled = runUntil(m_loop.get(), Clock::now() + connectTimeout, [&] {
        const pa_context_state_t state = pa_context_get_state(m_context.get());
        ready = state == PA_CONTEXT_READY;
        return ready || !PA_CONTEXT_IS_GOOD(state);
    });
    if (!settled || !ready) {
        m_context.reset();
        return false;
    }
    return true;
}

std::optional<QString> SoundServer::ask()
{
    if (!m_context || pa_context_get_state(m_context.get()) != PA_CONTEXT_READY) return std::nullopt;
    QString name;
    std::unique_ptr<pa_operation, OperationDeleter> operation(pa_context_get_server_info(
        m_context.get(),
        [](pa_context*, const pa_server_info* info, void* result) {
            if (info && info->default_source_name)
                *static_cast<QString*>(result) = QString::fromUtf8(info->default_source_name);
        },
        &name));
    if (!operation) return std::nullopt;
    const bool answered = runUntil(m_loop.get(), Clock::now() + answerTimeout, [&] {
        return pa_operation_get_state(operation.get()) != PA_OPERATION_RUNNING;
    });
    if (!answered || pa_operation_get_state(operation.get()) != PA_OPERATION_DONE) return std::nullopt;
    return name;
}

QString SoundServer::defaultSourceName()
{
    if (auto name = ask()) return *name;
    // The server went away or restarted: connect once more.
    if (!connect()) return {};
    return ask().value_or(QString());
}
