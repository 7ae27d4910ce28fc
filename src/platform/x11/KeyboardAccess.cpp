#include "platform/KeyboardAccess.h"

#include "platform/x11/XDisplay.h"

#include <QGuiApplication>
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
}  // namespace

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
    static const bool available = serverHasXTestAndXInput22();
    return available;
}
