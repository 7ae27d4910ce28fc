// A stop signal ends the event loop in order, so the work tied to quitting runs.
#include "app/QuitOnSignal.h"

#include <QCoreApplication>
#include <QEventLoop>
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
        QObject test;  // the fallback goes with the test
        QTimer::singleShot(5000, &test, [] { QCoreApplication::exit(3); });
        QCOMPARE(QuitOnSignal::exec(), 0);
        QCOMPARE(quitting.count(), 1);
    }

    // The signal comes while the program starts, and the start serves events
    // before the loop runs (by a round of events or a loop of its own, where
    // quitting does nothing yet): the loop still ends once it runs.
    void aSignalBeforeTheLoopEndsItOnceItRuns_data()
    {
        QTest::addColumn<bool>("nestedLoop");
        QTest::newRow("events served") << false;
        QTest::newRow("a nested loop") << true;
    }
    void aSignalBeforeTheLoopEndsItOnceItRuns()
    {
        QFETCH(bool, nestedLoop);
        QuitOnSignal::install();
        QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
        ::raise(SIGTERM);
        if (nestedLoop) {
            QEventLoop loop;
            QTimer::singleShot(300, &loop, &QEventLoop::quit);
            loop.exec();
        } else {
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
        QObject test;  // the fallback goes with the test
        QTimer::singleShot(5000, &test, [] { QCoreApplication::exit(3); });
        QCOMPARE(QuitOnSignal::exec(), 0);
        QCOMPARE(quitting.count(), 1);
    }

    // Inside the running loop a nested loop (a modal dialog) does not keep a
    // stop from ending the program.
    void aSignalInANestedLoopEndsTheProgram()
    {
        QuitOnSignal::install();
        QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
        QTimer::singleShot(0, [] {
            QEventLoop dialog;
            QTimer::singleShot(0, [] { ::raise(SIGTERM); });
            dialog.exec();
        });
        QObject test;  // the fallback goes with the test
        QTimer::singleShot(5000, &test, [] { QCoreApplication::exit(3); });
        QCOMPARE(QuitOnSignal::exec(), 0);
        QCOMPARE(quitting.count(), 1);
    }
};

QTEST_GUILESS_MAIN(QuitOnSignalTest)
#include "tst_quitonsignal.moc"
