#include "platform/FrameExtentsWatch.h"

#include <QGuiApplication>
#include <memory>
#include <xcb/xcb.h>

namespace {
xcb_connection_t* qtConnection()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}
}  // namespace

FrameExtentsWatch::FrameExtentsWatch(QWindow* window, QObject* parent)
    : QObject(parent)
    , m_window(window)
{
    xcb_connection_t* connection = qtConnection();
    if (!connection || !window) return;
    static const char name[] = "_NET_FRAME_EXTENTS";
    const auto cookie = xcb_intern_atom(connection, 0, quint16(sizeof name - 1), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    if (!reply) return;
    m_atom = reply->atom;
    qApp->installNativeEventFilter(this);
}

FrameExtentsWatch::~FrameExtentsWatch()
{
    if (m_atom && qApp) qApp->removeNativeEventFilter(this);
}

bool FrameExtentsWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!m_atom || !m_window || eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
    if (notify->atom != m_atom || notify->window != m_window->winId()) return false;
    // Qt reads the new frame when it handles this event, after the filters.
    QMetaObject::invokeMethod(this, &FrameExtentsWatch::changed, Qt::QueuedConnection);
    return false;
}
