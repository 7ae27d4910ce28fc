#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWindow>

// Tells when the window manager sets or changes the frame it draws around a
// top-level window (on X11 the _NET_FRAME_EXTENTS property, which may arrive
// after the window is first shown). Until then the window's frame geometry is
// its bare geometry. Without an X11 session it never signals.
class FrameExtentsWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit FrameExtentsWatch(QWindow* window, QObject* parent = nullptr);
    ~FrameExtentsWatch() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // Queued: by then the window's frame geometry includes the new frame.
    void changed();

private:
    QPointer<QWindow> m_window;
    quint32 m_atom = 0;
};
