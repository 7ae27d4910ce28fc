#include "app/SystemClock.h"

#include <QTimer>

namespace {

class QtTimerHandle : public TimerHandle {
public:
    QtTimerHandle(int milliseconds, bool repeating, std::function<void()> fire) : m_timer(new QTimer)
    {
        m_timer->setSingleShot(!repeating);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(fire));
        m_timer->start(milliseconds);
    }

    // The handle may be dropped from inside its own call: stop the timer at
    // once and let the event loop delete it.
    ~QtTimerHandle() override
    {
        m_timer->stop();
        m_timer->deleteLater();
    }

private:
    QTimer* m_timer;
};

}  // namespace

SystemClock::SystemClock()
{
    m_elapsed.start();
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

double SystemClock::monotonic() const
{
    return double(m_elapsed.nsecsElapsed()) / 1e9;
}

std::unique_ptr<TimerHandle> SystemClock::after(int milliseconds, std::function<void()> fire)
{
    return std::make_unique<QtTimerHandle>(milliseconds, false, std::move(fire));
}

std::unique_ptr<TimerHandle> SystemClock::every(int milliseconds, std::function<void()> fire)
{
    return std::make_unique<QtTimerHandle>(milliseconds, true, std::move(fire));
}
