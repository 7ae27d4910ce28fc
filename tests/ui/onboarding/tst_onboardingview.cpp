// The first-run guide: its steps and when the main button may be pressed,
// walking it to its end, Return, the permission rows, the model step's note,
// the dictation-key picker, and the guide as the main window's sheet (every
// way of closing it onboards; a model download started in it still selects
// and loads the model after it is gone).
#include "app/ModelDownloads.h"
#include "app/Preferences.h"
#include "model/HotkeyChoice.h"
#include "platform/KeyboardLayout.h"
#include "services/speech/SpeechEngine.h"
#include "support/LoopbackHttpServer.h"
#include "support/SpeechTestModels.h"
#include "support/UiRig.h"
#include "ui/home/RecordButton.h"
#include "ui/kit/FrameClock.h"
#include "ui/kit/KeyCap.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Label.h"
#include "ui/models/ModelCard.h"
#include "ui/onboarding/GuideSteps.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/onboarding/PermissionCard.h"
#include "ui/onboarding/StepDots.h"
#include "ui/onboarding/TryItBox.h"
#include "ui/onboarding/WelcomeHero.h"
#include "ui/shell/MainWindow.h"

#include <QComboBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Keeps only labels visible relative to root, so the tests read what a user of the shown guide
// would see; a label hidden inside a step that is not on screen is left out even though it is
// still a child.
QStringList labelTexts(const QWidget* root)
{
    QStringList texts;
    for (const Label* label : root->findChildren<Label*>())
        if (label->isVisibleTo(root)) texts.append(label->text());
    return texts;
}

// Matches on the accessible name, not the title text, and returns the first card found in child
// order; nullptr when no card has that name, which callers check before use.
PermissionCard* permissionCard(const QWidget* root, const QString& name)
{
    for (PermissionCard* card : root->findChildren<PermissionCard*>())
        if (card->accessibleName() == name) return card;
    return nullptr;
}

// Visibility is judged against root's top-level window rather than root itself, so a button counts
// only when it would actually be on screen; nullptr when none matches both name and visibility.
QPushButton* buttonNamed(const QWidget* root, const QString& name)
{
    for (QPushButton* button : root->findChildren<QPushButton*>())
        if (button->accessibleName() == name && button->isVisibleTo(root->window())) return button;
    return nullptr;
}

// A guide on its own, shown, with a still welcome.
struct Guided {
    // An environment without preferences counts as not given and falls back to the rig's own, so
    // callers can pass a tailored environment or nothing. The view is shown and exposed before any
    // test reads focus or geometry.
    explicit Guided(UiRig& rig, UiEnvironment env = {}) : view(env.prefs ? env : rig.env(), nullptr, true)
    {
        view.show();
        QVERIFY2(QTest::qWaitForWindowExposed(&view), "the guide shows");
    }
    // Owned by value, so the guide lives exactly as long as this helper and is destroyed at the
    // end of each test.
    OnboardingView view;
};

// Key events go to the focused widget, so Return is sent there when something has focus; with
// nothing focused it falls back to the view itself.
void pressReturn(OnboardingView& view)
{
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &view, Qt::Key_Return);
}

}  // namespace

class TestOnboardingView : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test, so every widget built below can rely on what it sets up.
    void initTestCase() { Kit::initResources(); }

    // The rules of every step, alone.
    void stepTable_data()
    {
        // Each row gives a step number and the two conditions the main button may wait for, then
        // what the guide should show and where it goes.
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<bool>("model");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("back");
        QTest::addColumn<int>("next");  // -1: the guide ends
        QTest::addColumn<int>("shown");

        // Button texts are compared as plain strings, so a change in wording must be made here
        // too.
        const QString go = QStringLiteral("Continue");
        const QString start = QStringLiteral("Start using Tovrin");
        QTest::newRow("welcome, nothing yet") << 0 << false << false << go << true << false << 1 << 0;
        QTest::newRow("permissions, microphone") << 1 << true << false << go << true << true << 2 << 1;
        // The model flag is true here yet the button is off: on the permissions step only the
        // microphone counts.
        QTest::newRow("permissions, no microphone") << 1 << false << true << go << false << true << 2 << 1;
        QTest::newRow("model, none installed") << 2 << true << false << go << false << true << 3 << 2;
        QTest::newRow("model, one installed") << 2 << true << true << go << true << true << 3 << 2;
        QTest::newRow("try it, nothing needed") << 3 << false << false << start << true << true << -1 << 3;
        // A step past the last is treated as the try-it step: shown as 3, Start button, and no
        // step after it.
        QTest::newRow("any later value is try it") << 7 << false << false << start << true << true << -1 << 3;
    }

    void stepTable()
    {
        QFETCH(int, step);
        QFETCH(bool, microphone);
        QFETCH(bool, model);
        QFETCH(QString, button);
        QFETCH(bool, enabled);
        QFETCH(bool, back);
        QFETCH(int, next);
        QFETCH(int, shown);
        // The shown step is cast to int so it compares with the int column.
        QCOMPARE(int(Guide::stepShown(step)), shown);
        QCOMPARE(Guide::mainButtonText(step), button);
        QCOMPARE(Guide::mainButtonEnabled(step, {microphone, model}), enabled);
        QCOMPARE(Guide::backShown(step), back);
        // next gives no value when the guide ends; value_or(-1) turns that into the table's -1.
        QCOMPARE(Guide::next(step).value_or(-1), next);
    }

    void recommendedModelAndNote()
    {
        QCOMPARE(Guide::recommendedModel().id, QStringLiteral("parakeet-v3"));
        QCOMPARE(Guide::modelNote(true), QStringLiteral("Ready. You can add more models later."));
        QCOMPARE(Guide::modelNote(false),
                 QStringLiteral("Prefer something smaller or another language? Pick any model later in Models."));
    }

    // From the welcome to the end with the buttons, as a new user does: the
    // widgets follow the permissions and the installed models as they change.
    void walkingTheGuideToItsEnd()
    {
        // The fake controller's permissions are set first and then read into the state, so the
        // guide is built already seeing no microphone and no keyboard access.
        UiRig rig;
        rig.controller.permissions.microphone = false;
        rig.controller.permissions.access = false;
        rig.state->refreshPermissions();
        Guided guided(rig);
        OnboardingView& view = guided.view;
        // Counts finished emissions, which must stay at zero until the final click.
        QSignalSpy finished(&view, &OnboardingView::finished);

        // Welcome: one wide dot, no Back, Continue on.
        QCOMPARE(view.step(), 0);
        QVERIFY(view.stepView()->findChild<WelcomeHero*>());
        QCOMPARE(view.dots()->current(), 0);
        // The current dot is wider than the others; both widths are compared as doubles against
        // the StepDots constants.
        QCOMPARE(view.dots()->dotRect(0).width(), double(StepDots::kCurrentWidth));
        QCOMPARE(view.dots()->dotRect(1).width(), double(StepDots::kDot));
        QVERIFY(!view.backButton()->isVisible());
        QCOMPARE(view.mainButton()->text(), QStringLiteral("Continue"));
        QVERIFY(view.mainButton()->isEnabled());
        // Clicking rather than calling a step setter exercises the same path a user takes.
        view.mainButton()->click();

        // Permissions: waits for the microphone, never for keyboard access.
        QCOMPARE(view.step(), 1);
        QCOMPARE(view.dots()->current(), 1);
        QVERIFY(view.backButton()->isVisible());
        PermissionCard* microphone = permissionCard(view.stepView(), QStringLiteral("Microphone"));
        PermissionCard* keyboard = permissionCard(view.stepView(), QStringLiteral("Keyboard access"));
        QVERIFY(microphone && keyboard);
        QVERIFY(!microphone->granted());
        QVERIFY(!view.mainButton()->isEnabled());
        const QString note = QStringLiteral(
            "You can continue without Keyboard access; Tovrin will copy text to the clipboard instead of pasting.");
        QVERIFY(labelTexts(view.stepView()).contains(note));
        // The fake answer is changed before the click, because the Allow button asks and then
        // re-reads both permissions; the request counter proves exactly one ask happened.
        rig.controller.permissions.microphone = true;
        microphone->allowButton()->click();  // asks, then reads both again
        QCOMPARE(rig.controller.permissions.requests, 1);
        QVERIFY(microphone->granted());
        QVERIFY(!keyboard->granted());
        // The keyboard note stays while keyboard access is still missing, even though the
        // microphone now lets the user continue.
        QVERIFY(labelTexts(view.stepView()).contains(note));
        QVERIFY(view.mainButton()->isEnabled());
        // Keyboard access granted later (the controller's poll) turns the row green.
        rig.controller.permissions.access = true;
        keyboard->allowButton()->click();
        QVERIFY(keyboard->granted());
        QVERIFY(!labelTexts(view.stepView()).contains(note));
        view.mainButton()->click();

        // Model: the recommended model's card; Continue once any model is there.
        QCOMPARE(view.step(), 2);
        auto* card = view.stepView()->findChild<ModelCard*>();
        QVERIFY(card);
        QCOMPARE(card->model().id, QStringLiteral("parakeet-v3"));
        QCOMPARE(card->width(), 320);
        QVERIFY(labelTexts(view.stepView()).contains(Guide::modelNote(false)));
        QVERIFY(!view.mainButton()->isEnabled());
        // The button depends on any installed model, not on the recommended one, so installing a
        // different model is enough to enable it and switch the note.
        rig.install(QStringLiteral("whisper-tiny"));  // another model than the one offered
        QVERIFY(labelTexts(view.stepView()).contains(Guide::modelNote(true)));
        QVERIFY(view.mainButton()->isEnabled());
        view.mainButton()->click();

        // Try it: the box has the keyboard, the key cap shows the key.
        QCOMPARE(view.step(), 3);
        QCOMPARE(view.dots()->current(), 3);
        auto* box = view.stepView()->findChild<TryItBox*>();
        QVERIFY(box);
        // Polls until focus reaches the editor, since focus may arrive after the step is shown
        // rather than at the same moment.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box->editor()));
        QCOMPARE(view.stepView()->findChild<KeyCap*>()->text(), QStringLiteral("Right Alt"));
        QCOMPARE(view.mainButton()->text(), QStringLiteral("Start using Tovrin"));
        // Not onboarded and not finished until the very last click, which sets the preference and
        // emits once.
        QVERIFY(!rig.prefs->onboarded());
        QCOMPARE(finished.count(), 0);
        view.mainButton()->click();
        QVERIFY(rig.prefs->onboarded());
        QCOMPARE(finished.count(), 1);
    }

    // Return is the main button on the first three steps, and does nothing
    // while that button is off.
    void returnActsAsTheMainButton_data()
    {
        // Each row starts the guide at a step with given conditions and names the step expected
        // after one Return.
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<bool>("model");
        QTest::addColumn<int>("after");
        QTest::newRow("welcome") << 0 << false << false << 1;
        QTest::newRow("permissions, microphone") << 1 << true << false << 2;
        // Without the microphone the button is off, so Return leaves the guide on step 1.
        QTest::newRow("permissions, no microphone") << 1 << false << false << 1;
        QTest::newRow("model, none") << 2 << true << false << 2;
        QTest::newRow("model, installed") << 2 << true << true << 3;
    }

    void returnActsAsTheMainButton()
    {
        QFETCH(int, step);
        QFETCH(bool, microphone);
        QFETCH(bool, model);
        QFETCH(int, after);
        // The microphone flag must reach the state before the view is built, and the model is
        // installed only for rows that ask for it.
        UiRig rig;
        rig.controller.permissions.microphone = microphone;
        rig.state->refreshPermissions();
        if (model) rig.install(QStringLiteral("whisper-tiny"));
        Guided guided(rig);
        guided.view.setStep(step);
        // Activating the window lets a widget inside the view take focus, so pressReturn sends the
        // key where the guide listens.
        guided.view.activateWindow();
        pressReturn(guided.view);
        QCOMPARE(guided.view.step(), after);
        // On these steps Return only moves forward; it never ends the guide, so onboarding stays
        // false.
        QVERIFY(!rig.prefs->onboarded());
    }

    void backGoesToThePreviousStepAndReplaysTheWelcome()
    {
        // The clock reads time from the lambda, which captures now by reference, so adding to now
        // moves the welcome's time by an exact amount: 500 then 504 gives an elapsed of 4.0.
        UiRig rig;
        FrameClock clock;
        double now = 500;
        clock.setTimeSource([&] { return now; });
        // Built directly with false and the test clock instead of through Guided, so this welcome
        // runs its animation on the controlled time.
        OnboardingView view(rig.env(), nullptr, false, &clock);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // A QPointer goes null if the first hero is destroyed, so it can be compared safely with
        // the hero built on returning.
        QPointer<WelcomeHero> first = view.stepView()->findChild<WelcomeHero*>();
        now += 4;
        QCOMPARE(first->elapsed(), 4.0);
        view.mainButton()->click();
        QCOMPARE(view.step(), 1);
        view.backButton()->click();
        QCOMPARE(view.step(), 0);
        auto* again = view.stepView()->findChild<WelcomeHero*>();
        QVERIFY(again && again != first);
        // The replacement hero starts at zero although the clock has moved on, so it counts from
        // its own creation.
        QCOMPARE(again->elapsed(), 0.0);  // a new entrance and loop
        QVERIFY(!view.backButton()->isVisible());
    }

    // The picker hands the key to the settings and the running monitor, and
    // the key cap follows at once; the box keeps its text while the guide is open.
    void dictationKeyPicker()
    {
        UiRig rig;
        rig.install(QStringLiteral("whisper-tiny"));
        Guided guided(rig);
        OnboardingView& view = guided.view;
        view.setStep(3);
        auto* picker = view.stepView()->findChild<QComboBox*>();
        QVERIFY(picker);
        QCOMPARE(picker->accessibleName(), QStringLiteral("Dictation key"));
        QStringList entries;
        for (int i = 0; i < picker->count(); ++i) entries << picker->itemText(i);
        // The order of entries is part of what is checked, not just their presence.
        QCOMPARE(entries, (QStringList{"Right Alt", "Right Super", "Right Ctrl", "Fn"}));
        QCOMPARE(picker->currentText(), QStringLiteral("Right Alt"));

        // Changing the index writes through at once to both the preferences and the controller's
        // hotkey, and the key cap follows in the same call.
        picker->setCurrentIndex(picker->findText(QStringLiteral("Fn")));
        QCOMPARE(rig.prefs->hotkey(), HotkeyChoice::fn);
        QCOMPARE(rig.controller.hotkey.key, HotkeyChoice::fn);
        QCOMPARE(view.stepView()->findChild<KeyCap*>()->text(), QStringLiteral("Fn"));

        // A change made elsewhere (the Settings pane) shows here too.
        rig.prefs->setHotkey(HotkeyChoice::rightControl);
        QCOMPARE(picker->currentText(), QStringLiteral("Right Ctrl"));
        QCOMPARE(view.stepView()->findChild<KeyCap*>()->text(), QStringLiteral("Right Ctrl"));

        // Going back and forward again builds the try-it step anew, yet the box's text survives
        // the round trip.
        view.stepView()->findChild<TryItBox*>()->setText(QStringLiteral("hello there"));
        view.backButton()->click();
        view.mainButton()->click();
        QCOMPARE(view.stepView()->findChild<TryItBox*>()->text(), QStringLiteral("hello there"));
    }

    // Where Right Alt is the AltGr key, choosing it comes with a line under
    // the picker; the line goes with another key, and never shows elsewhere.
    void altGrLineUnderThePicker()
    {
        KeyboardLayout::setRightAltIsAltGrForTesting(true);
        // The scope guard restores the real layout on any exit from the test, including a failed
        // check that returns early.
        const auto realLayout = qScopeGuard([] { KeyboardLayout::setRightAltIsAltGrForTesting(std::nullopt); });
        UiRig rig;
        // Starting from Right Ctrl makes the line absent at first, so its appearance can be tied
        // to choosing Right Alt.
        rig.prefs->setHotkey(HotkeyChoice::rightControl);
        Guided guided(rig);
        OnboardingView& view = guided.view;
        view.setStep(3);
        const QString line = QStringLiteral(
            "Right Alt is AltGr on this keyboard layout, so typing AltGr characters will briefly start a recording.");
        QVERIFY(!labelTexts(view.stepView()).contains(line));
        auto* picker = view.stepView()->findChild<QComboBox*>();
        picker->setCurrentIndex(picker->findText(QStringLiteral("Right Alt")));
        QVERIFY(labelTexts(view.stepView()).contains(line));
        picker->setCurrentIndex(picker->findText(QStringLiteral("Right Ctrl")));
        QVERIFY(!labelTexts(view.stepView()).contains(line));
    }

    // A Wayland session: the keyboard row says what it takes, with no button.
    void waylandSessionPermissionRow()
    {
        UiRig rig;
        rig.controller.permissions.access = false;
        rig.controller.permissions.wayland = true;
        rig.state->refreshPermissions();
        Guided guided(rig);
        guided.view.setStep(1);
        PermissionCard* keyboard = permissionCard(guided.view.stepView(), QStringLiteral("Keyboard access"));
        QVERIFY(keyboard);
        // Checked relative to the card, so the button must be hidden within the row itself, not
        // merely off screen.
        QVERIFY(!keyboard->allowButton()->isVisibleTo(keyboard));
        const QStringList texts = labelTexts(guided.view.stepView());
        QVERIFY(texts.contains(QStringLiteral(
            "The dictation key and pasting need an X11 session (for example “GNOME on Xorg” at login).")));
        QVERIFY(texts.contains(QStringLiteral(
            "You can continue: the record button still works and leaves the text on the clipboard.")));
    }

    // The try-it step asks for the key where it can be watched; in a Wayland session it
    // offers the record button, says where the text goes, and has no key picker.
    void tryItFollowsTheSession_data()
    {
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("X11") << false
                             << QStringList{"Click into the box, then hold the key and say something.", "Hold",
                                            "speak, then let go", "Dictation key"};
        QTest::newRow("Wayland") << true
                                 << QStringList{"Click the record button, say something, then click it again.",
                                                "Click, speak, click again",
                                                "The text lands on the clipboard: click into the box and paste it "
                                                "with Ctrl+V."};
    }
    void tryItFollowsTheSession()
    {
        QFETCH(bool, wayland);
        QFETCH(QStringList, lines);
        UiRig rig;
        // Keyboard access is granted only in the X11 row; the Wayland row has none, matching a
        // session where it cannot be had.
        rig.controller.permissions.access = !wayland;
        rig.controller.permissions.wayland = wayland;
        rig.state->refreshPermissions();
        // Keeps the fake speech engine's work pending, so the transcribing phase can be observed
        // until releaseAll ends it below.
        rig.controller.speech.hold = true;
        Guided guided(rig);
        guided.view.setStep(3);
        QWidget* step = guided.view.stepView();
        const QStringList texts = labelTexts(step);
        // On failure the message lists every visible text, joined by bars, to show what the step
        // did say.
        for (const QString& line : lines) QVERIFY2(texts.contains(line), qPrintable(texts.join(" | ")));
        QVERIFY(step->findChild<TryItBox*>());
        // Exactly one of the two controls appears: the key picker for X11, the record button for
        // Wayland.
        QCOMPARE(bool(step->findChild<QComboBox*>()), !wayland);
        RecordButton* record = step->findChild<RecordButton*>();
        QCOMPARE(bool(record), wayland);
        // The X11 row stops here, since there is no record button to press.
        if (!wayland) return;

        record->click();
        QCOMPARE(rig.state->phase(), DictationPhase::recording(false));
        QVERIFY(record->recording());
        // Lets a second pass on the controller's clock between the two clicks that start and stop
        // the recording.
        rig.controller.clock.advance(1.0);
        record->click();
        QCOMPARE(rig.state->phase(), DictationPhase::transcribing());
        // While transcribing, the record button is off; releasing the held speech work ends the
        // phase and turns it back on, not recording.
        QVERIFY(!record->isEnabled());
        rig.controller.speech.releaseAll();
        QVERIFY(record->isEnabled());
        QVERIFY(!record->recording());
    }

    // Every control that shows text or acts can be found by name.
    void controlsHaveNames()
    {
        UiRig rig;
        rig.controller.permissions.access = false;
        rig.state->refreshPermissions();
        Guided guided(rig);
        // Every step is visited in turn on the same view, and only widgets visible within the view
        // are checked, so controls of hidden steps are ignored.
        for (int step = 0; step < Guide::stepCount; ++step) {
            guided.view.setStep(step);
            for (QWidget* widget : guided.view.findChildren<QWidget*>()) {
                if (!widget->isVisibleTo(&guided.view)) continue;
                const bool named = !widget->accessibleName().isEmpty();
                // Only buttons, labels, combo boxes and plain text editors must carry a name; the
                // failure message gives the step and the widget's class.
                if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLabel*>(widget)
                    || qobject_cast<QComboBox*>(widget) || qobject_cast<QPlainTextEdit*>(widget))
                    QVERIFY2(named, qPrintable(QStringLiteral("step %1: a %2 without a name")
                                                   .arg(step)
                                                   .arg(widget->metaObject()->className())));
            }
        }
    }

    // The guide as the main window's sheet: it shows only for a new user
    // outside the demo, and every way of leaving it onboards.
    void sheet_data()
    {
        // An empty how in the demo row is never read, because that row returns before any way of
        // closing is tried.
        QTest::addColumn<bool>("demo");
        QTest::addColumn<QString>("how");
        QTest::newRow("walked to its end") << false << "finish";
        QTest::newRow("Escape") << false << "escape";
        QTest::newRow("the window closed") << false << "close";
        QTest::newRow("demo") << true << "";
    }

    void sheet()
    {
        QFETCH(bool, demo);
        QFETCH(QString, how);
        Launch launch;
        launch.demo = demo;
        UiRig rig(launch);
        // With the recommended model installed, the model step's button is on, so the walk with
        // the main button can pass it.
        rig.install(QStringLiteral("parakeet-v3"));
        MainWindow window(rig.env());
        window.show();
        if (demo) {
            // In the demo no sheet is expected, so a short fixed wait gives a sheet time to appear
            // before checking that none did.
            QTest::qWait(50);
            QVERIFY(!window.firstRunSheet()->dialog());
            QVERIFY(!window.findChild<OnboardingView*>());
            QVERIFY(!rig.prefs->onboarded());
            return;
        }
        // The sheet comes after the window is shown, so this polls until the dialog exists and is
        // visible.
        QTRY_VERIFY(window.firstRunSheet()->dialog() && window.firstRunSheet()->dialog()->isVisible());
        QDialog* sheet = window.firstRunSheet()->dialog();
        auto* guide = sheet->findChild<OnboardingView*>();
        QVERIFY(guide);
        QCOMPARE(guide->step(), 0);
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->size(), QSize(OnboardingView::kWidth, OnboardingView::kHeight));
        // Equal minimum and maximum sizes fix the sheet at the guide's width and height.
        QCOMPARE(sheet->maximumSize(), sheet->minimumSize());  // not resizable
        if (how == "finish") {
            // Onboarding is checked false before each click, so only the last click, on the final
            // step, may set it.
            for (int step = 0; step < Guide::stepCount; ++step) {
                QVERIFY(!rig.prefs->onboarded());
                guide->mainButton()->click();
            }
        } else if (how == "escape") {
            guide->mainButton()->click();  // from anywhere in the guide
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet, Qt::Key_Escape);
        } else {
            sheet->close();
        }
        // The preference is set at once, but the dialog goes away later, so its removal is polled.
        QVERIFY(rig.prefs->onboarded());
        QTRY_VERIFY(!window.firstRunSheet()->dialog());

        // The next start (a new window over the same settings) shows no guide.
        MainWindow next(rig.env());
        next.show();
        QTest::qWait(50);
        QVERIFY(!next.firstRunSheet()->dialog());
    }

    // A download started from the guide's card runs on after the guide is
    // gone; when it ends, the model is selected and loaded all the same.
    void aDownloadEndingAfterTheGuideClosedStillSelectsIt()
    {
        // Serves the test parakeet model in slow chunks, 50 ms apart, so the download is still
        // running when the guide is closed below.
        LoopbackHttpServer server([](const LoopbackHttpServer::Request&) {
            LoopbackHttpServer::Response response;
            response.body = SpeechTestModels::parakeetModel();
            response.chunkDelayMs = 50;
            return response;
        });
        // Points model downloads at the local server for this test; it is unset at the end.
        qputenv("TOVRIN_MODEL_BASE_URL", server.url().toString().toUtf8());
        UiRig rig;
        // A model is selected but not installed, so a finished download has a reason to select the
        // new one.
        rig.prefs->setModelID(QStringLiteral("whisper-small"));  // selected, not downloaded
        SpeechEngine* engine = rig.engine.get();
        Preferences* prefs = rig.prefs.get();
        int warmUps = 0;
        // The hooks link the download tracker to the engine and the preferences; warmUp only
        // counts calls so the test can check it ran once.
        ModelDownloads::Hooks hooks;
        hooks.download = [engine](const SpeechModel& model) { engine->download(model); };
        hooks.installed = [engine] { return engine->installed(); };
        hooks.selectedID = [prefs] { return prefs->modelID(); };
        hooks.select = [prefs](const QString& id) { prefs->setModelID(id); };
        hooks.warmUp = [&] { ++warmUps; };
        ModelDownloads downloads(hooks);
        // The tracker learns of each finished download from the engine's signal, which keeps
        // arriving after the guide is gone.
        connect(engine, &SpeechEngine::downloadFinished, &downloads, &ModelDownloads::downloadEnded);
        UiEnvironment env = rig.env();
        // The window is given this tracker, so the guide's card starts downloads through it.
        env.downloads = &downloads;

        MainWindow window(env);
        window.show();
        QTRY_VERIFY(window.firstRunSheet()->dialog());
        // A QPointer so the later check can see the guide destroyed without touching a deleted
        // object.
        QPointer<OnboardingView> guide = window.firstRunSheet()->dialog()->findChild<OnboardingView*>();
        guide->setStep(2);
        QPushButton* download = buttonNamed(guide->stepView(), QStringLiteral("Download"));
        QVERIFY(download);
        download->click();
        // The download is registered with the engine before the guide closes, and it has not
        // finished yet.
        QVERIFY(engine->downloads().contains(QStringLiteral("parakeet-v3")));
        QTest::keyClick(window.firstRunSheet()->dialog(), Qt::Key_Escape);
        QVERIFY(prefs->onboarded());
        // Escape onboards at once; the guide itself is destroyed later, hence the poll.
        QTRY_VERIFY(!guide);
        QVERIFY(!engine->installed().contains(QStringLiteral("parakeet-v3")));

        // The chunked download can take a while, so this waits up to 30 seconds for the model to
        // be installed.
        QTRY_VERIFY_WITH_TIMEOUT(engine->installed().contains(QStringLiteral("parakeet-v3")), 30000);
        QCOMPARE(prefs->modelID(), QStringLiteral("parakeet-v3"));
        // After the guide is gone, the download's end still selects parakeet-v3 over the earlier
        // choice, warms up once and leaves no engine error.
        QCOMPARE(warmUps, 1);
        QCOMPARE(engine->lastError(), std::nullopt);
        qunsetenv("TOVRIN_MODEL_BASE_URL");
    }
};

QTEST_MAIN(TestOnboardingView)
#include "tst_onboardingview.moc"
