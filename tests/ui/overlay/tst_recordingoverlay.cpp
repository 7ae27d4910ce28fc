// The recording overlay on the offscreen platform: its content for every phase
// of a real controller, one window reused across shows, placement, and the
// look with and without a compositor.
#include "services/audio/AudioError.h"
#include "support/ControllerFakes.h"
#include "ui/kit/FrameClock.h"
#include "ui/mascot/LiveDuck.h"
#include "ui/mascot/QuackWave.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"
#include "ui/overlay/Spinner.h"
#include "ui/overlay/OverlayView.h"
#include "ui/overlay/RecordingOverlay.h"

#include <QLabel>
#include <QTest>

using Phase = DictationPhase;

namespace {

// The brand colours by their values, so a wrong member of Theme shows.
const QColor accent = QColor::fromRgbF(1.0f, 0.6f, 0.1f);
// The test compares them through rgba(), so they must match Theme exactly.
const QColor whisper = QColor::fromRgbF(0.2f, 0.78f, 0.55f);
const QColor parakeet = QColor::fromRgbF(0.62f, 0.48f, 1.0f);

// Hands AppState's show and hide to the overlay made after it.
struct OverlayRelay : OverlayPort {
    // Stays null until init() has made the overlay. Until then, and after cleanup(), show and hide
    // do nothing.
    OverlayPort* target = nullptr;
    void show() override { if (target) target->show(); }
    void hide() override { if (target) target->hide(); }
};

}  // namespace

// Drives a real AppState on fakes. Its overlay reads the pointer, screens and compositor through
// the test's fields, and time through m_now.
class TestRecordingOverlay : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void contentPerPhase_data();
    void contentPerPhase();
    void beakFollowsTheNewestLevel_data();
    void beakFollowsTheNewestLevel();
    void aDictationShowsAndHidesOneWindow();
    void placedOnTheScreenUnderThePointer();
    void neverFocusedNorClicked();
    void longNoticeStaysInsideTheWindow();
    void programNoticesShowInFull_data();
    void programNoticesShowInFull();
    void capsuleSpringsToTheNewWidth();
    void withoutCompositorClippedAndNoShadow_data();
    void withoutCompositorClippedAndNoShadow();

private:
    // The overlay view's parts that are visible, sorted by x so they read left to right.
    QList<QWidget*> shownParts() const;

    // These are released in reverse order by cleanup(). The overlay refers to the state it was
    // built from, and the state refers to the rig's services.
    std::unique_ptr<ControllerRig> m_rig;
    OverlayRelay m_relay;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<RecordingOverlay> m_overlay;
    FrameClock m_clock;
    // FrameClock reads this through init()'s time source. Tests move time by adding to it and
    // calling tick().
    double m_now = 5000;
    QPoint m_pointer{100, 100};
    // Refilled by every init(). The desktop lambdas read these fields at each show, so a test can
    // change them between shows.
    QList<OverlayPlacement::Screen> m_screens;
    bool m_composited = true;
};

// Runs before every test function, so each gets a fresh rig, state and overlay. The relay target
// is set last, once the overlay exists.
void TestRecordingOverlay::init()
{
    m_rig = std::make_unique<ControllerRig>();
    Services services = m_rig->services();
    services.overlay = &m_relay;
    m_state = std::make_unique<AppState>(services, Launch{});
    m_clock.setTimeSource([this] { return m_now; });
    // Two screens. The first is 1280 × 800 with a 30-high bar at the top. The second, to its
    // right, is 1024 × 768 and usable in full.
    m_screens = {{{0, 0, 1280, 800}, {0, 30, 1280, 770}}, {{1280, 0, 1024, 768}, {1280, 0, 1024, 768}}};
    m_composited = true;
    RecordingOverlay::Desktop desktop;
    desktop.pointer = [this] { return m_pointer; };
    desktop.screens = [this] { return m_screens; };
    desktop.primaryScreen = [] { return 0; };
    // Read at each show, so changing m_composited takes effect on the next show.
    desktop.composited = [this] { return m_composited; };
    m_overlay = std::make_unique<RecordingOverlay>(*m_state, desktop, &m_clock);
    m_relay.target = m_overlay.get();
}

void TestRecordingOverlay::cleanup()
{
    // The relay is cleared first so that no show or hide reaches an overlay being destroyed. After
    // that, the overlay goes before the state it was built from.
    m_relay.target = nullptr;
    m_overlay.reset();
    m_state.reset();
    m_rig.reset();
}

QList<QWidget*> TestRecordingOverlay::shownParts() const
{
    OverlayView* view = m_overlay->window()->view();
    QList<QWidget*> parts;
    for (QWidget* part : {static_cast<QWidget*>(view->duck()), static_cast<QWidget*>(view->wave()),
                          static_cast<QWidget*>(view->spinner()), static_cast<QWidget*>(view->symbol()),
                          static_cast<QWidget*>(view->label())})
        if (part->isVisibleTo(view)) parts.append(part);
    std::sort(parts.begin(), parts.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    return parts;
}

void TestRecordingOverlay::contentPerPhase_data()
{
    QTest::addColumn<DictationPhase>("phase");
    // Each row gives the phase, the names of the shown parts, the label text, the symbol name, a
    // colour, and the duck's target opening.
    QTest::addColumn<QStringList>("parts");  // left to right
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QColor>("color");  // of the symbol, or of the arcs while recording
    QTest::addColumn<double>("open");

    // While recording, the arcs are orange, and they are violet for a command. Only the done phase
    // opens the beak, to 0.5.
    QTest::newRow("recording") << Phase::recording(false) << QStringList{"duck", "wave"} << "" << "" << accent << 0.0;
    QTest::newRow("command recording: violet arcs")
        << Phase::recording(true) << QStringList{"duck", "wave"} << "" << "" << parakeet << 0.0;
    QTest::newRow("transcribing") << Phase::transcribing() << QStringList{"duck", "label", "spinner"}
                                  << "Transcribing" << "" << QColor() << 0.0;
    QTest::newRow("polishing") << Phase::polishing() << QStringList{"duck", "symbol", "label"} << "Polishing"
                               << "wand.and.stars" << accent << 0.0;
    QTest::newRow("done") << Phase::done("12 words") << QStringList{"duck", "symbol", "label"} << "12 words"
                          << "checkmark.circle.fill" << whisper << 0.5;
    QTest::newRow("notice") << Phase::notice("Didn't catch that") << QStringList{"duck", "symbol", "label"}
                            << "Didn't catch that" << "exclamationmark.circle.fill" << accent << 0.0;
    QTest::newRow("notice with markup shows it as text")
        << Phase::notice("<b>No microphone found.</b>") << QStringList{"duck", "symbol", "label"}
        << "<b>No microphone found.</b>" << "exclamationmark.circle.fill" << accent << 0.0;
    // Idle shows nothing, so the capsule shrinks to its bare margins.
    QTest::newRow("idle: nothing") << Phase::idle() << QStringList{} << "" << "" << QColor() << 0.0;
}

void TestRecordingOverlay::contentPerPhase()
{
    QFETCH(DictationPhase, phase);
    QFETCH(QStringList, parts);
    QFETCH(QString, text);
    QFETCH(QString, symbol);
    QFETCH(QColor, color);
    QFETCH(double, open);

    OverlayView* view = m_overlay->window()->view();
    view->setPhase(phase);
    QStringList shown;
    for (QWidget* part : shownParts()) {
        if (part == view->duck()) shown << "duck";
        if (part == view->wave()) shown << "wave";
        if (part == view->spinner()) shown << "spinner";
        if (part == view->symbol()) shown << "symbol";
        if (part == view->label()) shown << "label";
    }
    QCOMPARE(shown, parts);
    if (!text.isEmpty()) {
        QCOMPARE(view->label()->text(), text);
        // Plain text format makes markup in a notice show as its literal characters, as the <b>
        // row expects.
        QCOMPARE(view->label()->textFormat(), Qt::PlainText);
    }
    if (!symbol.isEmpty()) {
        QCOMPARE(view->symbol()->name(), symbol);
        QCOMPARE(view->symbol()->effectiveColor().rgba(), color.rgba());
        QVERIFY2(Symbols::exists(symbol), qPrintable(symbol));
    }
    if (phase.is(Phase::Kind::recording)) QCOMPARE(view->wave()->color().rgba(), color.rgba());
    QCOMPARE(view->duck()->targetOpen(), open);
    // Every shown part sits inside the 40-high capsule, which is as wide as they are.
    QCOMPARE(view->contentWidth(),
             parts.isEmpty() ? 23 : 7 + shownParts().last()->geometry().right() + 1 - shownParts().first()->x() + 16);
}

void TestRecordingOverlay::beakFollowsTheNewestLevel_data()
{
    QTest::addColumn<QList<float>>("levels");
    QTest::addColumn<double>("open");

    // Only the last level counts. {0.5, 0.0} gives 0 despite the earlier 0.5, 0.8 is already fully
    // open, and an empty list stays closed.
    QTest::newRow("silence") << QList<float>{0.5f, 0.0f} << 0.0;
    QTest::newRow("quiet") << QList<float>{0.9f, 0.25f} << 0.4;
    QTest::newRow("0.8: fully open, not beyond") << QList<float>{0.0f, 0.8f} << 1.0;
    QTest::newRow("no levels") << QList<float>{} << 0.0;
}

void TestRecordingOverlay::beakFollowsTheNewestLevel()
{
    QFETCH(QList<float>, levels);
    QFETCH(double, open);
    QVERIFY(std::abs(OverlayView::openingFor(levels) - open) < 1e-6);
}

void TestRecordingOverlay::aDictationShowsAndHidesOneWindow()
{
    OverlayWindow* window = m_overlay->window();
    QVERIFY(!window->isVisible());

    m_state->startRecording(false);
    QVERIFY(window->isVisible());
    QCOMPARE(window->view()->phase(), Phase::recording(false));
    // QTRY_VERIFY waits, as the clock may start only once events have been processed.
    QTRY_VERIFY(m_clock.isRunning());

    // Levels reach the arcs and the beak, which glides there within 0.09 s.
    m_rig->recorder.emitLevel(0.3f);
    m_rig->recorder.emitLevel(0.8f);
    QCOMPARE(window->view()->wave()->levels().last(), 0.8f);
    QCOMPARE(window->view()->duck()->targetOpen(), 1.0);
    // 0.1 s is beyond the 0.09 s glide, so a single tick lands the beak on its target.
    m_now += 0.1;
    m_clock.tick();
    QCOMPARE(window->view()->duck()->open(), 1.0);

    m_rig->clock.advance(1.0);
    // Holding the speech fake keeps the phase at transcribing long enough to check the spinner.
    // releaseAll then lets the pipeline finish.
    m_rig->speech.hold = true;
    m_state->finishRecording();
    QCOMPARE(window->view()->phase(), Phase::transcribing());
    QVERIFY(window->isVisible());
    QVERIFY(window->view()->spinner()->isVisible());
    // The pipeline runs through with the fakes: done, then back to idle after 1.1 s.
    m_rig->speech.releaseAll();
    QTRY_VERIFY(window->view()->phase().is(Phase::Kind::done));
    QCOMPARE(window->view()->label()->text(), QStringLiteral("2 words"));
    // 1.2 s is past the 1.1 s that done stays on screen.
    m_rig->clock.advance(1.2);
    QCOMPARE(m_state->phase(), Phase::idle());
    QVERIFY(!window->isVisible());
    // Lets the clock stop after the hide before its state is read.
    QCoreApplication::processEvents();
    QVERIFY2(!m_clock.isRunning(), "nothing animates while the overlay is hidden");

    // The next dictation reuses the same window.
    m_state->startRecording(true);
    QCOMPARE(m_overlay->window(), window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->view()->wave()->color().rgba(), parakeet.rgba());
    m_state->cancelRecording();
    QVERIFY(!window->isVisible());
}

void TestRecordingOverlay::placedOnTheScreenUnderThePointer()
{
    m_pointer = QPoint(1500, 400);
    m_overlay->show();
    // The window is 340 × 76. On the second screen, x = 1280 + 512 − 170 = 1622, and the usable
    // top is 0, so y = −12.
    QCOMPARE(m_overlay->window()->geometry(), QRect(1280 + 512 - 170, -12, 340, 76));
    m_overlay->hide();

    // The next show follows the pointer to the other screen.
    m_pointer = QPoint(20, 700);
    m_overlay->show();
    // On the first screen the usable top is 30, so y = 30 − 12 = 18.
    QCOMPARE(m_overlay->window()->pos(), QPoint(640 - 170, 30 - 12));
    // Shown again while shown: moved, still one window.
    m_pointer = QPoint(2000, 20);
    m_overlay->show();
    QCOMPARE(m_overlay->window()->pos(), QPoint(1280 + 512 - 170, -12));
    // The capsule sits 6 below the top of the usable area.
    QCOMPARE(m_overlay->window()->capsuleRect().top() - 12, 6);
}

void TestRecordingOverlay::neverFocusedNorClicked()
{
    OverlayWindow* window = m_overlay->window();
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags & Qt::WindowDoesNotAcceptFocus);
    QVERIFY(flags & Qt::WindowTransparentForInput);
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    QVERIFY(flags & Qt::FramelessWindowHint);
    QVERIFY(window->testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(window->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(window->focusPolicy(), Qt::NoFocus);
    // The offscreen platform activates every window it shows: what the window
    // manager does with these flags is tested on X11.
}

void TestRecordingOverlay::longNoticeStaysInsideTheWindow()
{
    // Repeated four times, this is far wider than 340, so it must wrap and then be cut.
    const QString notice = QString("The recorder could not start because ").repeated(4);
    m_state->startRecording(false);
    m_state->cancelRecording();
    OverlayView* view = m_overlay->window()->view();
    view->setPhase(Phase::notice(notice));
    QVERIFY(view->contentWidth() <= 340);
    QCOMPARE(view->label()->text().count(u'\n'), 1);  // two lines, the second cut
    // U+2026 is the ellipsis that marks the cut second line. The accessible name keeps the whole
    // notice.
    QVERIFY(view->label()->text().endsWith(QChar(0x2026)));
    QCOMPARE(view->label()->accessibleName(), notice);
}

void TestRecordingOverlay::programNoticesShowInFull_data()
{
    QTest::addColumn<QString>("notice");
    // Every fixed notice and audio error text the program shows.
    for (const QString& notice : {Notice::microphone, Notice::noModel, Notice::nothingHeard, Notice::transcriptionFailed,
                                  Notice::aiFailed, Notice::commandNeedsAI, Notice::copiedOnly, Notice::copiedKeyHeld,
                                  AudioError::noMicrophone().description, AudioError::unreadableFile().description,
                                  AudioError::unsupportedFormat().description})
        QTest::newRow(qPrintable(notice)) << notice;
}

void TestRecordingOverlay::programNoticesShowInFull()
{
    QFETCH(QString, notice);
    // A standalone view, with no window or controller needed.
    OverlayView view;
    view.setPhase(Phase::notice(notice));
    QLabel* label = view.label();
    QVERIFY2(!label->text().contains(QChar(0x2026)), qPrintable(label->text()));
    // Every word, broken only where a line ends.
    QString shown = label->text();
    // Removing newlines and spaces from both sides proves every word survives and that breaks fall
    // only where spaces were.
    QCOMPARE(shown.remove(u'\n').remove(u' '), QString(notice).remove(u' '));
    // Every line fits the capsule: 340 wide at most and 40 high.
    QVERIFY(view.contentWidth() <= OverlayView::maximumWidth);
    QVERIFY(label->sizeHint().height() <= OverlayView::capsuleHeight);
    for (const QString& line : label->text().split(u'\n'))
        QVERIFY(label->fontMetrics().horizontalAdvance(line) <= label->sizeHint().width());
}

void TestRecordingOverlay::capsuleSpringsToTheNewWidth()
{
    m_state->startRecording(false);
    OverlayWindow* window = m_overlay->window();
    const int recordingWidth = window->capsuleRect().width();
    QCOMPARE(recordingWidth, window->view()->contentWidth());

    window->view()->setPhase(Phase::done("1 words"));
    const int doneWidth = window->view()->contentWidth();
    QVERIFY(doneWidth != recordingWidth);
    // setPhase alone changes only the target width. The capsule moves on clock ticks.
    QCOMPARE(window->capsuleRect().width(), recordingWidth);  // not yet moved
    m_now += 0.05;
    m_clock.tick();
    const int partWay = window->capsuleRect().width();
    // 0.05 s into the spring, the width must lie strictly between the old and new widths. After
    // another full second it has arrived.
    QVERIFY2(partWay != recordingWidth && partWay != doneWidth, qPrintable(QString::number(partWay)));
    m_now += 1.0;
    m_clock.tick();
    QCOMPARE(window->capsuleRect().width(), doneWidth);
    // Centred in the window.
    const QRect capsule = window->capsuleRect();
    // The left margin equals the right margin in the 340-wide window, within 1 pixel for odd
    // differences.
    QVERIFY(std::abs(capsule.left() - (340 - capsule.right() - 1)) <= 1);
}

void TestRecordingOverlay::withoutCompositorClippedAndNoShadow_data()
{
    QTest::addColumn<bool>("composited");
    QTest::newRow("compositor: shadow, no mask") << true;
    QTest::newRow("no compositor: cut to the capsule, no shadow") << false;
}

void TestRecordingOverlay::withoutCompositorClippedAndNoShadow()
{
    QFETCH(bool, composited);
    m_composited = composited;
    m_state->startRecording(false);
    OverlayWindow* window = m_overlay->window();
    QCOMPARE(window->composited(), composited);
    const QRect capsule = window->capsuleRect();

    // A mask is set only without a compositor. It must include the capsule's centre but exclude
    // its rounded corner and the area 4 pixels below it.
    QCOMPARE(window->mask().isEmpty(), composited);
    if (!composited) {
        QVERIFY(window->mask().contains(capsule.center()));
        QVERIFY(!window->mask().contains(capsule.topLeft()));  // the rounded end
        QVERIFY(!window->mask().contains(QPoint(capsule.center().x(), capsule.bottom() + 4)));
    }

    QImage picture(window->size(), QImage::Format_ARGB32_Premultiplied);
    // Starting from transparent, any pixel the window does not paint keeps alpha 0, so the pixel
    // below the capsule reads shadow or nothing.
    picture.fill(Qt::transparent);
    window->render(&picture);
    // Below the capsule: the shadow, or nothing at all.
    const int shadow = picture.pixelColor(capsule.center().x(), capsule.bottom() + 4).alpha();
    QVERIFY2(composited ? shadow > 20 : shadow == 0, qPrintable(QString::number(shadow)));
    // Inside: near-black at 0.88.
    const QColor inside = picture.pixelColor(capsule.left() + 40, capsule.top() + 3);
    // 0.88 × 255 ≈ 224, hence the alpha of at least 220, and red under 40 for near-black.
    QVERIFY2(inside.alpha() >= 220 && inside.red() < 40, qPrintable(inside.name(QColor::HexArgb)));
    // Switching the compositor off on a later show takes effect.
    m_composited = !composited;
    // The compositor flag is read again at this show, and the mask follows it.
    m_overlay->show();
    QCOMPARE(window->mask().isEmpty(), !composited);
}

QTEST_MAIN(TestRecordingOverlay)
#include "tst_recordingoverlay.moc"
