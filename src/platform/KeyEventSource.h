#pragma once

#include "platform/KeyEvent.h"

#include <QObject>
#include <memory>

// Watches the keys of the whole desktop and reports every press and release
// as `keyChanged` on the thread the source lives in (the GUI thread).
class KeyEventSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Begins watching; replaces any watch already running. False when the
    // desktop does not let this program see its keys.
    virtual bool start() = 0;
    // Ends watching. Safe to call when not watching.
    virtual void stop() = 0;
    virtual bool isWatching() const = 0;

signals:
    void keyChanged(const KeyEvent& event);
};

// The source of the running session: XInput 2 raw key events on X11, and a
// source that never reports anything where there is no keyboard access.
std::unique_ptr<KeyEventSource> createKeyEventSource();
