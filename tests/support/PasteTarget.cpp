/*
 * Drives the paste-target helper program through its arguments, its stdin, and the line-based
 * reports on its stdout. A long-lived window process sends ready, text and key lines, which
 * readLines() turns into PasteTarget's fields; static helpers start clipboard-owning or
 * clipboard-reading processes. Text and clipboard data cross the pipes base64-encoded, so spaces
 * and newlines cannot break a line. Every wait spins this process's event loop instead of blocking
 * it, so it keeps answering window-system and clipboard traffic in the meantime.
 */
#include "support/PasteTarget.h"

#include "support/X11TestDesktop.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QFileInfo>
#include <QTest>

PasteTarget::PasteTarget(QObject* parent) : QObject(parent)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &PasteTarget::readLines);
}

// A helper still running is killed, and its exit is awaited for up to 3 seconds.
PasteTarget::~PasteTarget()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

// Built beside the test programs; the benchmarks are built in a folder beside theirs.
QString PasteTarget::programPath()
{
    const QString beside = QCoreApplication::applicationDirPath() + "/paste-target";
    if (QFileInfo::exists(beside)) return beside;
    return QCoreApplication::applicationDirPath() + "/../tests/paste-target";
}

bool PasteTarget::open(const QString& windowClass, const QString& instance, int timeoutMs, const QStringList& options)
{
    // For example, open("Editor", "ed") runs paste-target window --class Editor --instance ed,
    // followed by any options.
    QStringList args{"window", "--class", windowClass};
    if (!instance.isEmpty()) args << "--instance" << instance;
    args << options;
    m_process.start(programPath(), args);
    if (!m_process.waitForStarted(5000)) return false;
    // One deadline covers both waits: first for the ready line that sets m_window, which ends
    // early if the helper exits, and then for the window to become active.
    QDeadlineTimer deadline(timeoutMs);
    while (m_window == 0 && !deadline.hasExpired() && m_process.state() == QProcess::Running) QTest::qWait(20);
    // The window manager marks the window active a moment after it has the focus.
    while (m_window != 0 && X11TestDesktop::activeWindow() != m_window && !deadline.hasExpired()) QTest::qWait(10);
    // Fails if the helper never reported a window or if it is not the active window by the
    // deadline.
    return m_window != 0 && X11TestDesktop::activeWindow() == m_window;
}

bool PasteTarget::waitForText(const QString& expected, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_text != expected && !deadline.hasExpired()) QTest::qWait(20);
    return m_text == expected;
}

void PasteTarget::setSelectedText(const QString& text)
{
    // Waits for the field to echo the text back, for up to the default 10 seconds; the outcome of
    // that wait is not checked here.
    m_process.write("set " + text.toUtf8().toBase64() + '\n');
    waitForText(text);
}

void PasteTarget::readLines()
{
    // Output can arrive in fragments, so m_pending keeps a trailing partial line until its newline
    // arrives. For example, "ready 123 45" sets window 123 and pid 45; unknown lines are dropped.
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        if (line.startsWith("ready ")) {
            const QList<QByteArray> parts = line.split(' ');
            m_window = parts.value(1).toULongLong();
            m_pid = parts.value(2).toLongLong();
        } else if (line.startsWith("text ")) {
            m_text = QString::fromUtf8(QByteArray::fromBase64(line.mid(5)));
        } else if (line.startsWith("key ")) {
            m_keys << QString::fromUtf8(line.mid(4));
        } else if (line == "dropped paste") {
            m_keys << QStringLiteral("(dropped paste)");
        }
    }
}

// Kills a running process and waits up to 3 seconds before deleting it, so a dropped HelperProcess
// never leaves a child behind.
void ProcessKiller::operator()(QProcess* process) const
{
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(3000);
    }
    delete process;
}

namespace {
// Waits up to 15 seconds for the line plus a newline to appear in the output, stopping early if
// the process ends; the output read here is consumed and not kept.
bool waitForLine(QProcess& process, const QByteArray& line)
{
    QByteArray out;
    QDeadlineTimer deadline(15000);
    while (!out.contains(line + '\n') && !deadline.hasExpired() && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(20);
        out += process.readAllStandardOutput();
        QCoreApplication::processEvents();
    }
    return out.contains(line + '\n');
}

// Counts the clipboard changes by other programs that this process hears of.
// News of a change comes a moment after the change itself (later still on a
// busy machine): a test waits for it, so that it cannot arrive in the middle
// of what the test does next.
class ForeignChanges : public QObject {
public:
    ForeignChanges()
    {
        // Outside a GUI application there is no clipboard to watch, so nothing is connected and
        // heard() succeeds at once.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
        connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            // Only changes to the main clipboard that this process does not own are counted.
            if (mode == QClipboard::Clipboard && !QGuiApplication::clipboard()->ownsClipboard()) ++count;
        });
    }
    bool heard()
    {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return true;
        // Returns true as soon as one change has been counted, or false after 15 seconds.
        return QTest::qWaitFor([this] { return count > 0; }, 15000);
    }

private:
    int count = 0;
};

HelperProcess startOwner(const QList<QPair<QString, QByteArray>>& formats, bool onTake)
{
    HelperProcess process(new QProcess);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args{"own-clipboard"};
    if (onTake) args << "--on-take";
    for (const auto& [type, data] : formats) args << type + '=' + QString::fromLatin1(data.toBase64());
    // The watcher exists before the helper starts, so the change notice cannot come before anyone
    // is listening.
    ForeignChanges changes;
    process->start(PasteTarget::programPath(), args);
    // With onTake the helper only prints "waiting" and has not touched the clipboard yet, so no
    // change is awaited here; takeClipboard() does that later.
    if (waitForLine(*process, onTake ? "waiting" : "owned") && !onTake) changes.heard();
    return process;
}
}  // namespace

HelperProcess PasteTarget::ownClipboard(const QList<QPair<QString, QByteArray>>& formats)
{
    return startOwner(formats, false);
}

HelperProcess PasteTarget::readyToOwnClipboard(const QList<QPair<QString, QByteArray>>& formats)
{
    return startOwner(formats, true);
}

bool PasteTarget::takeClipboard(QProcess& owner)
{
    // As in startOwner, the watcher is created before "take" is sent, so the resulting change
    // cannot be missed.
    ForeignChanges changes;
    owner.write("take\n");
    return waitForLine(owner, "owned") && changes.heard();
}

QHash<QString, QByteArray> PasteTarget::readClipboard(const QStringList& types)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(programPath(), QStringList{"read-clipboard"} + types);
    // Keep serving our own event loop: Tovrin's clipboard may be the one being read.
    QDeadlineTimer deadline(15000);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) QTest::qWait(20);
    QHash<QString, QByteArray> result;
    // Each line is either a type and its base64 data, such as "text/plain aGk=" giving "hi", or a
    // bare type that maps to an empty array.
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray& line : lines) {
        const qsizetype space = line.indexOf(' ');
        if (space > 0) result.insert(QString::fromUtf8(line.left(space)), QByteArray::fromBase64(line.mid(space + 1)));
        else if (!line.isEmpty()) result.insert(QString::fromUtf8(line), QByteArray());
    }
    return result;
}
