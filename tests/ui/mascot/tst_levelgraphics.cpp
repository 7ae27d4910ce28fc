// The level graphics: the quack arcs beside the duck and the Home pane's level bars.
#include "ui/kit/FrameClock.h"
#include "ui/mascot/QuackWave.h"
#include "ui/mascot/Waveform.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>

class TestLevelGraphics : public QObject {
    Q_OBJECT

private slots:
    void arcCountsAndOpacity_data();
    void arcCountsAndOpacity();
    void arcShape_data();
    void arcShape();
    void quackWaveSizeAndPicture();
    void waveformBars_data();
    void waveformBars();
    void waveformGlidesToNewLevels();
};

namespace {

// For example, ramp(4) gives 0.25, 0.5, 0.75 and 1.0. The last level is the loudest, so arc 0, the
// newest, is the tallest.
QList<float> ramp(int n)
{
    QList<float> levels;
    for (int i = 0; i < n; ++i) levels.append(float(i + 1) / float(n));
    return levels;
}

}  // namespace

void TestLevelGraphics::arcCountsAndOpacity_data()
{
    QTest::addColumn<int>("levelCount");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("arcs");

    // The rows fit an arc count of min(number of levels, count). A count of zero or less gives no
    // arcs.
    QTest::newRow("28 levels, count 18") << 28 << 18 << 18;
    QTest::newRow("5 levels, count 18") << 5 << 18 << 5;
    QTest::newRow("count 0") << 28 << 0 << 0;
    QTest::newRow("negative count") << 28 << -3 << 0;
    QTest::newRow("no levels") << 0 << 18 << 0;
}

void TestLevelGraphics::arcCountsAndOpacity()
{
    QFETCH(int, levelCount);
    QFETCH(int, count);
    QFETCH(int, arcs);

    const QList<float> levels = ramp(levelCount);
    // With a height of 26 and a step of 6, arc i sits at x = 6 * i + 1.5 and is centred on y = 13.
    const QList<Quack::Arc> drawn = Quack::arcs(levels, count, 26, 6);
    QCOMPARE(drawn.size(), arcs);
    for (int i = 0; i < drawn.size(); ++i) {
        // The opacity falls by 0.9 / count per arc, however few levels there are.
        QVERIFY(std::abs(drawn[i].opacity - (1 - 0.9 * i / count)) < 1e-9);
        QVERIFY(std::abs(drawn[i].top.x() - (6 * i + 1.5)) < 1e-9);
        // Arc 0 is the newest level, the last of the list.
        const double level = levels[levelCount - 1 - i];
        // The half-height is 10 * level + 2. For a level of 0.5 that is 7, so the arc spans 14
        // units.
        QVERIFY(std::abs(drawn[i].bottom.y() - drawn[i].top.y() - 2 * ((13 - 3) * level + 2)) < 1e-5);
    }
}

void TestLevelGraphics::arcShape_data()
{
    QTest::addColumn<float>("level");
    QTest::addColumn<double>("amp");

    // The level is clamped to 0..1, so the half-height runs from 2 for silence to 12 at full.
    QTest::newRow("silence: 4 tall") << 0.0f << 2.0;
    QTest::newRow("negative counts as 0") << -0.5f << 2.0;
    QTest::newRow("half") << 0.5f << 7.0;
    QTest::newRow("full: nearly the whole height") << 1.0f << 12.0;
    QTest::newRow("above 1 counts as 1") << 3.0f << 12.0;
}

void TestLevelGraphics::arcShape()
{
    QFETCH(float, level);
    QFETCH(double, amp);

    // Arc 0 draws the last level of the list, so the row's level is the one measured. The 0.9 only
    // feeds the older arc.
    const QList<Quack::Arc> drawn = Quack::arcs({0.9f, level}, 18, 26, 6);
    const Quack::Arc& arc = drawn.first();
    QCOMPARE(arc.top, QPointF(1.5, 13 - amp));
    QCOMPARE(arc.bottom, QPointF(1.5, 13 + amp));
    // The control point bulges right by 0.55 * amp. At full level that is 1.5 + 6.6 = 8.1.
    QCOMPARE(arc.control, QPointF(1.5 + 0.55 * amp, 13));
    QCOMPARE(arc.opacity, 1.0);
}

void TestLevelGraphics::quackWaveSizeAndPicture()
{
    QuackWave wave(Qt::red, 18, 26, 6);
    // The width is 18 arcs * 6 + 4 = 112, and the height is the 26 given.
    QCOMPARE(wave.size(), QSize(6 * 18 + 4, 26));

    // Newest level loud, the one before silent: a tall solid arc at the left,
    // a short fainter one beside it.
    wave.setLevels({0.0f, 1.0f});
    QImage image(wave.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    wave.render(&image, {}, {}, QWidget::DrawChildren);
    const QColor newest = image.pixelColor(4, 13);  // the bulge of arc 0
    QVERIFY2(newest.red() > 200 && newest.alpha() > 200, qPrintable(newest.name(QColor::HexArgb)));
    QVERIFY(image.pixelColor(2, 2).alpha() > 100);  // tall: near its top end
    // The older arc is silent, with a half-height of 2, so it spans only y 11 to 15 and leaves y 3
    // empty.
    QCOMPARE(image.pixelColor(8, 3).alpha(), 0);           // the older arc is short
    const QColor older = image.pixelColor(8, 13);
    QVERIFY2(older.alpha() > 0 && older.alpha() < newest.alpha(), qPrintable(older.name(QColor::HexArgb)));
    // Two levels give only two arcs, at x 1.5 and 7.5, so x 40 stays empty.
    QCOMPARE(image.pixelColor(40, 13).alpha(), 0);  // no third arc
}

void TestLevelGraphics::waveformBars_data()
{
    QTest::addColumn<float>("level");
    QTest::addColumn<double>("height");

    // The bar height is 40 * level, with a floor of 3 and no upper limit. For example, 0.05 gives
    // 2, raised to 3, and 1.5 gives 60.
    QTest::newRow("silence: 3 high") << 0.0f << 3.0;
    QTest::newRow("quiet: still 3") << 0.05f << 3.0;
    QTest::newRow("half") << 0.5f << 20.0;
    QTest::newRow("full") << 1.0f << 40.0;
    QTest::newRow("above 1: not limited") << 1.5f << 60.0;
}

void TestLevelGraphics::waveformBars()
{
    QFETCH(float, level);
    QFETCH(double, height);

    // With a bar width of 4 and a gap of 3, bar 1 starts at 4 + 3 = 7.
    const QList<QRectF> bars = Waveform::bars({0.5f, level}, 4, 3, 40);
    QCOMPARE(bars.size(), 2);
    QCOMPARE(bars[1].width(), 4.0);
    QCOMPARE(bars[1].left(), 7.0);
    QVERIFY(std::abs(bars[1].height() - height) < 1e-5);
    // Centred in the 40-high row.
    QVERIFY(std::abs(bars[1].center().y() - 20) < 1e-9);
}

void TestLevelGraphics::waveformGlidesToNewLevels()
{
    FrameClock clock;
    double now = 50;
    clock.setTimeSource([&now] { return now; });
    QWidget window;
    auto* waveform = new Waveform(Qt::green, 4, 3, 40, &window, &clock);
    waveform->setLevels({0.0f, 0.0f});
    window.show();
    QCoreApplication::processEvents();
    // Two bars of 4 with one gap of 3 give a width of 11. The height is the row's 40.
    QCOMPARE(waveform->sizeHint(), QSize(11, 40));
    // Levels set equal to what is already shown need no animation, so the clock stays idle.
    QVERIFY2(!clock.isRunning(), "nothing to animate");

    waveform->setLevels({1.0f, 0.5f});
    QCoreApplication::processEvents();
    QVERIFY(clock.isRunning());
    // After 0.045 s, both bars are between their old and new heights.
    now += 0.045;
    clock.tick();
    const QList<float> halfway = waveform->shownLevels();
    QVERIFY2(halfway[0] > 0.5f && halfway[0] < 1.0f, qPrintable(QString::number(halfway[0])));
    QVERIFY(halfway[1] > 0.25f && halfway[1] < 0.5f);
    // By a total of 0.095 s both bars have reached their targets exactly. The following
    // processEvents lets the idle clock stop.
    now += 0.05;
    clock.tick();
    QCOMPARE(waveform->shownLevels(), (QList<float>{1.0f, 0.5f}));
    QCoreApplication::processEvents();
    QVERIFY2(!clock.isRunning(), "the clock stops once the bars have arrived");
}

QTEST_MAIN(TestLevelGraphics)
#include "tst_levelgraphics.moc"
