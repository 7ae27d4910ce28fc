#include "ui/kit/FrameClock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

namespace {

// 1 January 2001, 00:00 UTC, in seconds since the Unix epoch.
constexpr double referenceDate = 978307200.0;

}  // namespace

FrameClock::FrameClock(QObject* parent)
    : QObject(parent), m_time(&FrameClock::systemTime)
{
    m_timer.setInterval(intervalMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FrameClock::tick);
}

FrameClock::~FrameClock()
{
    for (auto it = m_subscribers.cbegin(); it != m_subscribers.cend(); ++it)
        const_cast<QWidget*>(it.key())->removeEventFilter(this);
}

FrameClock& FrameClock::shared()
{
    static FrameClock* clock = new FrameClock;  // lives as long as the program
    return *clock;
}

double FrameClock::systemTime()
{
    // The wall clock read once, then advanced by a monotonic timer, so frames
    // stay evenly spaced when the system time is adjusted.
    static const double start = QDateTime::currentMSecsSinceEpoch() / 1000.0 - referenceDate;
    static QElapsedTimer elapsed = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return start + elapsed.nsecsElapsed() / 1e9;
}

void FrameClock::setTimeSource(TimeSource source)
{
    m_time = source ? std::move(source) : TimeSource(&FrameClock::systemTime);
}

double FrameClock::now() const
{
    return m_time();
}

void FrameClock::subscribe(QWidget* widget, FrameCallback onFrame)
{
    if (!widget) return;
    if (!m_subscribers.contains(widget)) {
        widget->installEventFilter(this);
        connect(widget, &QObject::destroyed, this, [this, widget] {
            m_subscribers.remove(widget);
            update();
        });
    }
    m_subscribers.insert(widget, std::move(onFrame));
    update();
}

void FrameClock::unsubscribe(QWidget* widget)
{
    if (!widget || !m_subscribers.remove(widget)) return;
    widget->removeEventFilter(this);
    disconnect(widget, &QObject::destroyed, this, nullptr);
    update();
}

bool FrameClock::isSubscribed(const QWidget* widget) const
{
    return m_subscribers.contains(widget);
}

void FrameClock::tick()
{
    const double time = now();
    // A callback may subscribe or unsubscribe widgets: walk a copy.
    const auto subscribers = m_subscribers;
    for (auto it = subscribers.cbegin(); it != subscribers.cend(); ++it) {
        if (!m_subscribers.contains(it.key()) || !it.key()->isVisible()) continue;
        it.value()(time);
    }
}

bool FrameClock::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        // Show and Hide arrive before isVisible() settles for the whole
        // hierarchy: look once the event has been handled.
        if (!m_updatePending) {
            m_updatePending = true;
            QMetaObject::invokeMethod(this, [this] {
                m_updatePending = false;
                update();
            }, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

void FrameClock::update()
{
    bool anyVisible = false;
    for (auto it = m_subscribers.cbegin(); it != m_subscribers.cend() && !anyVisible; ++it)
        anyVisible = it.key()->isVisible();
    if (anyVisible && !m_timer.isActive()) m_timer.start();
    if (!anyVisible && m_timer.isActive()) m_timer.stop();
}
