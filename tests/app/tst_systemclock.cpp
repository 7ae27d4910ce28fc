// The program's clock: timers fire on the event loop and a dropped handle
// cancels its call, also from inside that call.
#include "app/SystemClock.h"

#include <QTest>

class TestSystemClock : public QObject {
    Q_OBJECT

private slots:
    void singleShotFiresOnce();
    void droppedHandleCancels();
    void repeatingUntilDropped();
    void handleDroppedFromItsOwnCall();
};

void TestSystemClock::singleShotFiresOnce()
{
    SystemClock clock;
    int fired = 0;
    // Comparing 0.029 against the 30 ms asked for leaves one millisecond of slack.
    const double start = clock.monotonic();
    // The handle is kept alive because dropping it cancels the call, as the next test shows.
    auto handle = clock.after(30, [&] { ++fired; });
    QTRY_COMPARE(fired, 1);
    QVERIFY(clock.monotonic() - start >= 0.029);
    // Waiting past the deadline would reveal a second firing.
    QTest::qWait(100);
    QCOMPARE(fired, 1);
}

void TestSystemClock::droppedHandleCancels()
{
    SystemClock clock;
    int fired = 0;
    auto handle = clock.after(30, [&] { ++fired; });
    handle.reset();
    QTest::qWait(100);
    QCOMPARE(fired, 0);
}

void TestSystemClock::repeatingUntilDropped()
{
    SystemClock clock;
    int fired = 0;
    auto handle = clock.every(20, [&] { ++fired; });
    QTRY_VERIFY(fired >= 3);
    // Once the handle is reset, the count must stay frozen through the wait.
    handle.reset();
    const int seen = fired;
    QTest::qWait(100);
    QCOMPARE(fired, seen);
}

void TestSystemClock::handleDroppedFromItsOwnCall()
{
    SystemClock clock;
    int fired = 0;
    // The handle is declared before the call so the lambda can capture it by reference and drop it
    // from inside its own first call.
    std::unique_ptr<TimerHandle> handle;
    handle = clock.every(10, [&] {
        ++fired;
        handle.reset();
    });
    QTRY_COMPARE(fired, 1);
    QTest::qWait(100);
    QCOMPARE(fired, 1);
}

QTEST_GUILESS_MAIN(TestSystemClock)
#include "tst_systemclock.moc"
