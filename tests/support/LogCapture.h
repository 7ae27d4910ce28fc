#pragma once

#include <QStringList>
#include <QtMessageHandler>

// Collects the program's log lines (qDebug/qWarning/...) while it exists,
// instead of printing them.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;
    // The lines that begin with `prefix`.
    QStringList linesStartingWith(const QString& prefix) const;

private:
    QtMessageHandler m_previous;
};
