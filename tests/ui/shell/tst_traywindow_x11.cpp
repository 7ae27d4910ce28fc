// test-needs: tray-bottom
// The tray window on a real X server whose tray is a panel along the bottom
// edge that reserves its strip: opened from the icon, or at the pointer, its
// panel shows wholly inside the work area at the size it is drawn at, beside
// the icon or the pointer, and never over the tray's panel, also when clear
// margins for a shadow surround it.
#include "model/store/Library.h"
#include "support/UiRig.h"
#include "support/X11TestDesktop.h"
#include "ui/shell/TrayIcon.h"
#include "ui/shell/TrayWindow.h"

#include <QCursor>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>

class TrayWindowX11Test : public QObject {
    Q_OBJECT
private slots:
    void opensInsideTheWorkArea_data();
    void opensInsideTheWorkArea();
};

void TrayWindowX11Test::opensInsideTheWorkArea_data()
{
    QTest::addColumn<bool>("fromIcon");
    QTest::addColumn<bool>("shadowMargins");
    QTest::newRow("from the icon") << true << false;
    QTest::newRow("at the pointer") << false << false;
    QTest::newRow("from the icon, with shadow margins") << true << true;
    QTest::newRow("at the pointer, with shadow margins") << false << true;
}

void TrayWindowX11Test::opensInsideTheWorkArea()
{
    QFETCH(bool, fromIcon);
    QFETCH(bool, shadowMargins);
    QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
    UiRig rig;
    TranscriptEntry entry;
    entry.text = QStringLiteral("Short.");
    entry.rawText = entry.text;
    entry.appName = QStringLiteral("Mail");
    entry.date = QDateTime::currentDateTime();
    rig.library->add(entry, HistoryRetention::forever);

    TrayIcon tray(rig.env(), {});
    // Once the tray has taken the icon in, it sits on the panel, outside the work area.
    QScreen* screen = QGuiApplication::primaryScreen();
    QTRY_VERIFY2_WITH_TIMEOUT(screen->availableGeometry().bottom() < tray.icon()->geometry().top(),
                              qPrintable(QStringLiteral("work area ends at %1, icon at %2,%3")
                                             .arg(screen->availableGeometry().bottom())
                                             .arg(tray.icon()->geometry().x())
                                             .arg(tray.icon()->geometry().y())),
                              10000);
    const QRect icon = tray.icon()->geometry();
    QCOMPARE(QGuiApplication::screenAt(icon.center()), screen);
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
    // Margins as a compositor would have them; where they lie is all that counts here.
    window->setComposited(shadowMargins);
    QCOMPARE(window->panelRect() != window->rect(), shadowMargins);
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
}

QTEST_MAIN(TrayWindowX11Test)
#include "tst_traywindow_x11.moc"
