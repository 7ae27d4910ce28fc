#include "platform/x11/KeyClassification.h"

#include <X11/XF86keysym.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

bool isModifierKeysym(unsigned long keysym) { return IsModifierKey(keysym); }

PhysicalKey classifyKey(QByteArrayView xkbName, unsigned long keysym)
{
    if (xkbName == "RALT") return PhysicalKey::rightAlt;
    if (xkbName == "RWIN") return PhysicalKey::rightSuper;
    if (xkbName == "RCTL") return PhysicalKey::rightCtrl;
    switch (keysym) {
    case XF86XK_WakeUp: return PhysicalKey::fn;
    case XK_Escape: return PhysicalKey::escape;
    case XK_Shift_L:
    case XK_Shift_R: return PhysicalKey::shift;
    default: break;
    }
    return isModifierKeysym(keysym) ? PhysicalKey::otherModifier : PhysicalKey::other;
}
