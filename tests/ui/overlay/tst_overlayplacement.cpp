// Where the overlay's window goes: the top centre of the usable area of the screen under the pointer.
#include "ui/overlay/OverlayPlacement.h"

#include <QTest>
#include <optional>

using Screen = OverlayPlacement::Screen;
// QTest columns and QFETCH need these types registered as metatypes.
Q_DECLARE_METATYPE(QList<Screen>)
Q_DECLARE_METATYPE(std::optional<QPoint>)

class TestOverlayPlacement : public QObject {
    Q_OBJECT

private slots:
    void origin_data();
    void origin();
};

void TestOverlayPlacement::origin_data()
{
    QTest::addColumn<QList<Screen>>("screens");
    QTest::addColumn<int>("primary");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<std::optional<QPoint>>("expected");

    // A laptop panel with a 32-high top bar, and beside it on the right a
    // display with a 40-high panel at the bottom only.
    const Screen laptop{{0, 0, 1920, 1080}, {0, 32, 1920, 1048}};
    // Each Screen pairs a geometry with a usable area. The expected origin is the usable area's
    // centre minus 170, half of the 340-wide window, and its top minus 12.
    const Screen right{{1920, 0, 1280, 800}, {1920, 0, 1280, 760}};
    const QList<Screen> two{laptop, right};
    const auto at = [](int x, int y) { return std::optional<QPoint>(QPoint(x, y)); };

    // The usable area is 1920 wide with its top at 32. So x = 960 − 170 = 790 and y = 32 − 12 =
    // 20.
    QTest::newRow("pointer on the first screen") << two << 0 << QPoint(400, 700) << at(960 - 170, 32 - 12);
    QTest::newRow("pointer on the second screen") << two << 0 << QPoint(2500, 300) << at(1920 + 640 - 170, -12);
    // Screen rectangles include their left edge, so x = 1920 is on the second screen.
    QTest::newRow("on the seam: the second screen begins there")
        << two << 0 << QPoint(1920, 10) << at(1920 + 640 - 170, -12);
    QTest::newRow("last pixel of the first screen") << two << 0 << QPoint(1919, 10) << at(790, 20);
    // The right screen is only 800 high, so y = 900 misses both screens and placement falls back
    // to the screen at the primary index.
    QTest::newRow("below the shorter screen: on no screen, the primary one")
        << two << 0 << QPoint(2500, 900) << at(790, 20);
    QTest::newRow("on no screen, the second is primary") << two << 1 << QPoint(2500, 900) << at(2390, -12);
    QTest::newRow("second screen left of the primary, lower down")
        << QList<Screen>{laptop, {{-1280, 200, 1280, 1024}, {-1280, 200, 1280, 1024}}} << 0 << QPoint(-5, 600)
        << at(-640 - 170, 188);
    QTest::newRow("odd usable width") << QList<Screen>{{{0, 0, 1366, 768}, {65, 0, 1301, 768}}} << 0
                                      << QPoint(10, 10) << at(65 + 650 - 170, -12);
    // With no screens there is no origin: the result is an empty optional.
    QTest::newRow("no screen at all") << QList<Screen>{} << 0 << QPoint(10, 10) << std::optional<QPoint>();
}

void TestOverlayPlacement::origin()
{
    QFETCH(QList<Screen>, screens);
    QFETCH(int, primary);
    QFETCH(QPoint, pointer);
    QFETCH(std::optional<QPoint>, expected);

    QCOMPARE(OverlayPlacement::origin(pointer, screens, primary), expected);
}

QTEST_MAIN(TestOverlayPlacement)
#include "tst_overlayplacement.moc"
