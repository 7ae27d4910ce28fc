// test-needs: tray-bottom
// The tray window on a real X server whose tray is a panel along the bottom
// edge that reserves its strip: opened from the icon, or at the pointer, its
// panel shows wholly inside the work area at the size it is drawn at, beside
// the icon or the pointer, and never over the tray's panel. Under a real
// compositing manager the panel has clear rounded corners and casts a shadow
// into the margins around it; without one it has neither.
#include "model/store/Library.h"
#include "support/TestCompositor.h"
#include "support/UiRig.h"
#include "support/X11TestDesktop.h"
#include "ui/shell/TrayIcon.h"
#include "ui/shell/TrayWindow.h"

#include <QCursor>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <optional>

namespace {
QColor screenPixel(QScreen* screen, const QPoint& at)
{
    return screen->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
}

int distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}
}  // namespace

class TrayWindowX11Test : public QObject {
    Q_OBJECT
private slots:
    void opensInsideTheWorkArea_data();
    void opensInsideTheWorkArea();
};

void TrayWindowX11Test::opensInsideTheWorkArea_data()
{
    QTest::addColumn<bool>("fromIcon");
    QTest::addColumn<bool>("composited");
    QTest::newRow("from the icon") << true << false;
    QTest::newRow("at the pointer") << false << false;
    QTest::newRow("from the icon, under a compositor") << true << true;
    QTest::newRow("at the pointer, under a compositor") << false << true;
}

void TrayWindowX11Test::opensInsideTheWorkArea()
{
    QFETCH(bool, fromIcon);
    QFETCH(bool, composited);
    QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
    std::optional<TestCompositor> compositor;
    if (composited) {
        compositor.emplace();
        TOVRIN_REQUIRE_COMPOSITOR(*compositor);
    }
    UiRig rig;
    TranscriptEntry entry;
    entry.text = QStringLiteral("Short.");
    entry.rawText = entry.text;
    entry.appName = QStringLiteral("Mail");
    entry.date = QDateTime::currentDateTime();
    rig.library->add(entry, HistoryRetention::forever);

    TrayIcon tray(rig.env(), {});
    // Once the tray has taken the icon in, it sits on the panel, outside the
    // work area. The icon's reported middle has been seen past the screen's
    // edge while the panel settles; the one screen of this display is its screen.
    QScreen* screen = QGuiApplication::primaryScreen();
    QCOMPARE(QGuiApplication::screens().size(), 1);
    QTRY_VERIFY2_WITH_TIMEOUT(screen->availableGeometry().bottom() < tray.icon()->geometry().top(),
                              qPrintable(QStringLiteral("work area ends at %1, icon at %2,%3")
                                             .arg(screen->availableGeometry().bottom())
                                             .arg(tray.icon()->geometry().x())
                                             .arg(tray.icon()->geometry().y())),
                              10000);
    const QRect icon = tray.icon()->geometry();
    const QRect available = screen->availableGeometry();

    TrayWindow* window = tray.window();
    if (fromIcon) {
        tray.toggleWindow();
    } else {
        QCursor::setPos(screen, available.left() + 3, available.bottom() - 3);
        QTRY_COMPARE(QCursor::pos(screen), QPoint(available.left() + 3, available.bottom() - 3));
        window->popUp({});
    }
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->composited(), composited);
    QCOMPARE(window->panelRect() != window->rect(), composited);
    // A long dictation arrives while it is open: the window grows to three lines of it.
    const int before = window->height();
    entry.text = QStringLiteral("A dictation long enough to fill the three lines the small window gives it, and "
                                "then some more words that will not fit in there at all.");
    entry.date = QDateTime::currentDateTime();
    rig.library->add(entry, HistoryRetention::forever);
    QTRY_VERIFY(window->height() > before);
    QTest::qWait(200);  // placed again at the new size

    // Where the X server has it, at the size it shows, and its panel in it.
    const X11TestDesktop::WindowTraits traits = X11TestDesktop::windowTraits(window->winId());
    QVERIFY(traits.viewable);
    QCOMPARE(QPoint(traits.x, traits.y), window->frameGeometry().topLeft());
    const QRect shown = window->panelRect().translated(traits.x, traits.y);
    QVERIFY2(available.contains(shown), qPrintable(QStringLiteral("shown at %1,%2 %3x%4 in %5,%6 %7x%8")
                                                       .arg(shown.x()).arg(shown.y()).arg(shown.width())
                                                       .arg(shown.height()).arg(available.x()).arg(available.y())
                                                       .arg(available.width()).arg(available.height())));
    QVERIFY(!shown.intersects(icon));
    // Beside the icon or the pointer: down at the panel, not somewhere up the screen.
    QVERIFY(available.bottom() - shown.bottom() <= 12);
    if (fromIcon) {
        QVERIFY(shown.left() <= icon.center().x());
        QVERIFY(icon.center().x() <= shown.right() || shown.right() == available.right());
    } else {
        QCOMPARE(shown.left(), available.left());
    }
    if (!composited) return;

    // On screen: the desktop through the clear corner, and the shadow darkening
    // the desktop just below the panel.
    const QPoint backdropAt(shown.center().x(), window->frameGeometry().top() - 30);
    const QPoint cornerAt = shown.topLeft();
    const QPoint insideAt(shown.center().x(), shown.top() + 4);
    const QPoint shadowAt(shown.center().x(), shown.bottom() + 4);
    QColor backdrop, corner, inside, shadow;
    auto looksComposited = [&] {
        backdrop = screenPixel(screen, backdropAt);
        corner = screenPixel(screen, cornerAt);
        inside = screenPixel(screen, insideAt);
        shadow = screenPixel(screen, shadowAt);
        return distance(corner, backdrop) < distance(corner, inside) && distance(inside, backdrop) > 60
            && shadow.lightness() < backdrop.lightness() - 12;
    };
    QTRY_VERIFY2(looksComposited(), qPrintable(QStringLiteral("desktop %1, corner %2, panel %3, below the panel %4")
                                                   .arg(backdrop.name(), corner.name(), inside.name(), shadow.name())));
}

QTEST_MAIN(TrayWindowX11Test)
#include "tst_traywindow_x11.moc"
