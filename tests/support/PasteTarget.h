#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <memory>

// Ends a helper process when dropped.
struct ProcessKiller {
    void operator()(QProcess* process) const;
};
using HelperProcess = std::unique_ptr<QProcess, ProcessKiller>;

// The test program tests/programs/paste-target.cpp, a separate X11 client:
// a window with a focused text field that reports what it receives, or a
// process that owns the clipboard, or a one-shot clipboard reader.
class PasteTarget : public QObject {
    Q_OBJECT
public:
    explicit PasteTarget(QObject* parent = nullptr);
    ~PasteTarget() override;

    static QString programPath();

    // Opens the window (WM_CLASS class and instance as given) and waits until it has the focus
    // and is the active window. `options` are paste-target's window options ("--ignore-paste", ...).
    bool open(const QString& windowClass = QStringLiteral("PasteTarget"), const QString& instance = QString(),
              int timeoutMs = 15000, const QStringList& options = {});
    quint64 window() const { return m_window; }
    qint64 pid() const { return m_pid; }

    // The text field's current text and the key presses it received ("Ctrl+V", "Return", ...).
    QString text() const { return m_text; }
    QStringList keys() const { return m_keys; }
    // Waits until the text field holds `expected`.
    bool waitForText(const QString& expected, int timeoutMs = 10000);
    // Replaces the text and selects all of it.
    void setSelectedText(const QString& text);

    // Starts a process owning the clipboard with these formats; waits until it owns it
    // and (in a GUI program) until this process has heard so.
    static HelperProcess ownClipboard(const QList<QPair<QString, QByteArray>>& formats);
    // Starts such a process that takes the clipboard only when `takeClipboard` tells it to,
    // so a test can time the copy of "another program" to the millisecond.
    static HelperProcess readyToOwnClipboard(const QList<QPair<QString, QByteArray>>& formats);
    static bool takeClipboard(QProcess& owner);  // waits as ownClipboard() does
    // Reads these formats of the clipboard from another process; "formats" maps to the format list.
    static QHash<QString, QByteArray> readClipboard(const QStringList& types);

private:
    void readLines();

    QProcess m_process;
    QByteArray m_pending;
    quint64 m_window = 0;
    qint64 m_pid = 0;
    QString m_text;
    QStringList m_keys;
};
