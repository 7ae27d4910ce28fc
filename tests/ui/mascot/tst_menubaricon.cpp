// The tray's two duck images: the same head, told apart by the mouth, the beak and the arcs.
#include "ui/mascot/MenuBarIcon.h"

#include <QTest>

class TestMenuBarIcon : public QObject {
    Q_OBJECT

private slots:
    void sizesAndMonochrome();
    void restAndRecordingDiffer_data();
    void restAndRecordingDiffer();
    void sharedIcons();
};

namespace {

constexpr qreal scale = 8;

// Whether the image is inked at a point given with the origin at the bottom-left, y upwards.
bool inked(const QImage& image, double x, double y)
{
    return image.pixelColor(int(x * scale), int((18 - y) * scale)).alpha() > 200;
}

bool clear(const QImage& image, double x, double y)
{
    return image.pixelColor(int(x * scale), int((18 - y) * scale)).alpha() < 40;
}

}  // namespace

void TestMenuBarIcon::sizesAndMonochrome()
{
    for (bool recording : {false, true}) {
        const QImage image = MenuBarIcon::image(recording);
        QCOMPARE(image.size(), QSize(22, 18));
        const QImage big = MenuBarIcon::image(recording, scale);
        QCOMPARE(big.size(), QSize(176, 144));
        QCOMPARE(big.deviceIndependentSize(), QSizeF(22, 18));
        for (int y = 0; y < big.height(); ++y)
            for (int x = 0; x < big.width(); ++x) {
                const QRgb pixel = big.pixel(x, y);
                QVERIFY2(qRed(pixel) == 0 && qGreen(pixel) == 0 && qBlue(pixel) == 0, "only black and clear");
            }
        const QImage white = MenuBarIcon::image(recording, 1, Qt::white);
        QCOMPARE(white.pixelColor(11, 18 - 11).rgb(), QColor(Qt::white).rgb());
    }
}

void TestMenuBarIcon::restAndRecordingDiffer_data()
{
    QTest::addColumn<QPointF>("point");  // origin bottom-left, y up
    QTest::addColumn<int>("atRest");     // 1 inked, 0 clear
    QTest::addColumn<int>("recording");

    QTest::newRow("forehead") << QPointF(11, 11) << 1 << 1;
    QTest::newRow("left eye hole") << QPointF(7.9, 9.6) << 0 << 0;
    QTest::newRow("right eye hole") << QPointF(14.1, 9.6) << 0 << 0;
    QTest::newRow("crest, middle line") << QPointF(11.1, 15.5) << 1 << 1;
    QTest::newRow("chin: head at rest, open mouth recording") << QPointF(11, 2.6) << 1 << 0;
    QTest::newRow("beak at rest, gap below the raised beak") << QPointF(11, 5.3) << 1 << 0;
    QTest::newRow("ring above the resting beak, raised beak") << QPointF(11, 7.6) << 0 << 1;
    QTest::newRow("right sound arc") << QPointF(20.8, 7.6) << 0 << 1;
    QTest::newRow("left sound arc") << QPointF(1.2, 7.6) << 0 << 1;
    QTest::newRow("beside the arcs") << QPointF(20.8, 12.5) << 0 << 0;
}

void TestMenuBarIcon::restAndRecordingDiffer()
{
    QFETCH(QPointF, point);
    QFETCH(int, atRest);
    QFETCH(int, recording);

    const QImage rest = MenuBarIcon::image(false, scale);
    const QImage rec = MenuBarIcon::image(true, scale);
    QVERIFY(atRest ? inked(rest, point.x(), point.y()) : clear(rest, point.x(), point.y()));
    QVERIFY(recording ? inked(rec, point.x(), point.y()) : clear(rec, point.x(), point.y()));
}

void TestMenuBarIcon::sharedIcons()
{
    const QIcon& idle = MenuBarIcon::idle();
    QCOMPARE(&idle, &MenuBarIcon::idle());
    QVERIFY(idle.isMask());
    QVERIFY(MenuBarIcon::recording().isMask());
    QCOMPARE(idle.availableSizes(), (QList<QSize>{QSize(22, 18), QSize(44, 36)}));
    QVERIFY(idle.pixmap(QSize(22, 18)).toImage() != MenuBarIcon::recording().pixmap(QSize(22, 18)).toImage());
}

QTEST_MAIN(TestMenuBarIcon)
#include "tst_menubaricon.moc"
