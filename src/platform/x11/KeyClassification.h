#pragma once

#include "platform/KeyEvent.h"

#include <QByteArrayView>

// Which gesture key a key is, from its XKB key name (layout-independent, such
// as "RALT") and the keysym it types in the first group without modifiers.
PhysicalKey classifyKey(QByteArrayView xkbName, unsigned long keysym);

// Whether a keysym belongs to a modifier key (Shift, Ctrl, Alt, Super, AltGr, locks).
bool isModifierKeysym(unsigned long keysym);
