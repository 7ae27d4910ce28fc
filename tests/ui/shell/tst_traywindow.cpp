// The tray window: its status line, the dictate button in each phase, the
// mode and model pickers, the last dictation with its Copy button, and the
// commands.
#include "model/store/SettingsStore.h"
#include "app/Preferences.h"
#include "app/Updater.h"
#include "model/store/Library.h"
#include "services/speech/SpeechEngine.h"
#include "support/UiRig.h"
#include "ui/shell/DictateButton.h"
#include "ui/shell/MenuRow.h"
#include "ui/shell/TrayDuckTile.h"
#include "ui/kit/ElidedComboBox.h"
#include "ui/kit/FittedLabel.h"
#include "ui/kit/Theme.h"
#include "ui/shell/TrayWindow.h"
#include "ui/mascot/LiveDuck.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMimeData>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>


namespace {
// Collects every item label in index order, so a test can compare a picker's whole option list in
// one QCOMPARE. An empty box gives an empty list.
QStringList itemTexts(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
    return texts;
}

// Builds a history entry whose rawText is the text with "um " in front. The two always differ, so
// a test that reads back the text shows the window used the cleaned text and not the raw one. A
// null app means no app name is recorded.
TranscriptEntry entry(const QString& text, std::optional<QString> app, QDateTime date)
{
    TranscriptEntry e;
    e.text = text;
    e.rawText = QStringLiteral("um ") + text;
    e.appName = std::move(app);
    e.date = date;
    return e;
}

// findChildren searches recursively by default and does not check visibility, so labels nested
// anywhere under parent are included, hidden ones too.
QStringList labelTexts(const QWidget* parent)
{
    QStringList texts;
    for (const QLabel* label : parent->findChildren<QLabel*>()) texts << label->text();
    return texts;
}
}  // namespace

// Each private slot is one test. A slot ending in _data supplies the rows that its namesake reads
// with QFETCH and runs once per row.
class TrayWindowTest : public QObject {
    Q_OBJECT
private slots:
    void buttonByPhase_data();
    void buttonByPhase();
    void buttonStartsAndStops();
    void buttonShowsTheKeyWhereItWorks_data();
    void buttonShowsTheKeyWhereItWorks();
    void duckFollowsTheLevelWhileRecording();
    void statusFollowsTheWordsOfToday();
    void modelPicker_data();
    void modelPicker();
    void choosingAModelLoadsIt();
    void modePickerListsCustomModesAfterBuiltIns();
    void longModeNameKeepsThePanelWidth();
    void lastDictation();
    void copyPutsTheTextOnTheClipboard();
    void commands();
    void checkForUpdatesWhenTheyArePossible();
    void placement_data();
    void placement();
    void lastDictationIsCutAtThreeLines();
    void copyLooksLikeALabel();
    void panelFollowsTheCompositor_data();
    void panelFollowsTheCompositor();
    void clickOnTheShadowClosesIt();
};

void TrayWindowTest::buttonByPhase_data()
{
    QTest::addColumn<DictationPhase>("phase");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("enabled");
    // Transcribing and polishing share one disabled "Transcribing…" label, so the button can't be
    // pressed while text is being produced. Done and notice both return to "Start dictating".
    QTest::newRow("idle") << DictationPhase::idle() << "Start dictating" << true;
    QTest::newRow("recording") << DictationPhase::recording(false) << "Stop and type" << true;
    QTest::newRow("command recording") << DictationPhase::recording(true) << "Stop and type" << true;
    QTest::newRow("transcribing") << DictationPhase::transcribing() << "Transcribing…" << false;
    QTest::newRow("polishing") << DictationPhase::polishing() << "Transcribing…" << false;
    QTest::newRow("done") << DictationPhase::done(QStringLiteral("3 words")) << "Start dictating" << true;
    QTest::newRow("notice") << DictationPhase::notice(QStringLiteral("Didn't catch that")) << "Start dictating" << true;
}

void TrayWindowTest::buttonByPhase()
{
    QFETCH(DictationPhase, phase);
    QFETCH(QString, label);
    QFETCH(bool, enabled);
    // A bare button with no window, so only the phase-to-label mapping is under test.
    DictateButton button;
    button.setPhase(phase);
    QCOMPARE(button.text(), label);
    // The accessible name must track the visible label, so assistive tools read the same words.
    QCOMPARE(button.accessibleName(), label);
    QCOMPARE(button.isEnabled(), enabled);
}

void TrayWindowTest::buttonStartsAndStops()
{
    UiRig rig;
    // Holding the speech engine keeps the phase at transcribing until releaseAll, so the middle
    // state can be checked before it finishes.
    rig.controller.speech.hold = true;
    TrayWindow window(rig.env(), {});
    // Shown from an anchor rect so that the later isVisible checks mean something.
    window.popUp(QRect(100, 0, 22, 22));
    DictateButton* button = window.dictateButton();
    // The hotkey's name travels as the accessible description; Right Alt is the rig's default.
    QCOMPARE(button->accessibleDescription(), QStringLiteral("Right Alt"));

    button->click();
    QCOMPARE(rig.state->phase(), DictationPhase::recording(false));  // never a command recording
    QCOMPARE(button->text(), QStringLiteral("Stop and type"));
    QVERIFY(window.isVisible());

    // The controller's clock moves one second, so the stop ends a recording of that length.
    rig.controller.clock.advance(1.0);
    button->click();
    QCOMPARE(rig.state->phase(), DictationPhase::transcribing());
    QVERIFY(!button->isEnabled());
    // Out of the way, so the text goes to the window the user was in.
    QVERIFY(!window.isVisible());

    rig.controller.speech.releaseAll();
    QCOMPARE(rig.state->phase().kind, DictationPhase::Kind::done);
    QCOMPARE(button->text(), QStringLiteral("Start dictating"));
    // After done, a press starts a fresh recording, not a command one.
    button->click();
    QCOMPARE(rig.state->phase(), DictationPhase::recording(false));
}

// The button names the dictation key beside "Start dictating" where the key can be
// watched; in a Wayland session the button itself is the way to dictate.
void TrayWindowTest::buttonShowsTheKeyWhereItWorks_data()
{
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<QString>("key");
    QTest::newRow("X11") << false << "Right Alt";
    QTest::newRow("Wayland") << true << "";
}

void TrayWindowTest::buttonShowsTheKeyWhereItWorks()
{
    QFETCH(bool, wayland);
    QFETCH(QString, key);
    UiRig rig;
    rig.controller.permissions.wayland = wayland;
    // In the Wayland row, access is off as well, and refreshPermissions makes the state pick up
    // both flags before the window is built.
    rig.controller.permissions.access = !wayland;
    rig.state->refreshPermissions();
    TrayWindow window(rig.env(), {});
    QCOMPARE(window.dictateButton()->text(), QStringLiteral("Start dictating"));
    QCOMPARE(window.dictateButton()->keyLabel(), key);
    // Changing the hotkey preference updates the label of the window already built. In Wayland it
    // stays empty.
    rig.prefs->setHotkey(HotkeyChoice::rightControl);
    QCOMPARE(window.dictateButton()->keyLabel(), wayland ? QString() : QStringLiteral("Right Ctrl"));
}

void TrayWindowTest::duckFollowsTheLevelWhileRecording()
{
    UiRig rig;
    rig.controller.speech.hold = true;
    TrayWindow window(rig.env(), {});
    const TrayDuckTile* tile = window.findChild<TrayDuckTile*>();
    QVERIFY(tile);
    // Closed before any recording starts.
    QCOMPARE(tile->duck()->targetOpen(), 0.0);

    rig.state->startRecording(false);
    rig.controller.recorder.emitLevel(0.25f);
    QCOMPARE(tile->duck()->targetOpen(), 0.4);  // the newest level × 1.6
    // 0.9 × 1.6 = 1.44, which is over the cap, so 1.0 is expected.
    rig.controller.recorder.emitLevel(0.9f);
    QCOMPARE(tile->duck()->targetOpen(), 1.0);  // capped

    rig.state->cancelRecording();
    QCOMPARE(tile->duck()->targetOpen(), 0.0);  // closed once the recording ends
}

void TrayWindowTest::statusFollowsTheWordsOfToday()
{
    UiRig rig;
    rig.prefs->setModelID(QStringLiteral("parakeet-v3"));
    TrayWindow window(rig.env(), {});
    // A model ID that is chosen but not installed gives this status.
    QCOMPARE(window.statusText(), QStringLiteral("No model downloaded"));
    // Installing after the window exists updates the status in place.
    rig.install(QStringLiteral("parakeet-v3"));
    QCOMPARE(window.statusText(), QStringLiteral("0 words today"));
    QCOMPARE(window.statusTone(), StatusTone::green);
    // Dated now, so its three words count toward today.
    rig.library->add(entry(QStringLiteral("one two three"), std::nullopt, QDateTime::currentDateTime()),
                     HistoryRetention::forever);
    QCOMPARE(window.statusText(), QStringLiteral("3 words today"));
    // A missing microphone permission takes over the status line, whatever the word count.
    rig.controller.permissions.microphone = false;
    rig.state->refreshPermissions();
    QCOMPARE(window.statusText(), QStringLiteral("Needs permission"));
}

void TrayWindowTest::modelPicker_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("shown");
    // With nothing installed, the picker holds only the placeholder.
    QTest::newRow("none installed") << QStringList{} << "parakeet-v3" << QStringList{"None downloaded"}
                                    << "None downloaded";
    // This row installs v3 then v2, and the next installs v2 then v3. Both list "Parakeet v3,
    // Parakeet v2", so the order does not follow install order.
    QTest::newRow("selected installed") << QStringList{"parakeet-v3", "parakeet-v2"} << "parakeet-v2"
                                        << QStringList{"Parakeet v3", "Parakeet v2"} << "Parakeet v2";
    // When the chosen model is not installed, the placeholder is appended after the installed
    // models and is the one shown.
    QTest::newRow("selected missing, two others installed")
        << QStringList{"parakeet-v2", "parakeet-v3"} << "whisper-small"
        << QStringList{"Parakeet v3", "Parakeet v2", "None downloaded"} << "None downloaded";
}

void TrayWindowTest::modelPicker()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, selected);
    QFETCH(QStringList, options);
    QFETCH(QString, shown);
    UiRig rig;
    // Models are installed before the window is built, so the picker is filled from the start.
    for (const QString& id : installed) rig.install(id);
    rig.prefs->setModelID(selected);
    TrayWindow window(rig.env(), {});
    QCOMPARE(itemTexts(window.modelPicker()), options);
    QCOMPARE(window.modelPicker()->currentText(), shown);
}

void TrayWindowTest::choosingAModelLoadsIt()
{
    UiRig rig;
    rig.install(QStringLiteral("parakeet-v2"));
    rig.install(QStringLiteral("parakeet-v3"));
    rig.prefs->setModelID(QStringLiteral("whisper-small"));
    TrayWindow window(rig.env(), {});
    QComboBox* picker = window.modelPicker();
    // Counted before the choice, so any growth proves the choice asked the engine for a load.
    const int before = int(rig.controller.speech.loads.size());
    // activated fires only on user interaction, not on setCurrentIndex, so it is emitted directly
    // to reach the window's handler.
    emit picker->activated(itemTexts(picker).indexOf("Parakeet v2"));
    QCOMPARE(rig.prefs->modelID(), QStringLiteral("parakeet-v2"));
    QCOMPARE(picker->currentText(), QStringLiteral("Parakeet v2"));
    // Once an installed model is selected, the placeholder row is dropped.
    QCOMPARE(itemTexts(picker), (QStringList{"Parakeet v3", "Parakeet v2"}));
    QVERIFY(rig.controller.speech.loads.size() > before);
}

void TrayWindowTest::modePickerListsCustomModesAfterBuiltIns()
{
    UiRig rig;
    // The ids and names run opposite to each other (custom-b is Zeta, custom-a is Alpha). The
    // expected order then shows the custom modes keep the library's order and are not sorted by
    // either.
    Mode first{QStringLiteral("custom-b"), QStringLiteral("Zeta notes"), QStringLiteral("sparkles"), {}, {}, true, false};
    Mode second{QStringLiteral("custom-a"), QStringLiteral("Alpha mail"), QStringLiteral("envelope"), {}, {}, true, false};
    rig.library->setCustomModes({first, second});
    TrayWindow window(rig.env(), {});
    QComboBox* picker = window.modePicker();
    // One row for each built-in, then the two custom modes.
    QCOMPARE(picker->count(), Mode::builtIns().size() + 2);
    QCOMPARE(picker->itemText(0), Mode::builtIns().first().name);
    QCOMPARE(picker->itemText(picker->count() - 2), QStringLiteral("Zeta notes"));
    QCOMPARE(picker->itemText(picker->count() - 1), QStringLiteral("Alpha mail"));
    // Each item's data is a mode id, and the selection starts on the default mode.
    QCOMPARE(picker->itemData(picker->currentIndex()).toString(), rig.prefs->defaultModeID());

    // The last row is Alpha mail, whose id is custom-a.
    emit picker->activated(picker->count() - 1);
    QCOMPARE(rig.prefs->defaultModeID(), QStringLiteral("custom-a"));
}

// A mode named at length leaves the panel at its width, also after a rename:
// the picker shows the name's start with "…" and the whole name as its tooltip.
void TrayWindowTest::longModeNameKeepsThePanelWidth()
{
    UiRig rig;
    TrayWindow window(rig.env(), {});
    // Measured after popUp and processEvents, so the layout has settled.
    window.popUp({});
    QApplication::processEvents();
    // The QWidget:: qualifier is needed because TrayWindow's static width member hides the
    // inherited width() function. The window may be wider than the panel.
    const int designed = window.QWidget::width();
    QCOMPARE(window.panelRect().width(), TrayWindow::width);

    // "Quarterly board report " is 23 characters; 23 × 9 = 207, cut to 200.
    const QString name = QStringLiteral("Quarterly board report ").repeated(9).left(200);
    rig.library->setCustomModes({Mode{QStringLiteral("long"), name, QStringLiteral("sparkle"), {}, {}, true, false}});
    // Making it the default mode makes the picker select it.
    rig.prefs->setDefaultModeID(QStringLiteral("long"));
    QApplication::processEvents();
    auto* picker = qobject_cast<ElidedComboBox*>(window.modePicker());
    QVERIFY(picker);
    QCOMPARE(picker->currentText(), name);
    QCOMPARE(window.QWidget::width(), designed);
    // The picker's rectangle is mapped into window coordinates, so it compares with panelRect.
    const QRect inPanel(picker->mapTo(&window, QPoint()), picker->size());
    QVERIFY2(inPanel.right() < window.panelRect().right(), qPrintable(QString::number(inPanel.right())));
    QVERIFY2(picker->shownText().endsWith(QChar(0x2026)), qPrintable(picker->shownText()));
    // chopped(1) drops the ellipsis, so what is shown must be a prefix of the full name.
    QVERIFY(name.startsWith(picker->shownText().chopped(1)));
    QVERIFY(picker->toolTip().contains(QStringLiteral("Quarterly board report")));

    // A rename to a short name must clear both the ellipsis and the tooltip.
    rig.library->setCustomModes({Mode{QStringLiteral("long"), QStringLiteral("Board"), QStringLiteral("sparkle"), {}, {}, true, false}});
    QApplication::processEvents();
    QCOMPARE(picker->currentText(), QStringLiteral("Board"));
    QCOMPARE(picker->shownText(), QStringLiteral("Board"));
    QVERIFY(picker->toolTip().isEmpty());
    QCOMPARE(window.QWidget::width(), designed);
}

void TrayWindowTest::lastDictation()
{
    UiRig rig;
    TrayWindow window(rig.env(), {});
    window.popUp({});
    // With an empty history the card stays hidden.
    QVERIFY(!window.lastDictationCard()->isVisible());

    const QDateTime now = QDateTime::currentDateTime();
    rig.library->add(entry(QStringLiteral("Older text"), QStringLiteral("Kate"), now.addSecs(-7200)),
                     HistoryRetention::forever);
    // This entry is both added last and the newer of the two (3 minutes against 2 hours ago), and
    // it is the one the card shows.
    rig.library->add(entry(QStringLiteral("Send the <i>report</i> today"), QStringLiteral("Firefox"), now.addSecs(-180)),
                     HistoryRetention::forever);
    QVERIFY(window.lastDictationCard()->isVisible());
    QCOMPARE(window.lastDictationText()->text(), QStringLiteral("Send the <i>report</i> today"));
    QStringList texts = labelTexts(window.lastDictationCard());
    // The caption is the app name and the relative time: 180 s reads as "3 minutes ago".
    QVERIFY2(texts.contains("Firefox · 3 minutes ago"), qPrintable(texts.join('|')));

    // setHistory replaces the history. With no app the caption is the time alone, and one day and
    // one hour ago reads as "yesterday".
    rig.library->setHistory({entry(QStringLiteral("No app"), std::nullopt, now.addDays(-1).addSecs(-3600))});
    texts = labelTexts(window.lastDictationCard());
    QVERIFY2(texts.contains("yesterday"), qPrintable(texts.join('|')));
}

void TrayWindowTest::copyPutsTheTextOnTheClipboard()
{
    UiRig rig;
    rig.library->add(entry(QStringLiteral("Cleaned text."), std::nullopt, QDateTime::currentDateTime()),
                     HistoryRetention::forever);
    TrayWindow window(rig.env(), {});
    QClipboard* clipboard = QApplication::clipboard();
    // Starting from a known value, so a change proves the press copied.
    clipboard->setText(QStringLiteral("before"));

    QToolButton* copy = window.copyButton();
    QCOMPARE(copy->text(), QStringLiteral("Copy"));
    QElapsedTimer timer;
    timer.start();
    copy->click();
    QCOMPARE(clipboard->text(), QStringLiteral("Cleaned text."));
    const QMimeData* data = clipboard->mimeData();
    // Neither mark may be set. Clipboard managers use these marks to skip or forget an entry.
    QVERIFY(!data->hasFormat(QStringLiteral("org.nspasteboard.TransientType")));
    QVERIFY(!data->hasFormat(QStringLiteral("x-kde-passwordManagerHint")));
    QCOMPARE(copy->text(), QStringLiteral("Copied"));
    QCOMPARE(copy->accessibleName(), QStringLiteral("Copied"));

    // The second press lands about 500 ms into the first one's "Copied" time.
    QTest::qWait(500);
    QVERIFY(window.copied());
    // Timed from the second press: if it restarted the countdown, "Copy" would come back no sooner
    // than copiedMs after it.
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    copy->click();  // a second press does not stretch the first one's time
    // The ten-fold timeout only avoids failures on a slow machine. The timing itself is checked on
    // the next line.
    QTRY_VERIFY_WITH_TIMEOUT(!window.copied(), 10 * TrayWindow::copiedMs);
    // At the first press's time, not the second's (however late a busy machine runs the timer).
    QVERIFY2(timer.elapsed() >= TrayWindow::copiedMs && sinceSecond.elapsed() < TrayWindow::copiedMs,
             qPrintable(QString("%1 ms after the first press").arg(timer.elapsed())));
    QCOMPARE(copy->text(), QStringLiteral("Copy"));
}

void TrayWindowTest::commands()
{
    UiRig rig;
    int opened = 0, quits = 0;
    // The two callbacks are open and then quit. Each counts its calls.
    TrayWindow window(rig.env(), {[&] { ++opened; }, [&] { ++quits; }});
    window.popUp({});
    const QList<MenuRow*> rows = window.commandRows();
    QStringList titles;
    for (MenuRow* row : rows) titles << row->text();
    // Without updates in this run (the updater is off), two rows.
    QCOMPARE(titles, (QStringList{"Open Tovrin", "Quit Tovrin"}));

    // The first row is Open: it runs its callback and hides the window.
    rows.first()->click();
    QCOMPARE(opened, 1);
    QVERIFY(!window.isVisible());

    window.popUp({});
    // Ctrl+Q quits while the window is open, the same as the Quit row.
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(quits, 1);
    // The rows read before hiding are still usable after the window is shown again.
    rows.last()->click();
    QCOMPARE(quits, 2);
}

void TrayWindowTest::checkForUpdatesWhenTheyArePossible()
{
    UiRig rig;
    // The updater keeps its settings in a file of its own inside the rig's folder.
    const std::shared_ptr<SettingsStore> store = SettingsStore::forFile(rig.folder.filePath(QStringLiteral("updates.ini")));
    Updater::Config config;
    config.feed = QUrl(QStringLiteral("https://127.0.0.1:9/feed.json"));  // nothing answers there
    config.currentVersion = QStringLiteral("1.0.0");
    // Bounds how long a check against the dead address can run.
    config.timeLimit = std::chrono::milliseconds(2000);
    Updater updater(Launch{}, *store, config);
    QVERIFY(updater.isEnabled());
    UiEnvironment env = rig.env();
    // Only a copy of the environment gets the updater. The window is built from that copy, which
    // adds the middle row.
    env.updater = &updater;

    TrayWindow window(env, {});
    window.popUp({});
    QStringList titles;
    for (MenuRow* row : window.commandRows()) titles << row->text();
    QCOMPARE(titles, (QStringList{"Open Tovrin", "Check for Updates…", "Quit Tovrin"}));

    QSignalSpy started(&updater, &Updater::checkStarted);
    // The middle row starts a check and hides the window.
    window.commandRows().at(1)->click();
    QCOMPARE(started.count(), 1);
    QVERIFY(!window.isVisible());
    // Stops the pending check before the updater goes out of scope.
    updater.cancelCheck();
}

void TrayWindowTest::placement_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("at");
    // Every row places a 320×400 panel. For the icon rows, x = icon centre − 160, clamped into the
    // available area.
    const QRect whole(0, 0, 1280, 800);
    // Centre 612 − 160 = 452. The top at 28 puts the panel 4 px under the icon's lower edge at 24.
    QTest::newRow("top tray, below the icon") << QRect(600, 0, 24, 24) << whole << QPoint(452, 28);
    // 776 − 400 − 5 = 371, so the panel ends just above the icon.
    QTest::newRow("bottom tray, above the icon") << QRect(600, 776, 24, 24) << whole << QPoint(452, 371);
    // Centre 1275 − 160 would overflow, so x clamps to 1280 − 320 = 960.
    QTest::newRow("near the right edge") << QRect(1270, 0, 10, 24) << whole << QPoint(960, 28);
    // Centre 12 − 160 is negative, so x clamps to 0.
    QTest::newRow("near the left edge") << QRect(0, 0, 24, 24) << whole << QPoint(0, 28);
    // The icon lies below the 768-high work area. 772 − 400 − 5 = 367 keeps the panel inside it,
    // and x clamps to 960.
    QTest::newRow("bottom panel outside the work area") << QRect(1200, 772, 24, 24) << QRect(0, 0, 1280, 768)
                                                        << QPoint(960, 367);
    // Beside a side panel: x 37 sits just past the work area's left edge at 32, and y starts at
    // the icon's top, 300.
    QTest::newRow("left panel: beside the icon") << QRect(4, 300, 24, 24) << QRect(32, 0, 1248, 800)
                                                 << QPoint(37, 300);
    // x = 1248 − 320 − 5 = 923. Starting at 700 would end at 1100, past 800, so y rises to 800 −
    // 400 = 400.
    QTest::newRow("right panel: beside the icon") << QRect(1252, 700, 24, 24) << QRect(0, 0, 1248, 800)
                                                  << QPoint(923, 400);
    // The area is only 300 high, less than 400, so the panel starts at the area's top, 24, and is
    // not clamped to its bottom.
    QTest::newRow("taller than the screen: from its top") << QRect(600, 0, 24, 24) << QRect(0, 24, 1280, 300)
                                                          << QPoint(452, 24);
}

void TrayWindowTest::placement()
{
    QFETCH(QRect, anchor);
    QFETCH(QRect, available);
    QFETCH(QPoint, at);
    // placement is static, so no window is built.
    QCOMPARE(TrayWindow::placement(anchor, QSize(320, 400), available), at);
}

void TrayWindowTest::lastDictationIsCutAtThreeLines()
{
    UiRig rig;
    const QString text = QStringLiteral("This dictation runs on for quite a while, long enough that the small window "
                                        "cannot show all of it, so it has to stop after its third line and say so "
                                        "with an ellipsis instead of simply ending mid-sentence.");
    rig.library->add(entry(text, QStringLiteral("Kate"), QDateTime::currentDateTime()), HistoryRetention::forever);
    TrayWindow window(rig.env(), {});
    window.popUp({});
    // Waits for exposure, so the line breaking uses the real font metrics.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QStringList lines = window.lastDictationText()->shownLines();
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.last().endsWith(QChar(0x2026)), qPrintable(lines.last()));
    // The label's height is exactly three line spacings, with no partial fourth line.
    QCOMPARE(window.lastDictationText()->height(), 3 * window.lastDictationText()->fontMetrics().lineSpacing());
}

void TrayWindowTest::copyLooksLikeALabel()
{
    UiRig rig;
    rig.library->add(entry(QStringLiteral("Text."), std::nullopt, QDateTime::currentDateTime()), HistoryRetention::forever);
    TrayWindow window(rig.env(), {});
    window.popUp({});
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QToolButton* copy = window.copyButton();
    // Secondary while it reads "Copy", green once copied: the colour of the rendered text.
    auto inked = [&](const QColor& colour) {
        const QImage image = copy->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = image.width() / 3; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (qAbs(c.red() - colour.red()) < 40 && qAbs(c.green() - colour.green()) < 40 &&
                    qAbs(c.blue() - colour.blue()) < 40 && qAbs(c.lightness() - window.palette().color(QPalette::Window).lightness()) > 30)
                    return true;
            }
        return false;
    };
    QVERIFY(inked(Theme::secondary(window.palette())));
    // No frame under the pointer: hovering changes nothing drawn.
    const QImage before = copy->grab().toImage();
    // A synthetic enter event plus WA_UnderMouse puts the button in its hover state, and the grab
    // is compared pixel for pixel.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), copy->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(copy, &enter);
    copy->setAttribute(Qt::WA_UnderMouse, true);
    QCOMPARE(copy->grab().toImage(), before);
    // Cleared before the click, so the copied state is judged without hover.
    copy->setAttribute(Qt::WA_UnderMouse, false);
    copy->click();
    QVERIFY(inked(Theme::whisper()));
}

void TrayWindowTest::panelFollowsTheCompositor_data()
{
    QTest::addColumn<bool>("composited");
    QTest::newRow("compositor: rounded, with a soft shadow around") << true;
    QTest::newRow("no compositor: square to the edge, no margins") << false;
}

void TrayWindowTest::panelFollowsTheCompositor()
{
    QFETCH(bool, composited);
    UiRig rig;
    TrayWindow window(rig.env(), {});
    // An icon near the top right of the screen.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Anchored 60 px in from the right edge, at the top of the available area.
    const QRect anchor(available.right() - 60, available.top(), 24, 24);
    window.popUp(anchor);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Switched after exposure, so the same window relays out for either mode.
    window.setComposited(composited);
    const QRect panel = window.panelRect();
    QCOMPARE(panel.width(), TrayWindow::width);
    // Under a compositor the window is larger than the panel by the shadow margins. Without one
    // they coincide.
    QCOMPARE(panel == window.rect(), !composited);
    // The panel, not the window with its shadow, sits where the icon's window belongs.
    QTRY_COMPARE(window.pos() + panel.topLeft(), TrayWindow::placement(anchor, panel.size(), available));

    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    // Starts fully transparent, so any pixel the window does not paint keeps alpha 0.
    image.fill(Qt::transparent);
    window.render(&image);
    auto alpha = [&](int x, int y) { return image.pixelColor(x, y).alpha(); };
    const QPoint corners[] = {panel.topLeft(), panel.topRight(), panel.bottomLeft(), panel.bottomRight()};
    // Rounded corners leave the corner pixels partly clear. Square ones are fully opaque.
    for (const QPoint corner : corners) QCOMPARE(alpha(corner.x(), corner.y()) < 255, composited);
    // Inside, the panel is opaque either way.
    QCOMPARE(alpha(panel.left() + int(TrayWindow::cornerRadius), panel.top() + 1), 255);
    QCOMPARE(alpha(panel.center().x(), panel.center().y()), 255);
    if (!composited) return;
    // A shadow darkest right under the panel that fades out before the window's edge.
    const int x = panel.center().x();
    QVERIFY(alpha(x, panel.bottom() + 3) > alpha(x, panel.bottom() + 12));
    QVERIFY(alpha(x, panel.bottom() + 12) > 0);
    // Both the bottom edge and the left edge of the window must be fully clear, so the shadow fits
    // inside the margins.
    QCOMPARE(alpha(x, image.height() - 1), 0);
    QVERIFY(alpha(panel.left() - 3, panel.center().y()) > 0);
    QCOMPARE(alpha(0, panel.center().y()), 0);
    // The shadow is dark, not just present.
    QVERIFY(image.pixelColor(x, panel.bottom() + 3).lightness() < 40);
}

void TrayWindowTest::clickOnTheShadowClosesIt()
{
    UiRig rig;
    TrayWindow window(rig.env(), {});
    window.popUp(QRect(600, 0, 24, 24));
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.setComposited(true);
    // Inside the panel, above its controls: it stays.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(window.panelRect().center().x(), window.panelRect().top() + 4));
    QVERIFY(window.isVisible());
    // Two pixels above the window's bottom lies in the shadow margin, outside the panel. QTRY
    // because the hide may not happen at once.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(window.panelRect().center().x(), window.height() - 2));
    QTRY_VERIFY(!window.isVisible());
}

QTEST_MAIN(TrayWindowTest)
#include "tst_traywindow.moc"
