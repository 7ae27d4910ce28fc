/*
 * Starts xcompmgr for a test and stops it again, judging readiness by whether
 * Compositing::active() reports a compositor. The constructor records in m_error why it gave up,
 * and leaves m_running false.
 */
#include "support/TestCompositor.h"

#include "platform/Compositing.h"

#include <QStandardPaths>
#include <QTest>

TestCompositor::TestCompositor()
{
    if (Compositing::active()) {
        m_error = QStringLiteral("another compositor already runs");
        return;
    }
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xcompmgr"));
    if (program.isEmpty()) {
        m_error = QStringLiteral("xcompmgr is not installed");
        return;
    }
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start(program, {});
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("xcompmgr did not start: ") + m_process.errorString();
        return;
    }
    // Waits up to 10 s for compositing to appear or the process to exit; the second check tells
    // those two apart.
    m_running = QTest::qWaitFor([this] { return Compositing::active() || m_process.state() != QProcess::Running; },
                                10000)
        && Compositing::active();
    if (!m_running) m_error = QStringLiteral("xcompmgr never took the compositing selection");
}

TestCompositor::~TestCompositor()
{
    // Nothing to stop when the process never started or has already exited.
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    // Terminate is tried first; kill follows only after 3 s without exit.
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    // The server frees the selection when its owner's connection closes.
    if (!QTest::qWaitFor([] { return !Compositing::active(); }, 5000))
        qWarning("Tovrin: the test compositor still holds its selection");
}
