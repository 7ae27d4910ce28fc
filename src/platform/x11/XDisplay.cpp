/*
 * Opens the display named by DISPLAY, and closes a connection only when it is non-null.
 */
#include "platform/x11/XDisplay.h"

#include <X11/Xlib.h>

void XDisplayCloser::operator()(_XDisplay* display) const
{
    if (display) XCloseDisplay(display);
}

XDisplayPtr openDisplay() { return XDisplayPtr(XOpenDisplay(nullptr)); }
