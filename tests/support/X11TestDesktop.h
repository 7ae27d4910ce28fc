#pragma once

#include <QByteArray>
#include <QtGlobal>

// Key presses sent with XTest from the test itself (xdotool's keydown presses
// Alt_L before Alt_R), and window activation through the window manager.
namespace X11TestDesktop {

// The keycode of an XKB key name ("RALT", "ESC", "AC01") on the running server; 0 when unknown.
int keycode(const QByteArray& xkbName);
// The keycode that types a keysym named like "XF86WakeUp" or "Shift_L"; 0 when none.
int keycodeOfKeysym(const char* keysymName);
void press(int keycode);
void release(int keycode);
// Queues a press or release for the server to play `delayMs` after what this
// client sent before (XTest's own delay), without waiting: key events sent in
// one go keep their spacing in server time however busy this process is.
// sync() returns once the server has played everything queued.
void queue(int keycode, bool down, int delayMs);
void sync();

// Asks the window manager to activate the window and waits until _NET_ACTIVE_WINDOW says so.
bool activate(quint64 window, int timeoutMs = 5000);
quint64 activeWindow();
// Removes _NET_ACTIVE_WINDOW from the root window, as on a window manager that sets none
// (this one sets it again at the next change of focus).
void forgetActiveWindow();

// What the X server knows about one of our own windows.
struct WindowTraits {
    bool viewable = false;
    int x = 0, y = 0;  // of a window that is a child of the root
    bool overrideRedirect = false;
    bool acceptsFocus = true;    // WM_HINTS input: true unless the hint says false
    int boundingRectangles = 0;  // the outline's shape; 1 for a plain rectangle
    int inputRectangles = 0;     // 0: every click passes through
};
WindowTraits windowTraits(quint64 window);

}  // namespace X11TestDesktop
