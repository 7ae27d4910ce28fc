#pragma once

#include "app/Services.h"
#include "ui/overlay/OverlayPlacement.h"

#include <QImage>
#include <QObject>
#include <QWidget>
#include <functional>
#include <memory>

class AppState;
class FrameClock;
class OverlayView;

// The overlay's window: frameless, always on top, never focused and never
// hit by the mouse (clicks go to the windows below). It holds the capsule
// centred in its 340 × 76 area and, where a compositor blends transparent
// windows, the capsule's soft shadow. Without a compositor the window is cut
// to the capsule's outline and has no shadow.
class OverlayWindow : public QWidget {
    Q_OBJECT
public:
    explicit OverlayWindow(FrameClock* clock = nullptr);

    OverlayView* view() const { return m_view; }

    void setComposited(bool composited);
    bool composited() const { return m_composited; }

    // The capsule's outline in window coordinates.
    QRect capsuleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setCapsuleWidth(double width);
    void onFrame(double time);
    void updateMask();

    FrameClock& m_clock;
    OverlayView* m_view;
    bool m_composited = true;
    QImage m_shadow;
    QSize m_shadowFor;

    // The capsule's width springs to each new content width.
    double m_width = 0;
    double m_target = 0;
    double m_springFrom = 0;
    double m_springStart = 0;
    bool m_springing = false;
};

// The recording overlay: shows the dictation phase and levels of AppState in
// one window reused across shows, placed each time at the top centre of the
// screen under the pointer.
class RecordingOverlay : public QObject, public OverlayPort {
    Q_OBJECT
public:
    // What the overlay reads from the desktop; tests replace it.
    struct Desktop {
        std::function<QPoint()> pointer;
        std::function<QList<OverlayPlacement::Screen>()> screens;
        std::function<int()> primaryScreen;  // an index into screens()
        std::function<bool()> composited;
        static Desktop system();
    };

    explicit RecordingOverlay(AppState& state, QObject* parent = nullptr);
    RecordingOverlay(AppState& state, Desktop desktop, FrameClock* clock = nullptr, QObject* parent = nullptr);
    ~RecordingOverlay() override;

    void show() override;
    void hide() override;

    OverlayWindow* window() const { return m_window.get(); }

private:
    AppState& m_state;
    Desktop m_desktop;
    std::unique_ptr<OverlayWindow> m_window;
};
