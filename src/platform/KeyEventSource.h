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

    // Keeps the release of a modifier the user holds from being a lone one:
    // posts a press and release of a key that types nothing and sets off no
    // shortcut, whatever modifiers are held (with Alt or AltGr too). Firefox,
    // for one, opens its menu bar when Alt goes up with no key in between.
    // These keys are Tovrin's own: they are never reported. Nothing happens
    // when not watching or where no such key exists.
    virtual void breakLoneModifier() {}

signals:
    void keyChanged(const KeyEvent& event);
};

// The source of the running session: XInput 2 raw key events on X11, and a
// source that never reports anything where there is no keyboard access.
std::unique_ptr<KeyEventSource> createKeyEventSource();
