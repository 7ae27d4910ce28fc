#include "platform/KeyboardAccess.h"

#include "platform/x11/XDisplay.h"

#include <QGuiApplication>
#include <future>
#include <mutex>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

namespace {
bool serverHasXTestAndXInput22()
{
    const XDisplayPtr display = openDisplay();
    if (!display) return false;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display.get(), &event, &error, &major, &minor)) return false;
    int opcode = 0;
    if (!XQueryExtension(display.get(), "XInputExtension", &opcode, &event, &error)) return false;
    int xiMajor = 2, xiMinor = 2;
    return XIQueryVersion(display.get(), &xiMajor, &xiMinor) == Success && (xiMajor > 2 || xiMinor >= 2);
}
std::shared_future<bool> serverCheck()
{
    static std::once_flag started;
    static std::shared_future<bool> answer;
    std::call_once(started, [] { answer = std::async(std::launch::async, serverHasXTestAndXInput22).share(); });
    return answer;
}
}  // namespace

void KeyboardAccess::checkAhead()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb") && !waylandSession()) serverCheck();
}

bool KeyboardAccess::waylandSession()
{
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool KeyboardAccess::granted()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    // Under a Wayland session an X connection reaches only XWayland's own
    // clients: posted keys would not reach native Wayland windows.
    if (waylandSession()) return false;
    return serverCheck().get();
}
