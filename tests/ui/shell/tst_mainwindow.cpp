// The main window frame: the first pane from the "pane" setting, switching
// panes, the sidebar footer, the first-run sheet and the error alert.
#include "app/Preferences.h"
#include "services/speech/SpeechEngine.h"
#include "support/UiRig.h"
#include "ui/shell/ErrorAlert.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/Sidebar.h"
#include "ui/shell/SidebarFooter.h"
#include "ui/shell/TrayWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include "model/store/SettingsStore.h"
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>

namespace {
// Stands in for the first-run guide: a widget that says when it is done.
class StandInGuide : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
signals:
    // Emitted by the tests in place of a guide reaching its end.
    void finished();
};

// The text of every row in order, the section headings Personalize and App included, so that an
// index found here is the row's index in the list.
QStringList rowTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// The footer's status line.
const QLabel* statusLabel(const SidebarFooter& footer)
{
    // The footer label whose text equals statusText, or nullptr when no label shows it.
    for (const QLabel* label : footer.findChildren<QLabel*>())
        if (label->text() == footer.statusText()) return label;
    return nullptr;
}

// The pane a view shows: its accessible name where it has one (Home's title
// is a greeting), else its first label, the page title.
QString paneTitle(const MainWindow& window)
{
    // Home has an accessible name because its first label is a greeting; every other pane is named
    // by its first label.
    if (!window.paneView()->accessibleName().isEmpty()) return window.paneView()->accessibleName();
    const auto* title = window.paneView()->findChild<QLabel*>();
    return title ? title->text() : QString();
}
}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void firstPane_data();
    void firstPane();
    void sidebarListsTheSections();
    void switchingBuildsTheViewAnew();
    void clearingTheSelectionShowsHome();
    void arrowKeysSkipTheHeadings_data();
    void arrowKeysSkipTheHeadings();
    void footerFollowsTheState();
    void footerHintFollowsTheSession_data();
    void footerHintFollowsTheSession();
    void sheet_data();
    void sheet();
    void dismissingTheSheetOnboards_data();
    void dismissingTheSheetOnboards();
    void turningOnboardingOffBringsTheSheetBack();
    void alertShowsAndClearsTheError_data();
    void alertShowsAndClearsTheError();
    void alertGoesOverTheSheet();
    void minimumFitsTheScreen_data();
    void minimumFitsTheScreen();
    void noGripBetweenTheColumns();
    void firstSizeFitsTheScreen();
    void aboutComesFirstInTheMenu();
    void ctrlQInTheTrayWindowQuitsOnce_data();
    void ctrlQInTheTrayWindowQuitsOnce();

private:
    // A guarded pointer, so that it goes null when the guide is deleted with its sheet; it holds
    // the guide built last.
    QPointer<StandInGuide> m_guide;
    FirstRunSheet::GuideFactory guideFactory()
    {
        // Each call builds a fresh guide owned by the parent it is given and records it in
        // m_guide. The minimum size keeps the sheet from having no size.
        return [this](QWidget* parent) {
            auto* guide = new StandInGuide(parent);
            guide->setMinimumSize(200, 100);
            m_guide = guide;
            return guide;
        };
    }
};

void MainWindowTest::firstPane_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<Pane>("pane");
    // The stored word must match a pane's key exactly: a capital letter, an empty string, an
    // unknown word or no value at all each fall back to Home.
    QTest::newRow("models") << QVariant(QStringLiteral("models")) << Pane::models;
    QTest::newRow("settings") << QVariant(QStringLiteral("settings")) << Pane::settings;
    QTest::newRow("capitalised") << QVariant(QStringLiteral("Models")) << Pane::home;
    QTest::newRow("empty") << QVariant(QString()) << Pane::home;
    QTest::newRow("unknown word") << QVariant(QStringLiteral("banana")) << Pane::home;
    QTest::newRow("missing") << QVariant() << Pane::home;
}

void MainWindowTest::firstPane()
{
    QFETCH(QVariant, stored);
    QFETCH(Pane, pane);
    UiRig rig;
    // The missing row writes nothing, so the key is absent rather than invalid; the save makes the
    // value readable by the window.
    if (stored.isValid()) rig.prefs->settings().setValue(QStringLiteral("pane"), stored);
    rig.prefs->settings().save();

    MainWindow window(rig.env(), guideFactory());
    QCOMPARE(window.shownPane(), pane);
    QCOMPARE(window.sidebar()->selected(), std::optional(pane));
    QCOMPARE(paneTitle(window), Panes::title(pane));
    // The window never writes the key.
    window.setSection(Pane::files);
    // Compared with what was stored even after switching panes, so switching never writes the key.
    QCOMPARE(rig.prefs->settings().value(QStringLiteral("pane")), stored);
}

void MainWindowTest::sidebarListsTheSections()
{
    UiRig rig;
    MainWindow window(rig.env(), guideFactory());
    QCOMPARE(rowTexts(window.sidebar()->list()),
             (QStringList{"Home", "History", "Files", "Personalize", "Dictionary", "Snippets", "Modes", "App", "Models",
                          "Settings"}));
    // The minimum size comes from minimumFor applied to the screen's available area.
    QCOMPARE(window.minimumSize(), MainWindow::minimumFor(window.screen()->availableGeometry().size()));
    QCOMPARE(window.windowTitle(), QStringLiteral("Tovrin"));
    // No updates in this run: the menu's command is there but disabled.
    QAction* check = nullptr;
    for (QAction* action : window.findChildren<QAction*>())
        if (action->text() == QStringLiteral("Check for Updates…")) check = action;
    // Looked up by text among all the window's actions; with no updater in this run it must exist
    // but be disabled.
    QVERIFY(check);
    QVERIFY(!check->isEnabled());
}

void MainWindowTest::switchingBuildsTheViewAnew()
{
    UiRig rig;
    MainWindow window(rig.env(), guideFactory());
    QListWidget* list = window.sidebar()->list();

    // Guarded, so that it turns null once Home's view is destroyed.
    QPointer<QWidget> home = window.paneView();
    list->setCurrentRow(rowTexts(list).indexOf("Snippets"));
    QCOMPARE(window.section(), std::optional(Pane::snippets));
    QCOMPARE(paneTitle(window), QStringLiteral("Snippets"));
    // Polled, since the old view may be deleted on a later pass of the event loop.
    QTRY_VERIFY(home.isNull());  // the pane left is gone with its state

    // A section header is not a pane: clicking it keeps the pane.
    QListWidgetItem* header = list->item(rowTexts(list).indexOf("App"));
    // Headings are not selectable, so a click on one must leave both the shown section and the
    // sidebar selection on Snippets.
    QVERIFY(!(header->flags() & Qt::ItemIsSelectable));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(header).center());
    QCOMPARE(window.section(), std::optional(Pane::snippets));
    QCOMPARE(window.sidebar()->selected(), std::optional(Pane::snippets));

    QPointer<QWidget> snippets = window.paneView();
    window.setSection(Pane::history);
    window.setSection(Pane::snippets);
    // Returning to Snippets builds a new view. The check also passes when the old view is gone,
    // because a new object could reuse its address.
    QVERIFY(window.paneView() != snippets.data() || snippets.isNull());
    QCOMPARE(list->currentItem()->text(), QStringLiteral("Snippets"));
}

void MainWindowTest::arrowKeysSkipTheHeadings_data()
{
    QTest::addColumn<Pane>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<Pane>("to");
    // Personalize sits between Files and Dictionary, and App between Modes and Models; the arrow
    // keys must pass over both. Home and End go to the first and last pane.
    QTest::newRow("down over Personalize") << Pane::files << int(Qt::Key_Down) << Pane::dictionary;
    QTest::newRow("up over Personalize") << Pane::dictionary << int(Qt::Key_Up) << Pane::files;
    QTest::newRow("down over App") << Pane::modes << int(Qt::Key_Down) << Pane::models;
    QTest::newRow("up over App") << Pane::models << int(Qt::Key_Up) << Pane::modes;
    QTest::newRow("down within a section") << Pane::home << int(Qt::Key_Down) << Pane::history;
    QTest::newRow("up at the top stays") << Pane::home << int(Qt::Key_Up) << Pane::home;
    QTest::newRow("down at the bottom stays") << Pane::settings << int(Qt::Key_Down) << Pane::settings;
    QTest::newRow("home") << Pane::modes << int(Qt::Key_Home) << Pane::home;
    QTest::newRow("end") << Pane::history << int(Qt::Key_End) << Pane::settings;
}

// The arrow keys go from pane to pane: a section heading is never the current row, and the
// detail never shows Home on the way.
void MainWindowTest::arrowKeysSkipTheHeadings()
{
    QFETCH(Pane, from);
    QFETCH(int, key);
    QFETCH(Pane, to);
    UiRig rig;
    MainWindow window(rig.env(), guideFactory());
    window.setSection(from);
    QListWidget* list = window.sidebar()->list();
    bool wentHome = false;
    // chosen with no pane means Home; any such emission during the key press is recorded, even
    // when the final pane is right.
    connect(window.sidebar(), &Sidebar::chosen, this, [&wentHome](std::optional<Pane> pane) { wentHome |= !pane; });
    QTest::keyClick(list, Qt::Key(key));
    QCOMPARE(window.section(), std::optional(to));
    QCOMPARE(window.sidebar()->selected(), std::optional(to));
    QCOMPARE(list->currentItem()->text(), Panes::title(to));
    QVERIFY2(!wentHome, "the detail went to Home on the way");
}

void MainWindowTest::clearingTheSelectionShowsHome()
{
    UiRig rig;
    MainWindow window(rig.env(), guideFactory());
    window.setSection(Pane::models);
    window.sidebar()->list()->clearSelection();
    // With nothing selected there is no section, yet the pane shown is Home.
    QCOMPARE(window.section(), std::nullopt);
    QCOMPARE(window.shownPane(), Pane::home);
    QCOMPARE(paneTitle(window), QStringLiteral("Home"));
    QVERIFY(window.sidebar()->list()->selectedItems().isEmpty());
}

void MainWindowTest::footerFollowsTheState()
{
    UiRig rig;
    rig.prefs->setModelID(QStringLiteral("parakeet-v3"));
    MainWindow window(rig.env(), guideFactory());
    SidebarFooter* footer = window.sidebar()->footer();
    // The model was chosen but not installed; once it is installed the status reads Idle.
    QCOMPARE(footer->statusText(), QStringLiteral("No model downloaded"));
    QCOMPARE(footer->keyText(), QStringLiteral("Right Alt"));

    rig.install(QStringLiteral("parakeet-v3"));
    QCOMPARE(footer->statusText(), QStringLiteral("Idle"));

    rig.state->startRecording(false);
    QCOMPARE(footer->statusText(), QStringLiteral("Listening"));
    // Recording sets the status to Listening in red; cancelling it returns the state to idle
    // before the permission checks.
    QCOMPARE(footer->statusTone(), StatusTone::red);
    rig.state->cancelRecording();

    rig.controller.permissions.access = false;
    rig.state->refreshPermissions();
    // With access denied outside Wayland, the status has no tooltip.
    QCOMPARE(footer->statusText(), QStringLiteral("Keyboard access needed"));
    const QLabel* status = statusLabel(*footer);
    QVERIFY(status);
    QVERIFY(status->toolTip().isEmpty());
    // In a Wayland session no access can be had: the footer says what would help,
    // short enough for the narrowest sidebar, and the whole sentence under the pointer.
    rig.controller.permissions.wayland = true;
    rig.controller.permissions.access = true;
    rig.state->refreshPermissions();
    rig.controller.permissions.access = false;
    rig.state->refreshPermissions();
    QCOMPARE(footer->statusText(), QStringLiteral("Key and paste need X11"));
    // The tooltip holds the whole sentence, and the accessible description repeats it for screen
    // readers.
    QVERIFY(status->toolTip().startsWith(QStringLiteral("The dictation key and pasting need an X11 session")));
    QCOMPARE(status->accessibleDescription(), status->toolTip());
    window.resize(window.minimumSize());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The sidebar is forced down to 190 px at the window's minimum size; the status label must
    // still be wide enough for its whole text.
    window.findChild<QSplitter*>()->setSizes({190, window.width() - 190});
    QTRY_COMPARE(window.sidebar()->width(), 190);
    QVERIFY2(status->contentsRect().width() >= status->fontMetrics().horizontalAdvance(status->text()),
             qPrintable(QStringLiteral("%1 px for %2 px of text").arg(status->contentsRect().width())
                            .arg(status->fontMetrics().horizontalAdvance(status->text()))));

    rig.prefs->setHotkey(HotkeyChoice::rightControl);
    // The key line follows the hotkey preference as it changes.
    QCOMPARE(footer->keyText(), QStringLiteral("Right Ctrl"));
}

// The footer's second line names the key where it can be watched; in a Wayland
// session it points to the record button instead.
void MainWindowTest::footerHintFollowsTheSession_data()
{
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<QString>("hint");
    // Outside Wayland the hint names the key to hold; in a Wayland session it points to the record
    // button.
    QTest::newRow("X11") << false << "Hold Right Alt";
    QTest::newRow("Wayland") << true << "Use the record button on Home";
}

void MainWindowTest::footerHintFollowsTheSession()
{
    QFETCH(bool, wayland);
    QFETCH(QString, hint);
    UiRig rig;
    rig.controller.permissions.wayland = wayland;
    rig.controller.permissions.access = !wayland;
    rig.state->refreshPermissions();
    // Built on its own from the environment, since the hint depends only on the state.
    SidebarFooter footer(rig.env());
    QCOMPARE(footer.hintText(), hint);
}

void MainWindowTest::sheet_data()
{
    QTest::addColumn<bool>("onboarded");
    QTest::addColumn<bool>("demo");
    QTest::addColumn<bool>("shown");
    // The sheet appears only for a user not yet onboarded, and never in a demo run.
    QTest::newRow("new user") << false << false << true;
    QTest::newRow("onboarded") << true << false << false;
    QTest::newRow("demo, new user") << false << true << false;
    QTest::newRow("demo, onboarded") << true << true << false;
}

void MainWindowTest::sheet()
{
    QFETCH(bool, onboarded);
    QFETCH(bool, demo);
    QFETCH(bool, shown);
    Launch launch;
    launch.demo = demo;
    UiRig rig(launch);
    rig.prefs->setOnboarded(onboarded);
    MainWindow window(rig.env(), guideFactory());
    window.show();
    // A new user gets the sheet as a dialog holding the guide built for it. Otherwise, after a
    // short wait that would let a late sheet appear, there must be none.
    if (shown) {
        QTRY_VERIFY(window.firstRunSheet()->dialog() && window.firstRunSheet()->dialog()->isVisible());
        QVERIFY(m_guide);
        QCOMPARE(m_guide->window(), window.firstRunSheet()->dialog());
    } else {
        QTest::qWait(50);
        QVERIFY(!window.firstRunSheet()->dialog());
    }
    // Showing the window, with or without the sheet, leaves onboarding as it was.
    QCOMPARE(rig.prefs->onboarded(), onboarded);
}

void MainWindowTest::dismissingTheSheetOnboards_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the guide finishes") << "finished";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("closing it") << "close";
}

void MainWindowTest::dismissingTheSheetOnboards()
{
    QFETCH(QString, how);
    UiRig rig;
    MainWindow window(rig.env(), guideFactory());
    window.show();
    QTRY_VERIFY(window.firstRunSheet()->dialog());
    QDialog* sheet = window.firstRunSheet()->dialog();
    // Finishing the guide, pressing Escape and closing the dialog each mark onboarding done at
    // once; the dialog itself goes away afterwards.
    if (how == "finished") emit m_guide->finished();
    else if (how == "escape") QTest::keyClick(sheet, Qt::Key_Escape);
    else sheet->close();
    QVERIFY(rig.prefs->onboarded());
    QTRY_VERIFY(!window.firstRunSheet()->dialog());

    // Closing and opening the window again brings no sheet.
    window.hide();
    window.show();
    QTest::qWait(50);
    QVERIFY(!window.firstRunSheet()->dialog());
}

void MainWindowTest::turningOnboardingOffBringsTheSheetBack()
{
    UiRig rig;
    rig.prefs->setOnboarded(true);
    MainWindow window(rig.env(), guideFactory());
    window.show();
    QTest::qWait(20);
    QVERIFY(!window.firstRunSheet()->dialog());
    // Clearing onboarding while the window is shown brings the sheet back at once, with a guide
    // built anew.
    rig.prefs->setOnboarded(false);
    QVERIFY(window.firstRunSheet()->dialog());
    QVERIFY(m_guide);  // a new guide, at its start
}

void MainWindowTest::alertShowsAndClearsTheError_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("OK") << "ok";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("closing it") << "close";
}

void MainWindowTest::alertShowsAndClearsTheError()
{
    QFETCH(QString, how);
    UiRig rig;
    rig.prefs->setOnboarded(true);
    MainWindow window(rig.env(), guideFactory());
    window.show();
    QTest::qWait(20);
    QVERIFY(!window.errorAlert()->box());

    // The message holds markup that must be shown literally, which the plain text format ensures.
    rig.engine->setLastError(QStringLiteral("The download of <b>Whisper</b> failed."));
    QMessageBox* box = window.errorAlert()->box();
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("Something went wrong"));
    QCOMPARE(box->text(), QStringLiteral("The download of <b>Whisper</b> failed."));
    QCOMPARE(box->textFormat(), Qt::PlainText);

    // A new error while it is shown changes the message.
    rig.engine->setLastError(QStringLiteral("Transcription failed."));
    // A second error reuses the open box and replaces its text.
    QCOMPARE(window.errorAlert()->box(), box);
    QCOMPARE(box->text(), QStringLiteral("Transcription failed."));

    // There is one button, and any way of dismissing the box clears the engine's error; the box is
    // gone afterwards.
    QCOMPARE(box->buttons().size(), 1);
    if (how == "ok") box->buttons().first()->click();
    else if (how == "escape") QTest::keyClick(box, Qt::Key_Escape);
    else box->close();
    QCOMPARE(rig.engine->lastError(), std::nullopt);
    QTRY_VERIFY(!window.errorAlert()->box());

    // Cleared elsewhere, it goes away by itself.
    rig.engine->setLastError(QStringLiteral("again"));
    QVERIFY(window.errorAlert()->box());
    // Clearing the error from the engine closes the box without the user doing anything.
    rig.engine->setLastError(std::nullopt);
    QTRY_VERIFY(!window.errorAlert()->box());
}

void MainWindowTest::alertGoesOverTheSheet()
{
    UiRig rig;
    // The error exists before the window is built, and the user is new, so both the sheet and the
    // alert come up.
    rig.engine->setLastError(QStringLiteral("Model failed"));
    MainWindow window(rig.env(), guideFactory());
    window.show();
    QTRY_VERIFY(window.firstRunSheet()->dialog() && window.errorAlert()->box());
    // The alert is parented to the sheet's dialog, so it stands above it.
    QCOMPARE(window.errorAlert()->box()->parentWidget(), window.firstRunSheet()->dialog());
    QTest::keyClick(window.errorAlert()->box(), Qt::Key_Return);
    QCOMPARE(rig.engine->lastError(), std::nullopt);
    // Return accepts the alert and clears the error, while onboarding stays unfinished and the
    // sheet stays open.
    QVERIFY(!rig.prefs->onboarded());  // the sheet stays until the user is done with it
    QVERIFY(window.firstRunSheet()->dialog());
}

void MainWindowTest::minimumFitsTheScreen_data()
{
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("minimum");
    // Each side of the minimum is 860 × 580 capped by the available size: 960 × 510 gives 860 wide
    // and 510 high.
    QTest::newRow("roomy screen") << QSize(1920, 1050) << QSize(860, 580);
    QTest::newRow("1080p at twice the scale") << QSize(960, 510) << QSize(860, 510);
    QTest::newRow("small screen") << QSize(800, 560) << QSize(800, 560);
}

void MainWindowTest::minimumFitsTheScreen()
{
    QFETCH(QSize, available);
    QFETCH(QSize, minimum);
    QCOMPARE(MainWindow::minimumFor(available), minimum);
}

void MainWindowTest::noGripBetweenTheColumns()
{
    UiRig rig;
    MainWindow window(rig.env(), guideFactory());
    window.resize(900, 560);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* split = qobject_cast<QSplitter*>(window.centralWidget());
    QVERIFY(split);
    // The handle is one pixel wide, and every pixel of it must match the first, so no grip is
    // drawn.
    QCOMPARE(split->handleWidth(), 1);
    // One even line: nothing drawn across it.
    const QImage handle = split->handle(1)->grab().toImage();
    QVERIFY(!handle.isNull());
    for (int y = 0; y < handle.height(); ++y)
        for (int x = 0; x < handle.width(); ++x) QCOMPARE(handle.pixel(x, y), handle.pixel(0, 0));
    QVERIFY(window.minimumWidth() <= window.screen()->availableGeometry().width());
    QVERIFY(window.minimumHeight() <= window.screen()->availableGeometry().height());
}

void MainWindowTest::firstSizeFitsTheScreen()
{
    UiRig rig;
    MainWindow window(rig.env(), guideFactory());
    const QSize room = window.screen()->availableGeometry().size();
    // The first size is 1040 × 700, each side capped by the screen's available size.
    QCOMPARE(window.size(), QSize(std::min(1040, room.width()), std::min(700, room.height())));
}

void MainWindowTest::aboutComesFirstInTheMenu()
{
    UiRig rig;
    MainWindow window(rig.env(), guideFactory());
    // The menu bar's first menu holds, in this order and apart from separators, About, Check for
    // Updates and Quit.
    QMenu* menu = window.menuBar()->actions().first()->menu();
    QVERIFY(menu);
    QStringList titles;
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) titles << action->text();
    QCOMPARE(titles, (QStringList{"About Tovrin", "Check for Updates…", "Quit Tovrin"}));
    // Triggering About opens a message box owned by the window, with the version text and an icon.
    menu->actions().first()->trigger();
    auto* box = window.findChild<QMessageBox*>();
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("About Tovrin"));
    QCOMPARE(box->text(), QStringLiteral("Tovrin"));
    QVERIFY(box->informativeText().contains(QStringLiteral("Version ")));
    QVERIFY(!box->iconPixmap().isNull());
    box->close();
}

void MainWindowTest::ctrlQInTheTrayWindowQuitsOnce_data()
{
    QTest::addColumn<bool>("mainWindowOpen");
    QTest::newRow("main window open") << true;
    QTest::newRow("main window closed") << false;
}

void MainWindowTest::ctrlQInTheTrayWindowQuitsOnce()
{
    QFETCH(bool, mainWindowOpen);
    // Qt warns of an ambiguous shortcut when two active actions share one key; this warning fails
    // the test, so Ctrl+Q must resolve to a single action.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Ambiguous")));
    UiRig rig;
    MainWindow window(rig.env(), guideFactory());
    QAction* menuQuit = nullptr;
    for (QAction* action : window.findChildren<QAction*>())
        if (action->text() == QStringLiteral("Quit Tovrin")) menuQuit = action;
    QVERIFY(menuQuit);
    // Without this the menu's Quit would end the test application instead of being counted.
    disconnect(menuQuit, &QAction::triggered, qApp, nullptr);  // counted here instead of quitting the test
    QSignalSpy fromMenu(menuQuit, &QAction::triggered);
    if (mainWindowOpen) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    int fromTray = 0;
    // The tray's quit callback, the second element of the braced argument, counts its calls.
    TrayWindow tray(rig.env(), {{}, [&] { ++fromTray; }});
    tray.popUp({});
    QVERIFY(QTest::qWaitForWindowExposed(&tray));
    // The key goes to whatever holds focus, or to the tray window when nothing does.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget*>(&tray);
    QTest::keyClick(target, Qt::Key_Q, Qt::ControlModifier);
    // With the main window open or closed, Ctrl+Q must quit through exactly one path.
    QCOMPARE(fromMenu.count() + fromTray, 1);
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
