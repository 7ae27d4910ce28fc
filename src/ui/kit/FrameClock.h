#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class QWidget;

// The one clock behind every animation of the program. A widget subscribes
// with a frame callback; it receives frames only while it is visible, and the
// clock runs its single ~60 Hz timer only while at least one subscriber is
// visible. A subscription ends with unsubscribe() or when the widget is
// destroyed.
//
// Times are seconds since 1 January 2001 (UTC) by default, so animations that
// use sine and modulo terms of the time never restart. Tests replace the time
// source and deliver frames by hand with tick().
class FrameClock : public QObject {
    Q_OBJECT
public:
    using TimeSource = std::function<double()>;
    using FrameCallback = std::function<void(double time)>;

    static constexpr int intervalMs = 16;

    explicit FrameClock(QObject* parent = nullptr);
    ~FrameClock() override;

    // The program's clock.
    static FrameClock& shared();

    // Seconds since 1 January 2001, from the wall clock.
    static double systemTime();

    void setTimeSource(TimeSource source);
    double now() const;

    // Subscribing again replaces the widget's callback.
    void subscribe(QWidget* widget, FrameCallback onFrame);
    void unsubscribe(QWidget* widget);
    bool isSubscribed(const QWidget* widget) const;

    // Whether the timer runs, that is whether a subscriber is visible.
    bool isRunning() const { return m_timer.isActive(); }

    // Delivers one frame with the current time to every visible subscriber.
    void tick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();

    TimeSource m_time;
    QTimer m_timer;
    QHash<const QWidget*, FrameCallback> m_subscribers;
    bool m_updatePending = false;
};
