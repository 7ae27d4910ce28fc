#include "platform/KeyboardLayout.h"

#include "platform/x11/KeyboardLayoutX11.h"
#include "platform/x11/XDisplay.h"

#include <QByteArrayView>
#include <QGuiApplication>
#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace {
std::optional<bool> answerForTesting;

bool choosesAltGr(KeySym symbol)
{
    switch (symbol) {
    case XK_ISO_Level3_Shift:
    case XK_ISO_Level3_Latch:
    case XK_ISO_Level3_Lock:
    case XK_Mode_switch: return true;
    default: return false;
    }
}

int rightAltKeycode(XkbDescPtr xkb)
{
    for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
        const char* name = xkb->names->keys[code].name;
        if (QByteArrayView(name, qstrnlen(name, XkbKeyNameLength)) == "RALT") return code;
    }
    return 0;
}
}  // namespace

bool rightAltIsAltGr(Display* display)
{
    XkbDescPtr xkb = XkbGetMap(display, XkbKeySymsMask | XkbKeyTypesMask, XkbUseCoreKbd);
    if (!xkb) return false;
    bool altGr = false;
    if (XkbGetNames(display, XkbKeyNamesMask, xkb) == Success && xkb->names && xkb->names->keys) {
        if (const int code = rightAltKeycode(xkb)) {
            for (int group = 0; group < XkbKeyNumGroups(xkb, code); ++group) {
                for (int level = 0; level < XkbKeyGroupWidth(xkb, code, group); ++level)
                    altGr = altGr || choosesAltGr(XkbKeySymEntry(xkb, code, level, group));
            }
        }
    }
    XkbFreeKeyboard(xkb, 0, True);
    return altGr;
}

void KeyboardLayout::setRightAltIsAltGrForTesting(std::optional<bool> answer) { answerForTesting = answer; }

bool KeyboardLayout::rightAltIsAltGr()
{
    if (answerForTesting) return *answerForTesting;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    const XDisplayPtr display = openDisplay();
    return display && ::rightAltIsAltGr(display.get());
}
