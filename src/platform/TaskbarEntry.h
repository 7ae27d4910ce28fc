#pragma once

#include <QtGlobal>

// Whether a top-level window of Tovrin is listed in the desktop's taskbar
// (_NET_WM_STATE_SKIP_TASKBAR on X11). Does nothing without an X11 session.
// The window manager forgets the hint when the window is hidden, so it is set
// again after each show.
namespace TaskbarEntry {
void setShown(quint64 window, bool shown);
// Whether the window is listed (true when it cannot be told).
bool isShown(quint64 window);
}
