/*
 * Wraps Xlib, XKB, XTest and Shape calls over one display connection, opened on first use and kept
 * for the whole process, so tests can look up keycodes, fake key events on the server, read or
 * clear the window manager's active window and inspect a window. press and release flush at once
 * with XSync, while queue only buffers an event with XTest's delay, so a run of queue calls must
 * end with sync. activate sends its request and then polls activeWindow, letting Qt's event loop
 * run in between.
 */
#include "support/X11TestDesktop.h"

#include <QDeadlineTimer>
#include <QTest>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <cstring>

namespace {
Display* display()
{
    // Opened once and shared by every function; null without a reachable display, which keycode,
    // keycodeOfKeysym and windowTraits turn into their defaults.
    static Display* d = XOpenDisplay(nullptr);
    return d;
}
}  // namespace

int X11TestDesktop::keycode(const QByteArray& xkbName)
{
    Display* d = display();
    if (!d) return 0;
    XkbDescPtr xkb = XkbGetMap(d, 0, XkbUseCoreKbd);
    if (!xkb) return 0;
    int found = 0;
    if (XkbGetNames(d, XkbKeyNamesMask, xkb) == Success) {
        for (int code = xkb->min_key_code; code <= xkb->max_key_code && !found; ++code) {
            // XKB names are fixed-width with no terminator when full, so the first
            // XkbKeyNameLength bytes are compared and then the lengths: a request for "RALT1"
            // matches "RALT" in four bytes but fails the length check.
            if (qstrncmp(xkb->names->keys[code].name, xkbName.constData(), XkbKeyNameLength) == 0 &&
                qstrnlen(xkb->names->keys[code].name, XkbKeyNameLength) == size_t(xkbName.size()))
                found = code;
        }
    }
    // True frees the whole description, including the names XkbGetNames fetched into it.
    XkbFreeKeyboard(xkb, 0, True);
    return found;
}

int X11TestDesktop::keycodeOfKeysym(const char* keysymName)
{
    Display* d = display();
    const KeySym sym = XStringToKeysym(keysymName);
    // XKeysymToKeycode also gives 0 when no key types the keysym, so 0 means "none" either way.
    return d && sym != NoSymbol ? XKeysymToKeycode(d, sym) : 0;
}

void X11TestDesktop::press(int keycode)
{
    XTestFakeKeyEvent(display(), unsigned(keycode), True, CurrentTime);
    // Waits until the server has handled the event, so the key is down when press returns.
    XSync(display(), False);
}

void X11TestDesktop::release(int keycode)
{
    XTestFakeKeyEvent(display(), unsigned(keycode), False, CurrentTime);
    XSync(display(), False);
}

void X11TestDesktop::queue(int keycode, bool down, int delayMs)
{
    // CurrentTime is 0, so the time argument is just the delay in ms after the previous fake
    // event; nothing is flushed here.
    XTestFakeKeyEvent(display(), unsigned(keycode), down ? True : False, CurrentTime + (unsigned long)(delayMs));
}

void X11TestDesktop::sync() { XSync(display(), False); }

quint64 X11TestDesktop::activeWindow()
{
    Display* d = display();
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    quint64 window = 0;
    // Reads one 32-bit WINDOW item; Xlib hands format-32 data back as longs, hence the unsigned
    // long read.
    if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_ACTIVE_WINDOW", False), 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &remaining, &data) == Success &&
        data && count == 1)
        window = *reinterpret_cast<unsigned long*>(data);
    if (data) XFree(data);
    return window;
}

void X11TestDesktop::forgetActiveWindow()
{
    Display* d = display();
    // The sync makes a following activeWindow see the property gone, which then reads as 0.
    XDeleteProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_ACTIVE_WINDOW", False));
    XSync(d, False);
}

bool X11TestDesktop::activate(quint64 window, int timeoutMs)
{
    Display* d = display();
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // from a pager: the window manager obeys
    event.xclient.data.l[1] = CurrentTime;
    // Client messages for the window manager go to the root window with both substructure masks.
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(d, False);
    QDeadlineTimer deadline(timeoutMs);
    while (activeWindow() != window && !deadline.hasExpired()) QTest::qWait(10);
    return activeWindow() == window;
}

X11TestDesktop::WindowTraits X11TestDesktop::windowTraits(quint64 window)
{
    WindowTraits traits;
    Display* d = display();
    if (!d) return traits;
    XWindowAttributes attributes;
    // A zero return leaves the defaults, e.g. for a window that no longer exists.
    if (XGetWindowAttributes(d, Window(window), &attributes)) {
        traits.viewable = attributes.map_state == IsViewable;
        traits.x = attributes.x;
        traits.y = attributes.y;
        traits.overrideRedirect = attributes.override_redirect;
    }
    if (XWMHints* hints = XGetWMHints(d, Window(window))) {
        if (hints->flags & InputHint) traits.acceptsFocus = hints->input;
        XFree(hints);
    }
    // Only the count is kept; an unshaped window reports one bounding rectangle, its own.
    for (int kind : {ShapeBounding, ShapeInput}) {
        int count = 0, ordering = 0;
        XRectangle* rectangles = XShapeGetRectangles(d, Window(window), kind, &count, &ordering);
        if (rectangles) XFree(rectangles);
        (kind == ShapeBounding ? traits.boundingRectangles : traits.inputRectangles) = count;
    }
    return traits;
}
