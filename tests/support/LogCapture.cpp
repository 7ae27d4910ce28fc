/*
 * Swaps in a handler that appends each message's text, dropping type and context, to one
 * mutex-guarded list shared by every instance; each constructor empties the list, and the
 * destructor restores the handler it replaced.
 */
#include "support/LogCapture.h"

#include <QMutex>

namespace {
QMutex mutex;
QStringList captured;

void collect(QtMsgType, const QMessageLogContext&, const QString& message)
{
    QMutexLocker lock(&mutex);
    captured.append(message);
}
}  // namespace

LogCapture::LogCapture()
{
    QMutexLocker lock(&mutex);
    captured.clear();
    // The handler is installed while the lock is held, so no message can reach the list before it
    // has been cleared.
    m_previous = qInstallMessageHandler(collect);
}

LogCapture::~LogCapture() { qInstallMessageHandler(m_previous); }

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&mutex);
    return captured;
}

QStringList LogCapture::linesStartingWith(const QString& prefix) const
{
    QStringList result;
    for (const QString& line : lines())
        if (line.startsWith(prefix)) result.append(line);
    return result;
}
