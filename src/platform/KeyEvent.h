#pragma once

#include <QMetaType>
#include <QtGlobal>

// The keys the dictation-key gestures tell apart. Every other key is either
// another modifier (never looked at) or an ordinary key.
enum class PhysicalKey {
    rightAlt,       // XKB key name RALT
    rightSuper,     // RWIN
    rightCtrl,      // RCTL
    fn,             // the key that sends XF86WakeUp, where a keyboard reports Fn at all
    escape,
    shift,          // either Shift key
    otherModifier,  // left Alt, left Ctrl, Caps Lock, AltGr on another key, ...
    other,          // letters, digits, function keys, ...
};

// One key going down or up anywhere on the desktop.
struct KeyEvent {
    bool down = true;
    PhysicalKey key = PhysicalKey::other;
    bool shiftHeld = false;  // a Shift key was held when this key changed
    qint64 timeMs = 0;       // monotonic milliseconds of the source's clock
};

Q_DECLARE_METATYPE(KeyEvent)
