// The tray icon shows the quacking duck exactly while recording (a dictation
// or a command), and the resting duck in every other phase, in the ink of the
// theme, following a change of theme while running.
#include "support/UiRig.h"
#include "ui/shell/TrayIcon.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTest>

class TrayIconTest : public QObject {
    Q_OBJECT
private slots:
    void iconFollowsThePhase_data();
    void iconFollowsThePhase();
    void iconFollowsTheTheme();
};

// Only the two recording rows, dictation and command, expect the quacking duck.
void TrayIconTest::iconFollowsThePhase_data()
{
    QTest::addColumn<QString>("phase");
    QTest::addColumn<bool>("recording");
    QTest::newRow("idle") << "idle" << false;
    QTest::newRow("dictation") << "recording" << true;
    QTest::newRow("command") << "command" << true;
    QTest::newRow("transcribing") << "transcribing" << false;
    QTest::newRow("polishing") << "polishing" << false;
    QTest::newRow("done") << "done" << false;
    QTest::newRow("notice") << "notice" << false;
}

void TrayIconTest::iconFollowsThePhase()
{
    QFETCH(QString, phase);
    QFETCH(bool, recording);
    UiRig rig;
    ControllerRig& fakes = rig.controller;
    // Holding both fakes stops speech and AI from answering on their own, so the phase stays where
    // the steps below leave it.
    fakes.speech.hold = true;
    fakes.ai.hold = true;
    // A configured AI with a default mode makes finishing go on into polishing, where the AI hold
    // keeps it.
    if (phase == "polishing") {
        fakes.ai.configured = true;
        fakes.settings.defaultModeIDValue = QStringLiteral("email");
    }
    // An empty successful transcript makes finishing end in a notice.
    if (phase == "notice") fakes.speech.answer = Result<QString>::success(QString());
    TrayIcon tray(rig.env(), {});
    QVERIFY(!tray.showsRecording());

    if (phase != "idle") rig.state->startRecording(phase == "command");
    if (phase != "idle" && phase != "recording" && phase != "command") {
        // Moves the fake clock on by 1.0 before finishing the recording. Transcribing stays held;
        // the other phases release the speech answer.
        fakes.clock.advance(1.0);
        rig.state->finishRecording();
        if (phase != "transcribing") fakes.speech.releaseAll();
    }
    // Confirms the rig really reached the polishing or notice phase, so a row cannot pass while
    // sitting in the wrong phase.
    QCOMPARE(rig.state->phase().kind == DictationPhase::Kind::polishing, phase == "polishing");
    QCOMPARE(rig.state->phase().kind == DictationPhase::Kind::notice, phase == "notice");
    QCOMPARE(tray.showsRecording(), recording);
    QVERIFY(!tray.icon()->icon().isNull());
}

void TrayIconTest::iconFollowsTheTheme()
{
    UiRig rig;
    const QPalette before = QApplication::palette();
    TrayIcon tray(rig.env(), {});
    // Compares pixel images of the tray's icon and of MenuBarIcon::icon(false, ink), both rendered
    // at MenuBarIcon::size.
    auto shows = [&](MenuBarIcon::Ink ink) {
        const QImage shown = tray.icon()->icon().pixmap(MenuBarIcon::size).toImage();
        return shown == MenuBarIcon::icon(false, ink).pixmap(MenuBarIcon::size).toImage();
    };
    // Dark window with light text should give light ink, and the light palette should give dark
    // ink.
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(42, 46, 50));
    dark.setColor(QPalette::WindowText, QColor(239, 240, 241));
    QPalette light = before;
    light.setColor(QPalette::Window, QColor(239, 240, 241));
    light.setColor(QPalette::WindowText, QColor(35, 38, 41));

    QApplication::setPalette(dark);
    QCOMPARE(tray.ink(), MenuBarIcon::Ink::light);
    QVERIFY(shows(MenuBarIcon::Ink::light));
    QApplication::setPalette(light);
    QCOMPARE(tray.ink(), MenuBarIcon::Ink::dark);
    QVERIFY(shows(MenuBarIcon::Ink::dark));
    // Puts the palette back as it was found.
    QApplication::setPalette(before);
}

QTEST_MAIN(TrayIconTest)
#include "tst_trayicon.moc"
