#include "platform/x11/SelectionRequestFilter.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <xcb/xcb.h>
#include <cstdlib>
#include <memory>

namespace {
xcb_connection_t* qtConnection()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    const auto cookie = xcb_intern_atom(connection, 0, quint16(qstrlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : XCB_ATOM_NONE;
}
}  // namespace

SelectionRequestFilter::~SelectionRequestFilter()
{
    if (m_installed && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool SelectionRequestFilter::connect()
{
    if (m_installed) return true;
    xcb_connection_t* connection = qtConnection();
    if (!connection) return false;
    m_idMask = xcb_get_setup(connection)->resource_id_mask;
    m_clipboard = internAtom(connection, "CLIPBOARD");
    m_targets = internAtom(connection, "TARGETS");
    m_timestamp = internAtom(connection, "TIMESTAMP");
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_installed = true;
    return true;
}

void SelectionRequestFilter::setObserver(std::function<void(const ClipboardRequest&)> observer)
{
    m_observer = std::move(observer);
    connect();
}

bool SelectionRequestFilter::sameClient(quint64 window, quint64 other)
{
    if (!window || !other || !connect()) return false;
    return (window & ~quint64(m_idMask)) == (other & ~quint64(m_idMask));
}

bool SelectionRequestFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!m_observer || eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST) return false;
    const auto* request = static_cast<const xcb_selection_request_event_t*>(message);
    ClipboardRequest seen;
    if (request->selection == XCB_ATOM_PRIMARY) seen.selection = Selection::primary;
    else if (request->selection == m_clipboard) seen.selection = Selection::clipboard;
    else return false;
    seen.requestor = request->requestor;
    seen.formatsOnly = request->target == m_targets || request->target == m_timestamp;
    m_observer(seen);
    return false;  // Qt answers it
}
