/*
 * Reports whether a compositing manager runs: on X11, whether any client owns the _NET_WM_CM_Sn
 * selection of the default screen; other platforms always answer true, and xcb without a display
 * false.
 */
#include "platform/Compositing.h"

#include <QByteArray>
#include <QGuiApplication>
#include <X11/Xlib.h>

namespace Compositing {

bool active()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return false;
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    const Atom atom = XInternAtom(display, selection.constData(), False);
    return XGetSelectionOwner(display, atom) != 0;
}

}  // namespace Compositing
