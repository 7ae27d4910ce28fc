#pragma once

#include "platform/DesktopSession.h"

#include <QAbstractNativeEventFilter>
#include <functional>

// Sees the selection requests that reach this process's own X connection (Qt's,
// which owns and serves the clipboard) before Qt answers them, and tells who
// asked. Installed on the application when the first observer is set.
class SelectionRequestFilter : public QAbstractNativeEventFilter {
public:
    ~SelectionRequestFilter() override;

    void setObserver(std::function<void(const ClipboardRequest&)> observer);
    // Window ids of one client share the bits above the server's resource-id mask.
    bool sameClient(quint64 window, quint64 other);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    bool connect();

    std::function<void(const ClipboardRequest&)> m_observer;
    bool m_installed = false;
    quint32 m_idMask = 0;
    quint32 m_clipboard = 0, m_targets = 0, m_timestamp = 0;
};
