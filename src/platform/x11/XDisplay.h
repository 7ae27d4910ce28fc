#pragma once

#include <memory>

// RAII for the X connections Tovrin opens itself. Xlib's own header defines
// macros (Status, Bool, None, ...) that clash with Qt's, so headers only see
// the forward declaration; the .cpp files include Xlib after Qt.
struct _XDisplay;

struct XDisplayCloser {
    void operator()(_XDisplay* display) const;
};
using XDisplayPtr = std::unique_ptr<_XDisplay, XDisplayCloser>;

// A private connection to the session's display, or null when there is none.
XDisplayPtr openDisplay();
