/*
 * Owns a PulseAudio threaded main loop, its event thread and one context. The constructor starts
 * the thread and connects under the loop lock; context() reconnects whenever the context is not
 * ready. connect() waits on the loop's condition, woken by the context's state callback or a 500
 * ms timer, so context(), connect() and waitUntil() must run while a Lock is held. Without a loop,
 * Lock does nothing and context() returns null.
 */
#include "services/audio/SoundServer.h"

#include <QtGlobal>
#include <pulse/context.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

namespace {

constexpr auto connectTimeout = std::chrono::milliseconds(500);

// Lives on waitUntil's stack and is read by the timer callback; the timer is freed before the
// function returns.
struct Deadline {
    pa_threaded_mainloop* loop = nullptr;
    bool passed = false;
};

}  // namespace

void SoundServer::LoopDeleter::operator()(pa_threaded_mainloop* loop) const
{
    pa_threaded_mainloop_free(loop);
}

void SoundServer::ContextDeleter::operator()(pa_context* context) const
{
    // Cleared first, so the disconnect cannot call wake() on a server being destroyed.
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
}

SoundServer::Lock::Lock(SoundServer& server) : m_loop(server.m_loop.get())
{
    if (m_loop) pa_threaded_mainloop_lock(m_loop);
}

SoundServer::Lock::~Lock()
{
    if (m_loop) pa_threaded_mainloop_unlock(m_loop);
}

SoundServer::SoundServer() : m_loop(pa_threaded_mainloop_new())
{
    if (!m_loop) return;
    pa_threaded_mainloop_set_name(m_loop.get(), "tovrin.audio");
    if (pa_threaded_mainloop_start(m_loop.get()) < 0) {
        qWarning("Tovrin: the sound server's event thread didn't start");
        // With no loop, context() returns null from then on.
        m_loop.reset();
        return;
    }
    // Connects now rather than at the first key press.
    Lock lock(*this);
    connect();
}

SoundServer::~SoundServer()
{
    if (!m_loop) return;
    // The event thread stops before the context is released, so no callback runs during its
    // teardown.
    pa_threaded_mainloop_stop(m_loop.get());
    m_context.reset();  // before its loop
}

void SoundServer::wake()
{
    pa_threaded_mainloop_signal(m_loop.get(), 0);
}

bool SoundServer::waitUntil(std::chrono::milliseconds timeout, const std::function<bool()>& done)
{
    if (done()) return true;
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_loop.get());
    Deadline deadline{m_loop.get(), false};
    timeval when;
    pa_timeval_add(pa_gettimeofday(&when), pa_usec_t(timeout.count()) * PA_USEC_PER_MSEC);
    pa_time_event* timer = api->time_new(
        api, &when,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
            auto* deadline = static_cast<Deadline*>(data);
            deadline->passed = true;
            pa_threaded_mainloop_signal(deadline->loop, 0);
        },
        &deadline);
    while (!done() && !deadline.passed) pa_threaded_mainloop_wait(m_loop.get());
    api->time_free(timer);
    // Checked once more, so completion arriving together with the deadline still counts.
    return done();
}

bool SoundServer::connect()
{
    m_context.reset();
    pa_context* context = pa_context_new(pa_threaded_mainloop_get_api(m_loop.get()), "Tovrin");
    if (!context) return false;
    m_context.reset(context);
    pa_context_set_state_callback(
        context, [](pa_context*, void* server) { static_cast<SoundServer*>(server)->wake(); }, this);
    // No server is started if none runs.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        m_context.reset();
        return false;
    }
    const auto settled = [context] {
        const pa_context_state_t state = pa_context_get_state(context);
        // Settled once ready or failed; still-connecting states keep the wait going.
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    };
    // A timeout or failure drops the context, so the next context() call tries afresh.
    if (!waitUntil(connectTimeout, settled) || pa_context_get_state(context) != PA_CONTEXT_READY) {
        m_context.reset();
        return false;
    }
    return true;
}

pa_context* SoundServer::context()
{
    if (!m_loop) return nullptr;
    if (m_context && pa_context_get_state(m_context.get()) == PA_CONTEXT_READY) return m_context.get();
    // Each call while not ready makes a new attempt, waiting up to 500 ms.
    return connect() ? m_context.get() : nullptr;
}
