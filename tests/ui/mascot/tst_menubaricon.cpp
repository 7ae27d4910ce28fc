// The tray's duck images: the same head, told apart by the mouth, the beak and
// the arcs, drawn so they read on a panel of any colour.
#include "ui/mascot/MenuBarIcon.h"

#include <QPainter>
#include <QTest>
#include <cmath>

class TestMenuBarIcon : public QObject {
    Q_OBJECT

private slots:
    void sizesAndTones();
    void restAndRecordingDiffer_data();
    void restAndRecordingDiffer();
    void readableOnAnyPanel_data();
    void readableOnAnyPanel();
    void inkFollowsThePalette();
    void sharedIcons();
    void drawnAtTheSizeAPanelAsksFor_data();
    void drawnAtTheSizeAPanelAsksFor();
};

namespace {

constexpr qreal scale = 8;
using MenuBarIcon::Ink;

QColor at(const QImage& image, double x, double y)
{
    return image.pixelColor(int(x * scale), int((18 - y) * scale));
}

// Whether the image shows the duck's ink at a point given with the origin at
// the bottom-left, y upwards; `clear` is transparent or the rim.
bool inked(const QImage& image, double x, double y)
{
    const QColor c = at(image, x, y);
    return c.alpha() > 200 && c.lightness() < 80;
}

bool clear(const QImage& image, double x, double y)
{
    const QColor c = at(image, x, y);
    return c.alpha() < 40 || c.lightness() > 180;
}

double luminance(const QColor& c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette paletteWithWindow(const QColor& window)
{
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    return palette;
}

}  // namespace

void TestMenuBarIcon::sizesAndTones()
{
    for (Ink ink : {Ink::dark, Ink::light})
        for (bool recording : {false, true}) {
            QCOMPARE(MenuBarIcon::image(recording, 1, ink).size(), QSize(22, 18));
            const QImage big = MenuBarIcon::image(recording, scale, ink);
            QCOMPARE(big.size(), QSize(176, 144));
            QCOMPARE(big.deviceIndependentSize(), QSizeF(22, 18));
            // Two greys, the ink and the rim, and their blends: no colour of the application's palette.
            for (int y = 0; y < big.height(); ++y)
                for (int x = 0; x < big.width(); ++x) {
                    const QColor c = big.pixelColor(x, y);
                    if (c.alpha() > 128) QVERIFY2(c.hslSaturation() < 16, "only greys");
                }
        }
}

void TestMenuBarIcon::restAndRecordingDiffer_data()
{
    QTest::addColumn<QPointF>("point");  // origin bottom-left, y up
    QTest::addColumn<int>("atRest");     // 1 inked, 0 clear or rim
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
    QVERIFY(clear(rest, 20.8, 12.5) && at(rest, 20.8, 12.5).alpha() < 40);  // beside the duck: nothing
}

void TestMenuBarIcon::readableOnAnyPanel_data()
{
    QTest::addColumn<QColor>("appWindow");  // the application palette's window colour
    QTest::addColumn<QColor>("panel");
    const QList<std::pair<const char*, QColor>> panels = {
        {"white", QColor(255, 255, 255)},   {"light grey", QColor(220, 218, 213)},
        {"off-white", QColor(0xF6, 0xF5, 0xF4)}, {"mid grey", QColor(128, 128, 128)},
        {"dark grey", QColor(0x35, 0x35, 0x35)}, {"black", QColor(0, 0, 0)}};
    for (const auto& [appName, app] : {std::pair{"light app", QColor(239, 240, 241)}, std::pair{"dark app", QColor(42, 46, 50)}})
        for (const auto& [panelName, panel] : panels)
            QTest::newRow(qPrintable(QStringLiteral("%1 on a %2 panel").arg(appName, panelName))) << app << panel;
}

void TestMenuBarIcon::readableOnAnyPanel()
{
    QFETCH(QColor, appWindow);
    QFETCH(QColor, panel);
    const Ink ink = MenuBarIcon::inkFor(paletteWithWindow(appWindow));
    for (bool recording : {false, true}) {
        for (qreal ratio : {1.0, 2.0}) {
            QImage shown(MenuBarIcon::image(recording, ratio, ink).size(), QImage::Format_ARGB32_Premultiplied);
            shown.fill(panel);
            QPainter painter(&shown);
            QImage icon = MenuBarIcon::image(recording, ratio, ink);
            icon.setDevicePixelRatio(1);
            painter.drawImage(0, 0, icon);
            painter.end();
            // Of the pixels the duck covers, enough stand out from the panel by 3:1 to draw its outline.
            int covered = 0, standing = 0;
            for (int y = 0; y < icon.height(); ++y)
                for (int x = 0; x < icon.width(); ++x) {
                    if (icon.pixelColor(x, y).alpha() < 128) continue;
                    ++covered;
                    if (contrast(shown.pixelColor(x, y), panel) >= 3) ++standing;
                }
            QVERIFY(covered > 0);
            QVERIFY2(standing * 4 >= covered,
                     qPrintable(QStringLiteral("%1 of %2 pixels stand out").arg(standing).arg(covered)));
        }
    }
}

void TestMenuBarIcon::inkFollowsThePalette()
{
    QCOMPARE(MenuBarIcon::inkFor(paletteWithWindow(QColor(239, 240, 241))), Ink::dark);
    QCOMPARE(MenuBarIcon::inkFor(paletteWithWindow(QColor(42, 46, 50))), Ink::light);
    // The duck of each ink reads on the panels of its own theme at full strength.
    QVERIFY(contrast(MenuBarIcon::inkColor(Ink::dark), QColor(220, 218, 213)) >= 4.5);
    QVERIFY(contrast(MenuBarIcon::inkColor(Ink::light), QColor(0x35, 0x35, 0x35)) >= 4.5);
}

void TestMenuBarIcon::sharedIcons()
{
    const QIcon& idle = MenuBarIcon::icon(false, Ink::dark);
    QCOMPARE(&idle, &MenuBarIcon::icon(false, Ink::dark));
    QVERIFY(idle.pixmap(QSize(22, 18)).toImage() != MenuBarIcon::icon(true, Ink::dark).pixmap(QSize(22, 18)).toImage());
    QVERIFY(idle.pixmap(QSize(22, 18)).toImage() != MenuBarIcon::icon(false, Ink::light).pixmap(QSize(22, 18)).toImage());
}

// A panel asks for a square of its own size (a 54-pixel panel at scale 2 for about
// 100 pixels): it gets that square with the duck across its width, drawn at that
// size where it is a usual one, not stretched up from a small one.
void TestMenuBarIcon::drawnAtTheSizeAPanelAsksFor_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("drawnAtThatSize");  // else scaled down from the next drawing up
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) QTest::newRow(qPrintable(QString::number(side))) << side << true;
    QTest::newRow("54") << 54 << false;
    QTest::newRow("100") << 100 << false;
}

void TestMenuBarIcon::drawnAtTheSizeAPanelAsksFor()
{
    QFETCH(int, side);
    QFETCH(bool, drawnAtThatSize);
    for (Ink ink : {Ink::dark, Ink::light})
        for (bool recording : {false, true}) {
            const QImage shown =
                MenuBarIcon::icon(recording, ink).pixmap(QSize(side, side), 1.0).toImage().convertToFormat(
                    QImage::Format_ARGB32_Premultiplied);
            QCOMPARE(shown.size(), QSize(side, side));
            int left = side, right = -1;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    if (shown.pixelColor(x, y).alpha() > 64) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            QVERIFY2(right - left + 1 >= side * 0.7, qPrintable(QStringLiteral("the duck is %1 wide").arg(right - left + 1)));
            if (!drawnAtThatSize) continue;
            QImage drawn = MenuBarIcon::image(recording, side / 22.0, ink);
            drawn.setDevicePixelRatio(1);
            QCOMPARE(shown.copy(0, (side - drawn.height()) / 2, side, drawn.height()), drawn);
        }
}

QTEST_MAIN(TestMenuBarIcon)
#include "tst_menubaricon.moc"
