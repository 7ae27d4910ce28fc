// test-needs: x11
// The shell's windows on a real X server with a window manager: the tray
// window never takes the active window from the application the user was in,
// and the main window leaves the taskbar only when asked and a tray exists.
#include "app/Preferences.h"
#include "platform/FrontmostApp.h"
#include "platform/TaskbarEntry.h"
#include "services/input/TextInserter.h"
#include "support/PasteTarget.h"
#include "support/UiRig.h"
#include "support/X11TestDesktop.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/TrayWindow.h"

#include <QTest>

class ShellX11Test : public QObject {
    Q_OBJECT
private slots:
    void trayWindowLeavesTheActiveWindowAlone();
    void taskbarEntry_data();
    void taskbarEntry();
};

void ShellX11Test::trayWindowLeavesTheActiveWindowAlone()
{
    PasteTarget target;
    QVERIFY(target.open());
    UiRig rig;
    TrayWindow window(rig.env(), {});
    window.popUp(QRect(600, 0, 24, 24));
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(200);
    QCOMPARE(X11TestDesktop::activeWindow(), target.window());
    const auto front = frontmostApplication();
    QVERIFY(front);
    QCOMPARE(front->window, target.window());

    // Once it closes, the text goes where the user was.
    window.hide();
    bool pasted = false;
    TextInserter::insert(QStringLiteral("from the tray"), false, false, this,
                         [&](TextInserter::Outcome outcome) { pasted = outcome == TextInserter::Outcome::pasted; });
    QVERIFY(target.waitForText(QStringLiteral("from the tray")));
    QTRY_VERIFY(pasted);
}

void ShellX11Test::taskbarEntry_data()
{
    QTest::addColumn<bool>("tray");
    QTest::addColumn<bool>("hide");
    QTest::addColumn<bool>("listed");
    QTest::newRow("tray, shown") << true << false << true;
    QTest::newRow("tray, hidden") << true << true << false;
    QTest::newRow("no tray: the setting is ignored") << false << true << true;
}

void ShellX11Test::taskbarEntry()
{
    QFETCH(bool, tray);
    QFETCH(bool, hide);
    QFETCH(bool, listed);
    UiRig rig;
    rig.prefs->setOnboarded(true);
    rig.prefs->setHideDockIcon(hide);
    MainWindow window(rig.env());
    window.setTrayAvailable(tray);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(TaskbarEntry::isShown(window.winId()), listed);

    // Hidden and shown again, it keeps its place.
    window.hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(100);
    QTRY_COMPARE(TaskbarEntry::isShown(window.winId()), listed);

    // The setting acts at once.
    rig.prefs->setHideDockIcon(!hide);
    QTRY_COMPARE(TaskbarEntry::isShown(window.winId()), tray ? !listed : true);
}

QTEST_MAIN(ShellX11Test)
#include "tst_shell_x11.moc"
