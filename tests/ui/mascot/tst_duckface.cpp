// The duck's pose for a beak opening and a clock time, and the picture drawn from it.
#include "ui/kit/FrameClock.h"
#include "ui/mascot/DuckFace.h"
#include "ui/mascot/LiveDuck.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <optional>

// Lets std::optional<double> be used as a QTest data column and with QFETCH; blinking_data and
// picture_data use it for the clock time, where an empty optional means the duck has no clock.
Q_DECLARE_METATYPE(std::optional<double>)

class TestDuckFace : public QObject {
    Q_OBJECT

private slots:
    void beakOpening_data();
    void beakOpening();
    void blinking_data();
    void blinking();
    void lifeWithAClock_data();
    void lifeWithAClock();
    void stillDuckAtRest();
    void picture_data();
    void picture();
    void liveDuckFollowsTheFrameClock();
};

namespace {

// Absolute tolerance of 1e-9 for pose values reached through chains of floating-point products,
// such as 2 * 0.55 * 4.6 * open, where exact equality would be too strict.
bool near(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

// The duck drawn at 10 pixels per grid unit.
QImage render(double open, std::optional<double> time)
{
    // Cleared to transparent first, so any pixel the duck leaves uncovered has alpha 0 and fails
    // looksLike's opaque check.
    QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // With an empty time the pose is the still duck; with a time it carries the blink and the
    // clock-driven sway.
    Duck::paint(painter, QRectF(0, 0, 300, 300), Duck::pose(open, time));
    return image;
}

// A grid point as drawn by a still duck: 90 % about (15, 28), 10 px per unit.
QPoint still(double x, double y)
{
    // Example: grid point (15, 21.6) gives x = 15 * 10 = 150 and y = (28 + (21.6 - 28) * 0.9) * 10
    // = 222.4, rounded to 222.
    return QPoint(qRound((15 + (x - 15) * 0.9) * 10), qRound((28 + (y - 28) * 0.9) * 10));
}

// Each colour channel may differ by up to 24 to absorb antialiasing and gradient steps. Alpha must
// be exactly 255, so a half-covered edge pixel never matches.
bool looksLike(QColor pixel, QColor expected)
{
    return std::abs(pixel.red() - expected.red()) <= 24 && std::abs(pixel.green() - expected.green()) <= 24 &&
           std::abs(pixel.blue() - expected.blue()) <= 24 && pixel.alpha() == 255;
}

}  // namespace

void TestDuckFace::beakOpening_data()
{
    QTest::addColumn<double>("open");
    QTest::addColumn<double>("clamped");
    QTest::addColumn<double>("lowerBeakHeight");
    QTest::addColumn<double>("mouthHeight");  // 0: no mouth

    // Every row fits a lower beak height of 3 + 2 * 0.55 * (4.6 * clamped) and a mouth height of
    // 4.6 * clamped. For example, half open gives 3 + 1.1 * 2.3 = 5.53 and a mouth 2.3 tall.
    QTest::newRow("closed") << 0.0 << 0.0 << 3.0 << 0.0;
    QTest::newRow("below 0 draws as 0") << -0.4 << 0.0 << 3.0 << 0.0;
    QTest::newRow("a little: lower beak only") << 0.05 << 0.05 << 3.0 + 2 * 0.55 * 0.23 << 0.0;
    // These two rows put the mouth's cut-off between 0.086 and 0.088, where the mouth would be
    // about 0.396 and 0.405 units tall. Below it, only the lower beak grows.
    QTest::newRow("just below the mouth") << 0.086 << 0.086 << 3.0 + 2 * 0.55 * 4.6 * 0.086 << 0.0;
    QTest::newRow("just above: dark mouth") << 0.088 << 0.088 << 3.0 + 2 * 0.55 * 4.6 * 0.088 << 4.6 * 0.088;
    QTest::newRow("half") << 0.5 << 0.5 << 3.0 + 2 * 0.55 * 2.3 << 2.3;
    QTest::newRow("wide open") << 1.0 << 1.0 << 3.0 + 2 * 0.55 * 4.6 << 4.6;
    QTest::newRow("above 1 draws as 1") << 1.6 << 1.0 << 3.0 + 2 * 0.55 * 4.6 << 4.6;
}

void TestDuckFace::beakOpening()
{
    QFETCH(double, open);
    QFETCH(double, clamped);
    QFETCH(double, lowerBeakHeight);
    QFETCH(double, mouthHeight);

    // No time is given, so only the opening affects the pose.
    const Duck::Pose pose = Duck::pose(open);
    QCOMPARE(pose.open, clamped);
    // The lower beak's top edge stays put while it grows downwards.
    QCOMPARE(pose.lowerBeak.top(), 17.9);
    // Left and width are the same in every row. Only the height depends on the opening.
    QCOMPARE(pose.lowerBeak.left(), 10.7);
    QCOMPARE(pose.lowerBeak.width(), 8.6);
    QVERIFY2(near(pose.lowerBeak.height(), lowerBeakHeight), qPrintable(QString::number(pose.lowerBeak.height())));
    // The mouth is an optional rectangle. It is present exactly when the row expects a positive
    // height.
    QCOMPARE(pose.mouth.has_value(), mouthHeight > 0);
    if (pose.mouth) {
        QVERIFY(near(pose.mouth->height(), mouthHeight));
        // The mouth keeps its top-left corner and width and grows downwards, like the lower beak.
        QCOMPARE(pose.mouth->topLeft(), QPointF(11.7, 19.6));
        QCOMPARE(pose.mouth->width(), 6.6);
    }
}

void TestDuckFace::blinking_data()
{
    QTest::addColumn<std::optional<double>>("time");
    QTest::addColumn<bool>("blinking");

    // The rows fit a 3.4-second period whose blink lasts from the period's start to somewhere
    // between 0.12 s and 0.13 s. Without a clock the duck never blinks.
    QTest::newRow("no clock: never") << std::optional<double>() << false;
    QTest::newRow("start of a period") << std::optional<double>(0.0) << true;
    QTest::newRow("0.12 s in") << std::optional<double>(0.12) << true;
    QTest::newRow("0.13 s in: open again") << std::optional<double>(0.13) << false;
    QTest::newRow("mid period") << std::optional<double>(1.7) << false;
    QTest::newRow("end of a period") << std::optional<double>(3.39) << false;
    QTest::newRow("next period") << std::optional<double>(3.45) << true;
    // A clock counted from 2001: 238,000,000 is a multiple of 3.4.
    QTest::newRow("years of seconds") << std::optional<double>(238000000.05) << true;
    // Here the time is 0.2 s past a multiple of 3.4, so it falls after the blink even at a large
    // clock value.
    QTest::newRow("years of seconds, open") << std::optional<double>(238000000.2) << false;
}

void TestDuckFace::blinking()
{
    QFETCH(std::optional<double>, time);
    QFETCH(bool, blinking);

    // The opening is held at 0.3, so only the clock time varies between rows.
    const Duck::Pose pose = Duck::pose(0.3, time);
    QCOMPARE(pose.blinking, blinking);
    // Both eyes shrink from 4.4 to 0.7 units tall around a fixed centre at y = 13.2. The width and
    // left edges stay the same.
    const double height = blinking ? 0.7 : 4.4;
    for (const QRectF& eye : {pose.leftEye, pose.rightEye}) {
        QVERIFY(near(eye.height(), height));
        QVERIFY(near(eye.center().y(), 13.2));
        QCOMPARE(eye.width(), 3.4);
    }
    QVERIFY(near(pose.leftEye.left(), 7.5));
    QVERIFY(near(pose.rightEye.left(), 19.1));
}

void TestDuckFace::lifeWithAClock_data()
{
    QTest::addColumn<double>("open");
    QTest::addColumn<double>("time");
    QTest::addColumn<double>("wobble");
    QTest::addColumn<double>("rotation");
    QTest::addColumn<double>("scaleX");
    QTest::addColumn<double>("scaleY");

    // At t = π/14, 7t is π/2, so the crest's sine is at its peak. At t = π/11, 5.5t is π/2, so the
    // rocking is at its peak.
    const double crestPeak = M_PI / 14;   // sin(7t) = 1
    const double rockPeak = M_PI / 11;    // sin(5.5t) = 1
    QTest::newRow("closed, crest at its peak")
        << 0.0 << crestPeak << 0.5 << 0.0 << 0.9 << 0.9;
    QTest::newRow("open, crest at its peak")
        << 1.0 << crestPeak << 2.1 << std::sin(5.5 * crestPeak) * 0.11 << 0.9 * 0.95 << 0.9 * 1.09;
    // The wobble is (1.6 * 0.2 + 0.5) * sin(7π/11) = 0.82 * sin(7π/11). The rotation is half of
    // the 0.11 peak at this opening of 0.2.
    QTest::newRow("talking a little, rocking at its peak")
        << 0.2 << rockPeak << (1.6 * 0.2 + 0.5) * std::sin(7 * rockPeak) << 0.5 * 0.11 << 0.9 * 0.99 << 0.9 * 1.018;
    // At an opening of 0.6 the rotation reaches the full 0.11, and the scales are 0.873 and
    // 0.9486.
    QTest::newRow("talking, rocking fully") << 0.6 << rockPeak << (1.6 * 0.6 + 0.5) * std::sin(7 * rockPeak) << 0.11
                                          << 0.9 * 0.97 << 0.9 * 1.054;
}

void TestDuckFace::lifeWithAClock()
{
    QFETCH(double, open);
    QFETCH(double, time);
    QFETCH(double, wobble);
    QFETCH(double, rotation);
    QFETCH(double, scaleX);
    QFETCH(double, scaleY);

    const Duck::Pose pose = Duck::pose(open, time);
    QVERIFY2(near(pose.wobble, wobble), qPrintable(QString::number(pose.wobble)));
    QVERIFY2(near(pose.rotation, rotation), qPrintable(QString::number(pose.rotation)));
    QVERIFY(near(pose.scaleX, scaleX));
    QVERIFY(near(pose.scaleY, scaleY));
    // Only the crest tips sway.
    QCOMPARE(pose.crest[0].p1(), QPointF(12.8, 6.5));
    QVERIFY(near(pose.crest[0].p2().x(), 10.4 + wobble));
    QVERIFY(near(pose.crest[1].p2().x(), 15.3 + wobble));
    QVERIFY(near(pose.crest[2].p2().x(), 19.8 + wobble));
}

void TestDuckFace::stillDuckAtRest()
{
    // With no clock, all motion is zero and the duck is drawn at the still scale of 0.9 on both
    // axes.
    const Duck::Pose pose = Duck::pose(0);
    QCOMPARE(pose.wobble, 0.0);
    QCOMPARE(pose.rotation, 0.0);
    QCOMPARE(pose.scaleX, 0.9);
    QCOMPARE(pose.scaleY, 0.9);
    QVERIFY(!pose.blinking);
    QVERIFY(!pose.mouth);
    // These are the resting crest lines. lifeWithAClock moves their tips sideways by the wobble.
    QCOMPARE(pose.crest[0], QLineF(12.8, 6.5, 10.4, 2.8));
    QCOMPARE(pose.crest[1], QLineF(15, 6.5, 15.3, 1.2));
    QCOMPARE(pose.crest[2], QLineF(17.2, 6.5, 19.8, 2.8));
}

void TestDuckFace::picture_data()
{
    QTest::addColumn<double>("open");
    QTest::addColumn<std::optional<double>>("time");
    QTest::addColumn<QPointF>("gridPoint");
    QTest::addColumn<QColor>("expected");

    // A closed duck with a clock is drawn like a still one (it rocks only while talking).
    const QColor mouth = QColor::fromRgbF(0.43f, 0.09f, 0.09f);
    const QColor eye = QColor::fromRgbF(0.09f, 0.09f, 0.11f);
    const QColor lowerBeak = QColor::fromRgbF(0.95f, 0.42f, 0.07f);
    const QColor headMiddle = QColor::fromRgbF(1, 0.85f, 0.3f);
    const QColor cheek = QColor::fromRgbF(1, 0.67f, 0.5f);  // pink at 0.6 over the head
    const std::optional<double> none;

    QTest::newRow("wide open: dark mouth below the upper beak") << 1.0 << none << QPointF(15, 21.6) << mouth;
    QTest::newRow("wide open: lower beak under the mouth") << 1.0 << none << QPointF(15, 24.5) << lowerBeak;
    QTest::newRow("closed: lower beak under the upper") << 0.0 << none << QPointF(15, 20.8) << lowerBeak;
    // With no mouth, the point below the beak shows the head's fill.
    QTest::newRow("closed: no mouth, head below the beak") << 0.0 << none << QPointF(15, 22.5) << QColor::fromRgbF(1, 0.8f, 0.24f);
    QTest::newRow("eye open: dark above its middle") << 0.0 << none << QPointF(9.2, 14.6) << eye;
    QTest::newRow("catch-light") << 0.0 << none << QPointF(9.75, 12.4) << QColor(Qt::white);
    // 3400 s is a whole number of 3.4-second periods, so the duck is at the start of a blink.
    // Because it is closed, it is drawn unmoved and still() maps the point correctly.
    QTest::newRow("blinking: head above the eye line") << 0.0 << std::optional<double>(3.4 * 1000)
                                                       << QPointF(9.2, 14.6) << QColor::fromRgbF(1, 0.87f, 0.36f);
    // The blinking eye is drawn without its catch-light, so the head's colour shows at that point.
    QTest::newRow("blinking: no catch-light") << 0.0 << std::optional<double>(3.4 * 1000) << QPointF(20.8, 12.4)
                                              << QColor::fromRgbF(1, 0.88f, 0.39f);
    QTest::newRow("cheek") << 0.0 << none << QPointF(24.4, 17.6) << cheek;
    QTest::newRow("head, middle of its gradient") << 0.0 << none << QPointF(8, 16) << headMiddle;
}

void TestDuckFace::picture()
{
    QFETCH(double, open);
    QFETCH(std::optional<double>, time);
    QFETCH(QPointF, gridPoint);
    QFETCH(QColor, expected);

    const QImage image = render(open, time);
    // The grid point goes through the still duck's 90 % mapping, which is valid for every row
    // because each row is either clockless or closed.
    const QPoint at = still(gridPoint.x(), gridPoint.y());
    const QColor pixel = image.pixelColor(at);
    QVERIFY2(looksLike(pixel, expected), qPrintable(QStringLiteral("pixel %1 at %2,%3, expected %4")
                                                        .arg(pixel.name(QColor::HexArgb))
                                                        .arg(at.x())
                                                        .arg(at.y())
                                                        .arg(expected.name(QColor::HexArgb))));
}

void TestDuckFace::liveDuckFollowsTheFrameClock()
{
    // The time source captures now by reference, so the clock reads whatever the test last wrote,
    // and tick() moves frames forward by hand.
    FrameClock clock;
    double now = 1000.0;
    clock.setTimeSource([&now] { return now; });
    QWidget window;
    auto* duck = new LiveDuck(30, &window, &clock);
    // Showing the window and processing events starts the clock for the visible duck. Hiding it at
    // the end stops the clock again.
    window.show();
    QCoreApplication::processEvents();
    QVERIFY(clock.isRunning());

    now = 1001.0;
    clock.tick();
    // After a tick, the duck's time is exactly the clock's current time.
    QCOMPARE(duck->time(), std::optional<double>(1001.0));

    // An opening glides on an ease-out curve: past half-way at half the time.
    duck->setTargetOpen(1.0, 0.09);
    now += 0.045;
    clock.tick();
    QVERIFY2(duck->open() > 0.5 && duck->open() < 1.0, qPrintable(QString::number(duck->open())));
    now += 0.045;
    clock.tick();
    // Once the full 0.09 s has passed, the opening is exactly the target, not an approximation.
    QCOMPARE(duck->open(), 1.0);

    // Without a duration, the new opening takes effect at once, with no tick needed.
    duck->setTargetOpen(0.25);
    QCOMPARE(duck->open(), 0.25);

    window.hide();
    QCoreApplication::processEvents();
    QVERIFY(!clock.isRunning());
}

QTEST_MAIN(TestDuckFace)
#include "tst_duckface.moc"
