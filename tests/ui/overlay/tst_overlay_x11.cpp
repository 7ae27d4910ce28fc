// test-needs: x11
// The overlay on a real X server with a window manager (Xvfb with openbox, no
// compositor), while a text field of another program is active: showing and
// hiding it through a dictation leaves that window active, its text intact and
// the keyboard with it; the overlay takes neither the focus nor a click and is
// cut to its capsule.
#include "support/ControllerFakes.h"
#include "support/PasteTarget.h"
#include "support/X11TestDesktop.h"
#include "ui/overlay/OverlayView.h"
#include "ui/overlay/RecordingOverlay.h"

#include <QTest>

class TestOverlayX11 : public QObject {
    Q_OBJECT

private slots:
    void dictationLeavesTheTargetActive();
};

namespace {

// Hands AppState's show and hide to the overlay made after it.
struct OverlayRelay : OverlayPort {
    OverlayPort* target = nullptr;
    void show() override { if (target) target->show(); }
    void hide() override { if (target) target->hide(); }
};

// The active window stays `window` for the whole time given.
bool staysActive(quint64 window, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        if (X11TestDesktop::activeWindow() != window) return false;
        QTest::qWait(20);
    }
    return X11TestDesktop::activeWindow() == window;
}

}  // namespace

void TestOverlayX11::dictationLeavesTheTargetActive()
{
    QVERIFY(qEnvironmentVariableIsSet("DISPLAY"));
    PasteTarget target;
    QVERIFY(target.open(QStringLiteral("OverlayTarget")));
    target.setSelectedText(QStringLiteral("draft"));
    QTRY_COMPARE(target.text(), QStringLiteral("draft"));

    // The controller with fakes for every service but the overlay, which it
    // shows and hides itself.
    ControllerRig rig;
    OverlayRelay relay;
    Services services = rig.services();
    services.overlay = &relay;
    auto state = std::make_unique<AppState>(services, Launch{});
    RecordingOverlay overlay(*state);
    relay.target = &overlay;

    state->startRecording(false);
    OverlayWindow* window = overlay.window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(X11TestDesktop::windowTraits(window->winId()).viewable);
    for (float level : {0.2f, 0.7f, 0.4f}) {
        rig.recorder.emitLevel(level);
        QTest::qWait(30);
    }

    QVERIFY(staysActive(target.window(), 300));
    QCOMPARE(target.text(), QStringLiteral("draft"));
    const X11TestDesktop::WindowTraits traits = X11TestDesktop::windowTraits(window->winId());
    QVERIFY2(traits.overrideRedirect || !traits.acceptsFocus, "the window manager would give it the focus");
    QVERIFY(traits.overrideRedirect);
    QVERIFY(!traits.acceptsFocus);
    QCOMPARE(traits.inputRectangles, 0);
    // At the top centre of the 1280 × 800 screen (openbox reserves no panel).
    QCOMPARE(QPoint(traits.x, traits.y), QPoint(640 - 170, -12));
    // Xvfb has no compositor: the window is cut to the rounded capsule.
    QVERIFY(!window->composited());
    QVERIFY2(traits.boundingRectangles > 1, qPrintable(QString::number(traits.boundingRectangles)));

    // Typing goes on into the text field while the overlay is up.
    X11TestDesktop::press(X11TestDesktop::keycodeOfKeysym("End"));
    X11TestDesktop::release(X11TestDesktop::keycodeOfKeysym("End"));
    X11TestDesktop::press(X11TestDesktop::keycodeOfKeysym("s"));
    X11TestDesktop::release(X11TestDesktop::keycodeOfKeysym("s"));
    QVERIFY2(target.waitForText(QStringLiteral("drafts"), 5000), qPrintable(target.text()));
    QVERIFY(window->isVisible());

    rig.clock.advance(1.0);
    state->finishRecording();
    QTRY_VERIFY(state->phase().is(DictationPhase::Kind::done));
    QVERIFY(window->isVisible());
    QVERIFY(staysActive(target.window(), 200));
    rig.clock.advance(1.2);
    QCOMPARE(state->phase(), DictationPhase::idle());
    QTRY_VERIFY(!X11TestDesktop::windowTraits(window->winId()).viewable);

    QVERIFY(staysActive(target.window(), 300));
    QCOMPARE(target.text(), QStringLiteral("drafts"));

    // A second show reuses the window and again leaves the target active.
    state->startRecording(false);
    QCOMPARE(overlay.window(), window);
    QTRY_VERIFY(X11TestDesktop::windowTraits(window->winId()).viewable);
    QVERIFY(staysActive(target.window(), 300));
    state->cancelRecording();
    QTRY_VERIFY(!X11TestDesktop::windowTraits(window->winId()).viewable);
    QCOMPARE(target.text(), QStringLiteral("drafts"));
    relay.target = nullptr;
}

QTEST_MAIN(TestOverlayX11)
#include "tst_overlay_x11.moc"
