#include "platform/TaskbarEntry.h"

#include "platform/x11/XDisplay.h"

#include <QGuiApplication>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {
int ignoreError(Display*, XErrorEvent*) { return 0; }

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}
}  // namespace

namespace TaskbarEntry {

void setShown(quint64 window, bool shown)
{
    if (!onX11() || !window) return;
    XDisplayPtr display = openDisplay();
    if (!display) return;
    Display* d = display.get();
    auto previous = XSetErrorHandler(ignoreError);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = shown ? 0 : 1;  // remove : add
    event.xclient.data.l[1] = long(XInternAtom(d, "_NET_WM_STATE_SKIP_TASKBAR", False));
    event.xclient.data.l[2] = 0;
    event.xclient.data.l[3] = 1;  // a normal application
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(d, False);
    XSetErrorHandler(previous);
}

bool isShown(quint64 window)
{
    if (!onX11() || !window) return true;
    XDisplayPtr display = openDisplay();
    if (!display) return true;
    Display* d = display.get();
    auto previous = XSetErrorHandler(ignoreError);
    const Atom skip = XInternAtom(d, "_NET_WM_STATE_SKIP_TASKBAR", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    bool shown = true;
    if (XGetWindowProperty(d, Window(window), XInternAtom(d, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type,
                           &format, &count, &remaining, &data) == Success && data) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i)
            if (atoms[i] == skip) shown = false;
        XFree(data);
    }
    XSetErrorHandler(previous);
    return shown;
}

}  // namespace TaskbarEntry
