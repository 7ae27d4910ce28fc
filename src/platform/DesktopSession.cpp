/*
 * Picks the desktop session once per process: a test session when one is set, else the X11 session
 * on the xcb platform, else a detached one that refuses every post and reports no windows or
 * selection owners.
 */
#include "platform/DesktopSession.h"

#include <QGuiApplication>

DesktopSession* createX11DesktopSession();  // platform/x11/X11DesktopSession.cpp

namespace {
DesktopSession* testSession = nullptr;

// Offscreen, Wayland, no display: nothing can be posted or seen.
class DetachedSession : public DesktopSession {
public:
    bool canPostKeys() override { return false; }
    std::optional<WindowInfo> activeWindow() override { return std::nullopt; }
    bool modifiersHeld() override { return false; }
    bool post(const Chord&) override { return false; }
    void observeSelectionRequests(std::function<void(const ClipboardRequest&)>) override {}
    bool sameProgram(quint64, quint64) override { return false; }
    std::optional<quint64> selectionOwner(Selection) override { return std::nullopt; }
};
}  // namespace

DesktopSession& DesktopSession::current()
{
    // Checked on every call, before the static is reached, so a test can install or clear its
    // session at any time, even after the real one was made.
    if (testSession) return *testSession;
    static DesktopSession* session = QGuiApplication::platformName() == QLatin1String("xcb")
                                         ? createX11DesktopSession()
                                         : static_cast<DesktopSession*>(new DetachedSession);
    return *session;
}

void DesktopSession::setCurrentForTesting(DesktopSession* session) { testSession = session; }
