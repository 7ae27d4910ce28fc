// The shared frame clock: one timer, running only while a subscriber is visible.
#include "ui/kit/FrameClock.h"

#include <QTest>
#include <QWidget>
#include <memory>

class TestFrameClock : public QObject {
    Q_OBJECT

private slots:
    void runsOnlyWhileASubscriberIsVisible();
    void followsTheVisibilityOfTheWindow();
    void framesGoToVisibleSubscribersWithTheClockTime();
    void aCallbackMayUnsubscribeDuringAFrame();
};

namespace {

// Lets the clock see visibility changes, which it reads after the event.
void settle()
{
    // Visibility changes reach the clock through events, so the test runs the event loop before
    // reading isRunning(); otherwise it could still see the previous state.
    QCoreApplication::processEvents();
}

}  // namespace

// Checks each way the clock can start and stop: showing and hiding the subscriber, unsubscribing,
// and destroying the subscribed widget.
void TestFrameClock::runsOnlyWhileASubscriberIsVisible()
{
    FrameClock clock;
    auto widget = std::make_unique<QWidget>();
    clock.subscribe(widget.get(), [](double) {});
    settle();
    QVERIFY(!clock.isRunning());

    widget->show();
    settle();
    QVERIFY(clock.isRunning());

    widget->hide();
    settle();
    QVERIFY(!clock.isRunning());

    widget->show();
    settle();
    QVERIFY(clock.isRunning());
    clock.unsubscribe(widget.get());
    // Unsubscribing stops the clock at once, with no events processed in between.
    QVERIFY(!clock.isRunning());

    clock.subscribe(widget.get(), [](double) {});
    QVERIFY(clock.isRunning());
    // Destroying the only subscriber stops the clock right away, with no settle(), so the clock
    // reacts to the destruction itself.
    widget.reset();
    QVERIFY(!clock.isRunning());
}

void TestFrameClock::followsTheVisibilityOfTheWindow()
{
    FrameClock clock;
    QWidget window;
    auto* first = new QWidget(&window);
    auto* second = new QWidget(&window);
    clock.subscribe(first, [](double) {});
    clock.subscribe(second, [](double) {});
    settle();
    QVERIFY(!clock.isRunning());

    // Both children were never hidden themselves, so they become visible with the window and the
    // clock starts.
    window.show();
    settle();
    QVERIFY(clock.isRunning());

    first->hide();
    settle();
    QVERIFY2(clock.isRunning(), "the second subscriber is still visible");

    window.hide();
    settle();
    QVERIFY(!clock.isRunning());
}

void TestFrameClock::framesGoToVisibleSubscribersWithTheClockTime()
{
    FrameClock clock;
    double now = 812.5;
    clock.setTimeSource([&now] { return now; });
    QWidget window;
    auto* shown = new QWidget(&window);
    auto* hidden = new QWidget(&window);
    // Hidden before the window is shown, so it stays hidden when the window shows and must never
    // get a frame.
    hidden->hide();
    QList<double> shownFrames, hiddenFrames;
    clock.subscribe(shown, [&](double t) { shownFrames.append(t); });
    clock.subscribe(hidden, [&](double t) { hiddenFrames.append(t); });
    window.show();
    settle();

    // A direct tick() delivers one frame at once with the time source's value: 812.5, then 812.516
    // after the step.
    clock.tick();
    now += 0.016;
    clock.tick();
    QCOMPARE(shownFrames, (QList<double>{812.5, 812.516}));
    QVERIFY(hiddenFrames.isEmpty());

    // The real timer delivers frames by itself while running.
    clock.setTimeSource({});
    shownFrames.clear();
    QTRY_VERIFY(shownFrames.size() >= 3);
    QVERIFY(shownFrames.last() > shownFrames.first());
    // The default time counts from 1 January 2001 (about 25 years of seconds by now).
    QVERIFY(shownFrames.last() > 7.5e8);
}

void TestFrameClock::aCallbackMayUnsubscribeDuringAFrame()
{
    FrameClock clock;
    QWidget window;
    auto* a = new QWidget(&window);
    auto* b = new QWidget(&window);
    int framesA = 0, framesB = 0;
    // Each callback unsubscribes both widgets, so the first frame to run leaves no subscribers.
    // Across the two ticks exactly one callback runs, whichever comes first.
    clock.subscribe(a, [&](double) {
        ++framesA;
        clock.unsubscribe(a);
        clock.unsubscribe(b);
    });
    clock.subscribe(b, [&](double) {
        ++framesB;
        clock.unsubscribe(a);
        clock.unsubscribe(b);
    });
    window.show();
    settle();
    clock.tick();
    clock.tick();
    QCOMPARE(framesA + framesB, 1);
    QVERIFY(!clock.isRunning());
}

QTEST_MAIN(TestFrameClock)
#include "tst_frameclock.moc"
