#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

// A worker of the global pool answers through the application object, which
// outlives the pool's workers (its end waits for them), and the receiver is
// tested there, on the GUI thread: the receiver may go at any moment while
// the worker runs, so the worker never tests it or touches it.
template <typename Answer>
void answerOnGuiThread(QObject* application, const QPointer<QObject>& receiver, Answer answer)
{
    QMetaObject::invokeMethod(
        application,
        [receiver, answer = std::move(answer)]() mutable {
            if (receiver) answer();
        },
        Qt::QueuedConnection);
}
