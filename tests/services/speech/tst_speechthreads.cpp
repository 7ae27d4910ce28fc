// How many threads recognition takes and how they wait, from the cores the
// machine has free, and the wait setting kept out of the programs Tovrin starts.
#include "ThreadWaitPolicy.h"
#include "services/speech/SpeechThreads.h"

#include <QProcess>
#include <QTest>
#include <cstdlib>

class TestSpeechThreads : public QObject {
    Q_OBJECT

private slots:
    void choiceFollowsTheFreeCores_data();
    void choiceFollowsTheFreeCores();
    void idleCoresOverAnInterval_data();
    void idleCoresOverAnInterval();
    void commandSettingStaysOutOfStartedPrograms_data();
    void commandSettingStaysOutOfStartedPrograms();
};

void TestSpeechThreads::choiceFollowsTheFreeCores_data()
{
    QTest::addColumn<int>("cores");
    QTest::addColumn<double>("idle");
    QTest::addColumn<bool>("shortWaits");  // the choice of the command for a headless run
    QTest::addColumn<int>("threads");       // with the command's choice of waits
    QTest::addColumn<int>("threadsIfShort");  // when the waits are short whatever the machine (the window)

    QTest::newRow("idle machine") << 8 << 7.9 << false << 8 << 8;
    QTest::newRow("almost idle: rounded") << 8 << 7.4 << false << 7 << 7;
    QTest::newRow("half the cores busy") << 8 << 4.2 << false << 4 << 4;
    QTest::newRow("a little over half busy") << 8 << 3.6 << false << 4 << 4;
    QTest::newRow("three free: too few for long waits") << 8 << 3.0 << true << 4 << 4;
    QTest::newRow("every core busy") << 8 << 0.0 << true << 4 << 4;
    QTest::newRow("more work than cores") << 8 << -20.0 << true << 4 << 4;
    QTest::newRow("more idle than cores (rounding)") << 8 << 8.4 << false << 8 << 8;
    QTest::newRow("two cores, idle") << 2 << 2.0 << false << 2 << 2;
    QTest::newRow("two cores, one busy") << 2 << 1.0 << true << 2 << 2;
    QTest::newRow("one core") << 1 << 0.0 << true << 1 << 1;
    QTest::newRow("sixteen cores, six free") << 16 << 6.0 << false << 6 << 6;
    QTest::newRow("sixteen cores, two free") << 16 << 2.0 << true << 4 << 4;
}

void TestSpeechThreads::choiceFollowsTheFreeCores()
{
    QFETCH(int, cores);
    QFETCH(double, idle);
    QFETCH(bool, shortWaits);
    QFETCH(int, threads);
    QFETCH(int, threadsIfShort);
    QCOMPARE(bool(tovrin_short_waits(cores, idle)), shortWaits);
    QCOMPARE(tovrin_recognition_threads(cores, idle, shortWaits), threads);
    QCOMPARE(tovrin_recognition_threads(cores, idle, 1), threadsIfShort);
    // Long waits never take more threads than there are free cores (but one).
    if (!tovrin_short_waits(cores, idle)) QVERIFY(threads <= std::max(1, tovrin_free_cores(cores, idle)));
}

void TestSpeechThreads::idleCoresOverAnInterval_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("idleSeconds");  // summed over the cores in the interval
    QTest::addColumn<double>("ownSeconds");   // this process's processor time in it
    QTest::addColumn<bool>("valid");          // both readings succeeded
    QTest::addColumn<double>("expected");     // -1: the interval can't tell

    QTest::newRow("idle machine") << 2.0 << 16.0 << 0.0 << true << 8.0;
    QTest::newRow("half busy") << 2.0 << 8.0 << 0.0 << true << 4.0;
    QTest::newRow("this process's own work counts as free") << 2.0 << 4.0 << 6.0 << true << 5.0;
    // A dictation of a minute, or a long file's piece: the average still tells.
    QTest::newRow("a long interval") << 60.0 << 240.0 << 0.0 << true << 4.0;
    QTest::newRow("more than the cores (tick rounding)") << 1.0 << 8.2 << 0.3 << true << 8.0;
    QTest::newRow("too short to tell") << 0.01 << 0.08 << 0.0 << true << -1.0;
    QTest::newRow("a reading failed") << 2.0 << 16.0 << 0.0 << false << -1.0;
}

void TestSpeechThreads::idleCoresOverAnInterval()
{
    QFETCH(double, seconds);
    QFETCH(double, idleSeconds);
    QFETCH(double, ownSeconds);
    QFETCH(bool, valid);
    QFETCH(double, expected);
    const SpeechThreads::CpuReading before{100.0, 5000.0, 1.0, true};
    const SpeechThreads::CpuReading now{100.0 + seconds, 5000.0 + idleSeconds, 1.0 + ownSeconds, valid};
    const std::optional<double> idle = SpeechThreads::idleBetween(before, now, 8);
    if (expected < 0) {
        QVERIFY(!idle);
    } else {
        QVERIFY(idle);
        QCOMPARE(*idle, expected);
    }
}

void TestSpeechThreads::commandSettingStaysOutOfStartedPrograms_data()
{
    QTest::addColumn<bool>("setByCommand");
    QTest::addColumn<bool>("inherited");
    QTest::newRow("set by the tovrin command") << true << false;
    QTest::newRow("the user's own") << false << true;
}

void TestSpeechThreads::commandSettingStaysOutOfStartedPrograms()
{
    QFETCH(bool, setByCommand);
    QFETCH(bool, inherited);
    // What the command leaves in the environment, as the program finds it at its start.
    setenv("GOMP_SPINCOUNT", "12345", 1);
    if (setByCommand) setenv(TOVRIN_SPINCOUNT_MARK, "1", 1);
    else unsetenv(TOVRIN_SPINCOUNT_MARK);

    SpeechThreads::forgetCommandSetting();

    QProcess child;  // a program Tovrin starts, as the browser or the sound settings
    child.start(QStringLiteral("/usr/bin/env"), QStringList());
    QVERIFY(child.waitForFinished(30000));
    const QByteArray environment = child.readAllStandardOutput();
    QCOMPARE(environment.contains("GOMP_SPINCOUNT=12345"), inherited);
    QVERIFY(!environment.contains(TOVRIN_SPINCOUNT_MARK));
    unsetenv("GOMP_SPINCOUNT");
}

QTEST_GUILESS_MAIN(TestSpeechThreads)
#include "tst_speechthreads.moc"
