// A stop signal ends the event loop in order, so the work tied to quitting runs.
#include "app/QuitOnSignal.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <csignal>

class QuitOnSignalTest : public QObject {
    Q_OBJECT
private slots:
    void signalEndsTheLoop_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void signalEndsTheLoop()
    {
        QFETCH(int, signal);
        QuitOnSignal::install();
        QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
        QTimer::singleShot(0, [signal] { ::raise(signal); });
        QTimer::singleShot(5000, [] { QCoreApplication::exit(3); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(quitting.count(), 1);
    }

    // The signal comes while the program starts, and the start serves events
    // before the loop runs: the loop still ends once it runs.
    void aSignalBeforeTheLoopEndsItOnceItRuns()
    {
        QuitOnSignal::install();
        QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
        ::raise(SIGTERM);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QTimer::singleShot(5000, [] { QCoreApplication::exit(3); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(quitting.count(), 1);
    }
};

QTEST_GUILESS_MAIN(QuitOnSignalTest)
#include "tst_quitonsignal.moc"
