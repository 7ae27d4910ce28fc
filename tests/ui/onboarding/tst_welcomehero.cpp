// The animated welcome: the typing loop, the rings, the entrance springs and
// the painted scene, on a frame clock driven by hand.
#include "ui/kit/FrameClock.h"
#include "ui/onboarding/WelcomeHero.h"
#include "ui/onboarding/WelcomeScene.h"

#include <QImage>
#include <QTest>
#include <cmath>

// Checks the pure Welcome functions (frame, spring, ring, emblem, arrive) at chosen times, and the
// WelcomeHero widget on a ManualClock, where time moves only when a test adds to it.
class TestWelcomeHero : public QObject {
    Q_OBJECT

private slots:
    void framesAtLoopTimes_data();
    void framesAtLoopTimes();
    void springSettlesLikeADampedOscillator_data();
    void springSettlesLikeADampedOscillator();
    void rings_data();
    void rings();
    void entrance_data();
    void entrance();
    void reducedMotionIsAStillFinalPicture();
    void headlineNeverMovesWhileTyping();
    void showingAgainRestartsTheScene();
    void reducedMotionNeverRunsTheClock();
};

namespace {

// A frame clock whose time the test sets.
struct ManualClock {
    // Tests move time only by adding to this value, and elapsed time is measured from the moment
    // of show. So 1000 + 5 reads as 5 s after showing, and the start value itself is never
    // compared.
    double time = 1000;
    FrameClock clock;
    ManualClock()
    {
        // The source reads `time` through the captured `this`, so a ManualClock must stay where it
        // was built and outlive every use of its clock. The tests only ever use it as a local.
        clock.setTimeSource([this] { return time; });
    }
};

// The spring's differential equation x'' = -ω²(x - 1) - 2ζω x' stepped with
// Runge-Kutta from rest at 0, independently of the closed form.
double integrateSpring(double elapsed, double response, double zeta)
{
    // `response` is the period of the undamped swing. For example, 0.5 gives ω = 2π / 0.5 ≈ 12.57
    // rad/s.
    const double omega = 2 * M_PI / response;
    auto accel = [&](double x, double v) { return -omega * omega * (x - 1) - 2 * zeta * omega * v; };
    double x = 0, v = 0;
    // The step count is fixed, so h shrinks with elapsed. At 1.5 s, h = 7.5e-5 s and ωh is about
    // 1e-3, which keeps the fourth-order error far under the 1e-6 the test allows.
    const int steps = 20000;
    const double h = elapsed / steps;
    for (int i = 0; i < steps; ++i) {
        // The k*x values are slope estimates for x (velocities) and the k*v values are estimates
        // for v (accelerations), taken at the start, twice at the midpoint and at the end of the
        // step.
        const double k1x = v, k1v = accel(x, v);
        const double k2x = v + h / 2 * k1v, k2v = accel(x + h / 2 * k1x, v + h / 2 * k1v);
        const double k3x = v + h / 2 * k2v, k3v = accel(x + h / 2 * k2x, v + h / 2 * k2v);
        const double k4x = v + h * k3v, k4v = accel(x + h * k3x, v + h * k3v);
        // These are the classic 1, 2, 2, 1 weights over 6. Both sums use the old x and v, so
        // neither update may move above the other.
        x += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
        v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
    }
    return x;
}

QImage render(WelcomeHero& hero)
{
    // Grabs what the widget paints and converts it to one fixed format, so pixel reads and
    // whole-image equality compare like with like.
    return hero.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The leftmost column in the band [top, bottom) with a pixel that differs
// clearly from the band's top-left corner pixel (the background).
int leftmostInk(const QImage& image, int top, int bottom)
{
    // The corner pixel of the band is taken as the background, so the band must start on a row
    // whose first pixel is background.
    const QRgb background = image.pixel(0, top);
    // The outer loop runs over columns, so the first hit is the leftmost column with ink. A
    // gray-level difference above 60 counts as ink, and -1 means the band has none.
    for (int x = 0; x < image.width(); ++x)
        for (int y = top; y < bottom; ++y) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qGray(p) - qGray(background)) > 60) return x;
        }
    return -1;
}

}  // namespace

void TestWelcomeHero::framesAtLoopTimes_data()
{
    // Each row gives a time t, the prefix of Welcome::typed expected on screen, whether the beak
    // moves, and the caret opacity.
    QTest::addColumn<double>("t");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("beakMoves");
    QTest::addColumn<double>("caret");

    // Before typing the caret blinks: on for the first 0.55 s of each second.
    QTest::newRow("waiting, caret on") << 0.5 << "" << false << 1.0;
    // The expected caret values follow the fraction of the total time t, not of the loop time. 7.7
    // has fraction 0.7, so the caret is off, while 8.2 has fraction 0.2, so it is on. Only while
    // typing or erasing does it stay at 1 regardless, as at 1.72.
    QTest::newRow("waiting, caret off") << 0.7 << "" << false << 0.0;
    QTest::newRow("typing") << 1.5 << "It t" << true << 1.0;
    QTest::newRow("typing, caret stays on") << 1.72 << "It typ" << true << 1.0;
    QTest::newRow("complete, caret on") << 3.0 + 0.2 << "It types." << false << 1.0;
    QTest::newRow("complete, caret off") << 3.8 << "It types." << false << 0.0;
    QTest::newRow("erasing") << 6.62 << "It ty" << true << 1.0;
    QTest::newRow("erased, beak still moves") << 7.0 << "" << true << 1.0;
    // The rows imply a 7.4 s loop: 7.7 is 0.3 s into the second loop, and the text is empty again.
    QTest::newRow("loop restarted, quiet") << 7.4 + 0.3 << "" << false << 0.0;
    QTest::newRow("loop restarted, caret on") << 7.4 + 0.8 << "" << false << 1.0;
    // 3 × 7.4 + 1.5 = 23.7 must match the 1.5 s row exactly, so the loop wraps the same way every
    // time.
    QTest::newRow("third loop, typing") << 3 * 7.4 + 1.5 << "It t" << true << 1.0;
    QTest::newRow("third loop, complete") << 3 * 7.4 + 3.2 << "It types." << false << 1.0;
}

void TestWelcomeHero::framesAtLoopTimes()
{
    QFETCH(double, t);
    QFETCH(QString, text);
    QFETCH(bool, beakMoves);
    QFETCH(double, caret);

    // The second argument is reduced motion. Passing false gives the animated frame.
    const Welcome::Frame frame = Welcome::frame(t, false);
    QCOMPARE(Welcome::typed.left(frame.letters), text);
    QCOMPARE(frame.typing, beakMoves);
    QCOMPARE(frame.caretOpacity, caret);
    // loopTime wraps into [0, loop) for every t, including the third-loop rows.
    QVERIFY(frame.loopTime >= 0 && frame.loopTime < Welcome::loop);
    QVERIFY(frame.rings);

    // A moving beak opens and closes within 0...0.85 from frame to frame.
    const Welcome::Frame later = Welcome::frame(t + 0.04, false);
    if (beakMoves) {
        QVERIFY(frame.beakOpen >= 0 && frame.beakOpen <= 0.85);
        QVERIFY(later.typing);
        QVERIFY(std::abs(later.beakOpen - frame.beakOpen) > 0.05);
    } else {
        QCOMPARE(frame.beakOpen, 0.0);
    }
}

void TestWelcomeHero::springSettlesLikeADampedOscillator_data()
{
    QTest::addColumn<double>("response");
    QTest::addColumn<double>("damping");
    QTest::addColumn<double>("elapsed");

    // Each row gives a response period, a damping ratio ζ and an elapsed time. The first six rows
    // are underdamped (ζ < 1), so they swing past 1.
    QTest::newRow("emblem, early") << 0.55 << 0.6 << 0.1;
    QTest::newRow("emblem, overshoot") << 0.55 << 0.6 << 0.34375;
    QTest::newRow("emblem, settling") << 0.55 << 0.6 << 0.8;
    QTest::newRow("arrive, early") << 0.5 << 0.65 << 0.05;
    QTest::newRow("arrive, overshoot") << 0.5 << 0.65 << 0.33;
    QTest::newRow("arrive, late") << 0.5 << 0.65 << 1.5;
    // With ζ = 1 and ζ = 2 a damped oscillator has no oscillating term, so these rows check that
    // the closed form still agrees with the integration there.
    QTest::newRow("critically damped") << 0.5 << 1.0 << 0.2;
    QTest::newRow("overdamped") << 0.5 << 2.0 << 0.4;
}

void TestWelcomeHero::springSettlesLikeADampedOscillator()
{
    QFETCH(double, response);
    QFETCH(double, damping);
    QFETCH(double, elapsed);

    const double value = Welcome::spring(elapsed, response, damping);
    // Compares against the Runge-Kutta integration, with the value printed on failure.
    QVERIFY2(std::abs(value - integrateSpring(elapsed, response, damping)) < 1e-6, qPrintable(QString::number(value)));
    QCOMPARE(Welcome::spring(0, response, damping), 0.0);
    // Before the start, at 0 s or at a negative time, the spring sits at rest at 0.
    QCOMPARE(Welcome::spring(-1, response, damping), 0.0);
    // At 20 s even the slowest row has settled. For ζ = 2 the slow decay rate is ω(ζ - √(ζ² - 1))
    // ≈ 12.57 × 0.268 ≈ 3.37/s, so after 20 s about e^-67 of the distance is left.
    QVERIFY(std::abs(Welcome::spring(20, response, damping) - 1) < 1e-9);
}

void TestWelcomeHero::rings_data()
{
    QTest::addColumn<double>("t");
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("opacity");

    // A ring lives 2.4 s. Its scale grows linearly from 1 to 1.55 while its opacity falls from
    // 0.45 to 0, so at 1.2 s it is halfway: 1.275 and 0.225.
    QTest::newRow("first ring born") << 0.0 << 0 << 1.0 << 0.45;
    QTest::newRow("first ring half way") << 1.2 << 0 << 1.275 << 0.225;
    // Ring i starts 0.8 s (a third of the cycle) ahead of ring i - 1. So at 0 s ring 1 is already
    // a third on, at 1 + 0.55/3.
    QTest::newRow("second ring a third on") << 0.0 << 1 << 1.0 + 0.55 / 3 << 0.45 * 2 / 3;
    // Ring 2 is 1.6 s ahead. At 2.3 s its phase is (2.3 + 1.6) mod 2.4 = 1.5, which is 0.625 of
    // the cycle. That gives scale 1 + 0.55 × 0.625 = 1.34375 and opacity 0.45 × 0.375 = 0.16875.
    QTest::newRow("third ring wrapped round") << 2.3 << 2 << 1.34375 << 0.16875;
    // 12.6 mod 2.4 = 0.6, a quarter of the cycle: scale 1.1375, opacity 0.3375.
    QTest::newRow("first ring reborn") << 2.4 * 5 + 0.6 << 0 << 1.1375 << 0.3375;
}

void TestWelcomeHero::rings()
{
    QFETCH(double, t);
    QFETCH(int, index);
    QFETCH(double, scale);
    QFETCH(double, opacity);

    const Welcome::Ring ring = Welcome::ring(t, index);
    QVERIFY2(std::abs(ring.scale - scale) < 1e-9, qPrintable(QString::number(ring.scale)));
    QVERIFY2(std::abs(ring.opacity - opacity) < 1e-9, qPrintable(QString::number(ring.opacity)));
    // The rings follow one another 0.8 s apart.
    const Welcome::Ring next = Welcome::ring(t + 0.8, (index + 2) % 3);
    QVERIFY(std::abs(next.scale - ring.scale) < 1e-9 && std::abs(next.opacity - ring.opacity) < 1e-9);
    // The frame's own ring states must come from the same function.
    QCOMPARE(Welcome::frame(t, false).ringStates[size_t(index)].scale, ring.scale);
}

void TestWelcomeHero::entrance_data()
{
    QTest::addColumn<double>("sinceShown");
    QTest::addColumn<int>("piece");  // -1 emblem, 0 headline, 1 description, 2... badges
    QTest::addColumn<bool>("started");

    // Each row gives a time since showing, and whether that piece has begun. The emblem begins at
    // once, the headline after 0.12 s, the description after 0.28 s, and each badge later than the
    // one before.
    QTest::newRow("emblem at once") << 0.0 << -1 << false;
    QTest::newRow("emblem growing") << 0.2 << -1 << true;
    QTest::newRow("headline waits") << 0.12 << 0 << false;
    QTest::newRow("headline sliding") << 0.3 << 0 << true;
    QTest::newRow("description waits") << 0.28 << 1 << false;
    QTest::newRow("first badge waits") << 0.45 << 2 << false;
    QTest::newRow("first badge pops") << 0.6 << 2 << true;
    QTest::newRow("last badge waits") << 0.75 << 4 << false;
    QTest::newRow("last badge pops") << 0.9 << 4 << true;
}

void TestWelcomeHero::entrance()
{
    QFETCH(double, sinceShown);
    QFETCH(int, piece);
    QFETCH(bool, started);

    // Maps the piece index onto its entrance call. Only the badges pass true as the third argument
    // to arrive.
    auto at = [piece](double time, bool reduced) {
        if (piece < 0) return Welcome::emblem(time, reduced);
        if (piece == 0) return Welcome::arrive(time, Welcome::headlineDelay, false, reduced);
        if (piece == 1) return Welcome::arrive(time, Welcome::descriptionDelay, false, reduced);
        return Welcome::arrive(time, Welcome::badgeDelay(piece - 2), true, reduced);
    };
    const Welcome::Placement now = at(sinceShown, false);
    if (!started) {
        QCOMPARE(now.opacity, 0.0);
        // Before starting, the pieces sit invisible at their start pose. The emblem is scaled to
        // 0.4 and the badges to 0.6. The headline and description are at full scale but 14 below
        // their place.
        const double startScale = piece < 0 ? 0.4 : piece >= 2 ? 0.6 : 1.0;
        QCOMPARE(now.scale, startScale);
        QCOMPARE(now.offsetY, piece == 0 || piece == 1 ? 14.0 : 0.0);
    } else {
        QVERIFY(now.opacity > 0);
    }
    // Later every piece stands in place, and with reduced motion at once.
    for (const auto& settled : {at(6, false), at(0, true)}) {
        QVERIFY(std::abs(settled.opacity - 1) < 1e-6);
        QVERIFY(std::abs(settled.scale - 1) < 1e-6);
        QVERIFY(std::abs(settled.offsetY) < 1e-6);
    }
}

void TestWelcomeHero::reducedMotionIsAStillFinalPicture()
{
    // The times cover before typing, a loop end, and far beyond any loop. Reduced motion ignores
    // all of them.
    for (const double t : {0.0, 0.5, 6.9, 123.4}) {
        const Welcome::Frame frame = Welcome::frame(t, true);
        QCOMPARE(frame.letters, int(Welcome::typed.size()));
        QVERIFY(!frame.typing);
        QCOMPARE(frame.beakOpen, 0.0);
        QCOMPARE(frame.caretOpacity, 0.0);
        QCOMPARE(frame.glowScale, 1.0);
        QCOMPARE(frame.bob, 0.0);
        QVERIFY(!frame.rings);
    }

    ManualClock manual;
    // The third argument turns reduced motion on.
    WelcomeHero hero(nullptr, &manual.clock, true);
    hero.resize(hero.sizeHint());
    hero.show();
    const QImage first = render(hero);
    // Advancing the clock must not change a single pixel.
    manual.time += 4.321;
    QCOMPARE(render(hero), first);

    // The same scene, animated and long settled, has the same text and badges:
    // only the emblem differs (rings, glow, bob).
    ManualClock other;
    WelcomeHero animated(nullptr, &other.clock, false);
    animated.resize(hero.size());
    animated.show();
    // Here 18.0 s is 3.2 s into the third loop, with the fraction 0.0, so the caret is on. By then
    // every entrance has settled, as entrance() checks at 6 s.
    other.time += 7.4 * 2 + 3.2;  // the full text, caret on
    const QImage settled = render(animated);
    // One pixel inside the headline rect, so the band holds only headline ink.
    const int textTop = int(hero.headlineRect().top()) + 1;
    // Below the headline (description and badges) the pictures agree.
    const int below = int(hero.headlineRect().bottom()) + 2;
    QCOMPARE(first.copy(0, below, first.width(), first.height() - below),
             settled.copy(0, below, settled.width(), settled.height() - below));
    // Within the headline band, only the leftmost ink column is compared, because the animated
    // caret is on while the still picture's caret is at 0.
    QVERIFY(leftmostInk(first, textTop, below - 2) == leftmostInk(settled, textTop, below - 2));
}

void TestWelcomeHero::headlineNeverMovesWhileTyping()
{
    ManualClock manual;
    WelcomeHero hero(nullptr, &manual.clock, false);
    hero.resize(hero.sizeHint());
    hero.show();
    const double shownAt = manual.time;
    const QRectF headline = hero.headlineRect();
    // Stays one pixel inside the rect on both edges, so leftmostInk reads only headline rows.
    const int top = int(headline.top()) + 1;
    const int bottom = int(headline.bottom()) - 1;

    int left = -1;
    // These times fall in the second loop: quiet, waiting, typing, complete, erasing and erased.
    // The text's start must not shift in any of them.
    for (const double t : {7.4 + 0.3, 7.4 + 1.25, 7.4 + 1.5, 7.4 + 3.2, 7.4 + 6.62, 7.4 + 7.0}) {
        manual.time = shownAt + t;
        QCOMPARE(hero.headlineRect(), headline);
        const int ink = leftmostInk(render(hero), top, bottom);
        QVERIFY(ink >= 0);
        // The first reading becomes the reference for all later ones.
        if (left < 0) left = ink;
        QVERIFY2(ink == left, qPrintable(QStringLiteral("\"Talk.\" moved from %1 to %2 at %3 s").arg(left).arg(ink).arg(t)));
    }
    // The room for the typed text and its caret is always there.
    QVERIFY(headline.width() > hero.fontMetrics().horizontalAdvance(Welcome::talk + Welcome::typed));
}

void TestWelcomeHero::showingAgainRestartsTheScene()
{
    ManualClock manual;
    WelcomeHero hero(nullptr, &manual.clock, false);
    hero.show();
    manual.time += 5;
    // Elapsed time counts from show: 1005 − 1000.
    QCOMPARE(hero.elapsed(), 5.0);
    // At 5 s the text is complete: it is done by 3.2 s and erasing has not started, since that is
    // still under way at 6.62 s.
    QCOMPARE(hero.currentFrame().letters, int(Welcome::typed.size()));
    hero.hide();
    manual.time += 3;
    hero.show();
    // Hiding and showing again restarts the count at 0, although 3 s passed while hidden. With it,
    // the typing and the emblem's entrance restart too.
    QCOMPARE(hero.elapsed(), 0.0);
    QCOMPARE(hero.currentFrame().letters, 0);
    QCOMPARE(Welcome::emblem(hero.elapsed(), false).opacity, 0.0);
}

void TestWelcomeHero::reducedMotionNeverRunsTheClock()
{
    for (const bool reduced : {false, true}) {
        ManualClock manual;
        WelcomeHero hero(nullptr, &manual.clock, reduced);
        hero.show();
        // Lets any start the clock has queued take place before its state is read.
        QCoreApplication::processEvents();
        QCOMPARE(manual.clock.isSubscribed(&hero), !reduced);
        QCOMPARE(manual.clock.isRunning(), !reduced);
    }

    // With only two arguments, reduceMotion follows this variable: "1" turns it on and "0" off.
    // The variable is removed afterwards, so later tests do not see it.
    qputenv("TOVRIN_REDUCE_MOTION", "1");
    QVERIFY(WelcomeHero(nullptr, nullptr).reduceMotion());
    qputenv("TOVRIN_REDUCE_MOTION", "0");
    QVERIFY(!WelcomeHero(nullptr, nullptr).reduceMotion());
    qunsetenv("TOVRIN_REDUCE_MOTION");
}

QTEST_MAIN(TestWelcomeHero)
#include "tst_welcomehero.moc"
