#include "app/QuitOnSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int wakeFds[2] = {-1, -1};
bool mainLoopRunning = false;
bool stopAsked = false;

// Only async-signal-safe work here: one byte into the pipe.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFds[0], &byte, 1);
}

// quit() does nothing before the application's loop runs, also inside a loop
// of its own that the start may run (its level says nothing of which loop it
// is): a stop asked for before then waits for the loop.
void quitOnceRunning()
{
    if (mainLoopRunning) return QCoreApplication::quit();
    stopAsked = true;
}
}  // namespace

namespace QuitOnSignal {

void install()
{
    if (wakeFds[0] >= 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wakeFds) != 0) {
        qWarning("Tovrin: cannot watch for stop signals");
        return;
    }
    auto* notifier = new QSocketNotifier(wakeFds[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(wakeFds[1], &byte, 1);
        quitOnceRunning();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

int exec()
{
    // Queued right before the loop starts: the first round of events it
    // serves is its own.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        mainLoopRunning = true;
        if (stopAsked) QCoreApplication::quit();
    });
    const int status = QCoreApplication::exec();
    mainLoopRunning = false;
    stopAsked = false;
    return status;
}

}  // namespace QuitOnSignal
