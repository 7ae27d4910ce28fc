// The Home pane over the controller with fakes, the real settings, engine and library.
#include "support/PaneRig.h"
#include "app/Preferences.h"
#include "model/store/Library.h"
#include "services/speech/SpeechEngine.h"
#include "ui/history/EntryRow.h"
#include "ui/home/HomeView.h"
#include "ui/mascot/Waveform.h"
#include "ui/home/RecordButton.h"
#include "ui/home/WordsChart.h"
#include "ui/kit/Card.h"
#include "ui/kit/FittedLabel.h"
#include "ui/kit/KeyCap.h"
#include "ui/kit/Label.h"
#include "ui/kit/Pill.h"
#include "ui/kit/Theme.h"

#include <QPushButton>
#include <QtTest>

using Kind = HomeFigures::SetupCard::Kind;
// Registers the list of card kinds as a Qt metatype for the comparisons of setupKinds().
Q_DECLARE_METATYPE(QList<Kind>)

namespace {

// One Home pane under test: the rig with its fakes, the view built on it, and the panes the view
// asked to switch to, in order.
struct Home {
    // With installed left true the model is in place before the view exists, so no model card
    // shows; tests of the model card pass false.
    explicit Home(PaneRig::Options options = {}, bool installed = true)
        : rig(options)
    {
        if (installed) rig.installModel(QStringLiteral("parakeet-v3"));
        // The lambda keeps this, so a Home must stay where it was built; each test holds it as a
        // local.
        view = std::make_unique<HomeView>(rig.env(), [this](Pane pane) { went.append(pane); });
        view->resize(900, 1100);
        view->show();
    }
    // Finds a button by its text among those visible within the view, and returns nullptr when
    // none is, which waylandSessionCard checks for.
    QPushButton* button(const QString& text) const
    {
        for (QPushButton* b : view->findChildren<QPushButton*>())
            if (b->text() == text && b->isVisibleTo(view.get())) return b;
        return nullptr;
    }
    // The rig is declared before the view, so it is built first for rig.env() and destroyed only
    // after the view is gone.
    PaneRig rig;
    std::unique_ptr<HomeView> view;
    QList<Pane> went;
};

// Entry i is dated 600·i seconds before now, so entry 0 is the newest and each next one ten
// minutes older; the date is stored in UTC.
TranscriptEntry entry(int i, const QDateTime& now)
{
    TranscriptEntry e;
    e.text = QStringLiteral("Entry %1").arg(i);
    e.date = now.addSecs(-600 * i).toUTC();
    e.modeName = QStringLiteral("Clean");
    return e;
}

}  // namespace

class TestHomeView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void setupCardsFollowTheState()
    {
        PaneRig::Options options;
        options.micGranted = false;
        options.keyboardAccess = false;
        Home home(options, false);
        // With no microphone, no keyboard access and no model, all three cards show, each
        // highlighted.
        QCOMPARE(home.view->setupKinds(), (QList<Kind>{Kind::microphone, Kind::keyboardAccess, Kind::model}));
        for (Card* card : home.view->setupCards()) QVERIFY(card->highlighted());
        QCOMPARE(home.view->setupCards()[0]->accessibleName(), QStringLiteral("Microphone access is off"));

        home.rig.controller.permissions.microphone = true;
        // The fake's flag is read back through refreshPermissions, after which the microphone card
        // drops.
        home.rig.state->refreshPermissions();
        QCOMPARE(home.view->setupKinds(), (QList<Kind>{Kind::keyboardAccess, Kind::model}));

        // Installing the model is enough to drop the model card; no extra refresh is called.
        home.rig.installModel(QStringLiteral("parakeet-v3"));
        QCOMPARE(home.view->setupKinds(), (QList<Kind>{Kind::keyboardAccess}));

        home.rig.controller.permissions.access = true;
        // Access is granted on the fake first, and the test expects the click on Open Settings to
        // leave no cards at all.
        home.button(QStringLiteral("Open Settings"))->click();
        QCOMPARE(home.view->setupKinds(), QList<Kind>{});
    }

    // A Wayland session has nothing to allow: the card says what it takes and
    // offers no button that could do nothing.
    void waylandSessionCard()
    {
        PaneRig::Options options;
        options.keyboardAccess = false;
        options.waylandSession = true;
        Home home(options);
        QCOMPARE(home.view->setupKinds(), QList<Kind>{Kind::keyboardAccess});
        // The card stays, since access is off, but it offers no Open Settings button.
        QVERIFY(!home.button(QStringLiteral("Open Settings")));
        QStringList texts;
        // The card's texts are joined so each check can match a phrase whatever label holds it.
        for (Label* label : home.view->setupCards()[0]->findChildren<Label*>()) texts << label->text();
        QVERIFY2(texts.join(' ').contains(QStringLiteral("need an X11 session (for example “GNOME on Xorg” at login)")),
                 qPrintable(texts.join(" | ")));
        QVERIFY(texts.join(' ').contains(QStringLiteral("record button still works")));
    }

    void setupActions()
    {
        PaneRig::Options options;
        options.micGranted = false;
        Home home(options, false);
        // No model is installed, so the Choose a model button exists; its click is recorded in
        // went as a switch to the models pane.
        home.button(QStringLiteral("Choose a model"))->click();
        QCOMPARE(home.went, QList<Pane>{Pane::models});
        home.button(QStringLiteral("Allow"))->click();
        // QTRY_COMPARE polls with the event loop running, so the permission request may arrive
        // after the click returns.
        QTRY_COMPARE(home.rig.controller.permissions.requests, 1);
        home.button(QStringLiteral("See all"))->click();
        // See all adds the history pane after models, so went lists both in click order.
        QCOMPARE(home.went, (QList<Pane>{Pane::models, Pane::history}));
    }

    void unknownModelFallsBack()
    {
        Home home;
        // An unknown stored id leaves the pill naming the fallback model in its theme colour.
        home.rig.prefs->setModelID(QStringLiteral("no-such-model"));
        QCOMPARE(home.view->modelPill()->text(), QStringLiteral("Parakeet v3"));
        QCOMPARE(home.view->modelPill()->color(), Theme::parakeet());
        // The no-model card judges the stored id, which is not installed.
        QCOMPARE(home.view->setupKinds(), QList<Kind>{Kind::model});
        // A known id is named and coloured as that model.
        home.rig.prefs->setModelID(QStringLiteral("whisper-base-en"));
        QCOMPARE(home.view->modelPill()->text(), QStringLiteral("Whisper Base"));
        QCOMPARE(home.view->modelPill()->color(), Theme::whisper());
        QCOMPARE(home.view->modePill()->text(), QStringLiteral("Clean mode"));
    }

    void hotkeyHint_data()
    {
        QTest::addColumn<HotkeyChoice>("key");
        QTest::addColumn<QString>("label");
        QTest::newRow("right alt") << HotkeyChoice::rightOption << "Right Alt";
        QTest::newRow("fn") << HotkeyChoice::fn << "Fn";
    }
    void hotkeyHint()
    {
        QFETCH(HotkeyChoice, key);
        QFETCH(QString, label);
        Home home;
        // Changing the hotkey in the settings relabels the key cap on the shown view, and the idle
        // hint stays visible.
        home.rig.prefs->setHotkey(key);
        QCOMPARE(home.view->keyCap()->text(), label);
        QVERIFY(home.view->idleHint()->isVisible());
    }

    // Where the key can be watched the hero names it; in a Wayland session, where no
    // program may watch it, the subtitle and the hint point to the record button.
    void heroNamesTheWayToDictate_data()
    {
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QStringList>("hint");
        QTest::newRow("X11") << false << "Hold the key, talk, let go. Tovrin types it where your cursor is."
                             << QStringList{"Hold", "anywhere to dictate",
                                            "Tap it once for hands-free. Add ⇧ Shift to rewrite selected text by voice."};
        QTest::newRow("Wayland")
            << true << "Click the record button, talk, click again. Tovrin puts the text on the clipboard."
            << QStringList{"Click the button to dictate",
                           "Click it again to stop. The text lands on the clipboard for you to paste."};
    }
    void heroNamesTheWayToDictate()
    {
        QFETCH(bool, wayland);
        QFETCH(QString, subtitle);
        QFETCH(QStringList, hint);
        PaneRig::Options options;
        // The X11 row grants keyboard access; the Wayland row withholds it.
        options.keyboardAccess = !wayland;
        options.waylandSession = wayland;
        Home home(options);
        QCOMPARE(home.view->subtitleLabel()->text(), subtitle);
        QStringList shown;
        for (Label* label : home.view->idleHint()->findChildren<Label*>()) {
            // Hidden labels are skipped, and a FittedLabel is read through its own text() rather
            // than QLabel's.
            if (!label->isVisibleTo(home.view.get())) continue;
            const auto* fitted = qobject_cast<FittedLabel*>(label);
            shown.append(fitted ? fitted->text() : label->text());
        }
        QCOMPARE(shown, hint);
        QCOMPARE(home.view->keyCap()->isVisibleTo(home.view.get()), !wayland);
    }

    void recordButtonStates()
    {
        Home home;
        RecordButton* button = home.view->recordButton();
        // Names the hint on show, checking recording, then busy, then idle, so the first visible
        // one wins.
        auto hintShown = [&] {
            if (home.view->recordingHint()->isVisible()) return QStringLiteral("recording");
            if (home.view->busyHint()->isVisible()) return QStringLiteral("busy");
            return home.view->idleHint()->isVisible() ? QStringLiteral("idle") : QStringLiteral("none");
        };
        QCOMPARE(hintShown(), QStringLiteral("idle"));
        QCOMPARE(button->symbol(), QStringLiteral("mic.fill"));
        QCOMPARE(button->color(), Theme::accent());

        // Holding the fake's answer keeps the transcription pending, so the transcribing phase and
        // busy hint can be seen.
        home.rig.controller.speech.hold = true;
        button->click();
        QCOMPARE(home.rig.state->phase(), DictationPhase::recording(false));
        QCOMPARE(hintShown(), QStringLiteral("recording"));
        QCOMPARE(button->symbol(), QStringLiteral("stop.fill"));
        QVERIFY(button->color() != Theme::accent());
        QCOMPARE(button->accessibleName(), QStringLiteral("Stop recording"));
        // A level sent from the fake recorder must reach the waveform's list of levels.
        home.rig.controller.recorder.emitLevel(0.8f);
        QVERIFY(home.view->findChild<Waveform*>()->levels().contains(0.8f));

        home.rig.controller.clock.advance(1.0);
        button->click();  // stops: the recording is transcribed (held by the fake)
        QCOMPARE(home.rig.state->phase(), DictationPhase::transcribing());
        QCOMPARE(hintShown(), QStringLiteral("busy"));
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->symbol(), QStringLiteral("mic.fill"));

        // The failure is set before releaseAll, so the held transcription ends as a notice; the
        // idle hint and an enabled button return.
        home.rig.controller.speech.answer = Result<QString>::failure(QStringLiteral("broken"));
        home.rig.controller.speech.releaseAll();
        QCOMPARE(home.rig.state->phase().kind, DictationPhase::Kind::notice);
        QCOMPARE(hintShown(), QStringLiteral("idle"));
        QVERIFY(button->isEnabled());
    }

    void recentRows_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("dividers");
        // Ten entries give 4 rows and 3 dividers, two give 2 rows and 1 divider, one between each
        // pair, and none gives the empty note.
        QTest::newRow("none") << 0 << 0 << 0;
        QTest::newRow("two") << 2 << 2 << 1;
        QTest::newRow("ten") << 10 << 4 << 3;
    }
    void recentRows()
    {
        QFETCH(int, count);
        QFETCH(int, rows);
        QFETCH(int, dividers);
        PaneRig::Options options;
        // Without demo history only the entries the test adds are counted.
        options.demoHistory = false;
        Home home(options);
        QList<TranscriptEntry> history;
        for (int i = 0; i < count; ++i) history.append(entry(i, home.rig.now));
        home.rig.library->setHistory(history);
        QCOMPARE(home.view->recentRows().size(), rows);
        QCOMPARE(home.view->recentDividers(), dividers);
        QCOMPARE(home.view->recentEmpty()->isVisible(), count == 0);
        if (rows > 0) {
            // Entry 0 is the newest, so it leads the list, both as data and as the row's visible
            // text.
            QCOMPARE(home.view->recentRows().first()->entry().text, QStringLiteral("Entry 0"));
            QCOMPARE(home.view->recentRows().first()->textLabel()->text(), QStringLiteral("Entry 0"));
        }
    }

    void figuresAndChartFollowTheHistory()
    {
        PaneRig::Options options;
        options.demoHistory = false;
        Home home(options);
        QCOMPARE(home.view->tileValues()[0]->text(), QStringLiteral("0"));
        // The chart holds 14 days even with empty history.
        QCOMPARE(home.view->chart()->series().size(), 14);
        TranscriptEntry e = entry(0, home.rig.now);
        e.text = QStringLiteral("one two three");
        // Three words in 6 seconds give 30 words a minute on the second tile, and the newest bar,
        // holding entry 0's day, gets 3.
        e.duration = 6;
        home.rig.library->add(e, HistoryRetention::forever);
        QCOMPARE(home.view->tileValues()[0]->text(), QStringLiteral("3"));
        QCOMPARE(home.view->tileValues()[1]->text(), QStringLiteral("30"));
        QCOMPARE(home.view->chart()->series().last().words, 3);
    }

    void heroLinesSitTogether_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide pane") << 900;
        QTest::newRow("narrow pane") << 620;
    }
    void heroLinesSitTogether()
    {
        QFETCH(int, width);
        Home home;
        home.view->resize(width, 1100);
        // Lets the layout settle after the resize before positions are read.
        QCoreApplication::processEvents();
        QWidget* hint = home.view->idleHint();
        Label* tap = nullptr;
        QList<QWidget*> keyLine{home.view->keyCap()};
        for (Label* label : hint->findChildren<Label*>()) {
            if (label->text().startsWith(QStringLiteral("Tap it once"))) tap = label;
            if (label->text() == QStringLiteral("Hold")) keyLine.append(label);
        }
        // Both the "Tap it once" label and the "Hold" label must be found, the latter joining the
        // key cap on the key line.
        QVERIFY(tap && keyLine.size() == 2);
        // The key line and the line below it: 6 apart, however tall the card is.
        int keyBottom = 0;
        // The key line's bottom is the lower of the key cap's and the Hold label's bottom edges,
        // in the hint's coordinates.
        for (QWidget* part : keyLine) keyBottom = std::max(keyBottom, part->mapTo(hint, QPoint(0, part->height())).y());
        // A hint that wraps reports its height for its current width; otherwise its size hint
        // gives the natural height.
        const int natural = hint->hasHeightForWidth() ? hint->heightForWidth(hint->width()) : hint->sizeHint().height();
        QCOMPARE(hint->height(), natural);  // not stretched to the card's height
        QCOMPARE(tap->mapTo(hint, QPoint()).y() - keyBottom, 6);
        // The two pills, 6 apart.
        Pill* model = home.view->modelPill();
        Pill* mode = home.view->modePill();
        // The mode pill's top is mapped into the model pill's parent so both sit in one coordinate
        // space before the gap is measured.
        QCOMPARE(mode->mapTo(model->parentWidget(), QPoint()).y() - (model->y() + model->height()), 6);
    }

    void chartLabelsSitUnderTheirBars_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("roomy");  // every label fits within its two days
        QTest::newRow("wide") << 700 << true;
        QTest::newRow("narrow") << 240 << false;
    }
    void chartLabelsSitUnderTheirBars()
    {
        QFETCH(int, width);
        QFETCH(bool, roomy);
        WordsChart chart;
        QList<DayWords> days;
        const QDate last(2026, 3, 14);
        // Fourteen days ending on the last date, with (i·37) mod 90 giving varied word counts from
        // 0 to 89.
        for (int i = 13; i >= 0; --i) days.append({last.addDays(-i), (i * 37) % 90});
        chart.setSeries(days);
        chart.resize(width, WordsChart::kHeight);
        for (int i = 0; i < days.size(); ++i) {
            // Only days that WordsChart::labelled picks carry a label; the others are skipped.
            if (!WordsChart::labelled(i)) continue;
            const QRectF box = chart.labelBox(i);
            const qreal centre = chart.barCentre(i);
            // Each label must cover its bar's centre and stay inside the chart; only in the wide
            // case must it also be centred within 1 px.
            QVERIFY2(box.left() <= centre && centre <= box.right(), qPrintable(QString::number(i)));
            QVERIFY(box.left() >= 0 && box.right() <= width);
            if (roomy) QVERIFY2(qAbs(box.center().x() - centre) <= 1, qPrintable(QString::number(i)));
        }
    }

    // The mode pill keeps to its width in a wide pane: a long name ends in "…"
    // and shows whole in the tooltip; a short one shows whole.
    void modePillKeepsToItsWidth_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short") << 5 << false;
        QTest::newRow("67 letters") << 67 << true;
        QTest::newRow("200 letters") << 200 << true;
    }
    void modePillKeepsToItsWidth()
    {
        QFETCH(int, length);
        QFETCH(bool, cut);
        Home home;
        // The phrase is repeated and cut to the wanted length: 5 letters give "Board", 67 or 200 a
        // long name.
        const QString name = QStringLiteral("Board report for the investors ").repeated(7).left(length);
        home.rig.library->setCustomModes({Mode{QStringLiteral("board"), name, QStringLiteral("sparkle"), {}, {}, true, false}});
        // Making the custom mode the default puts its name on the mode pill.
        home.rig.prefs->setDefaultModeID(QStringLiteral("board"));
        home.view->resize(1280, 1100);
        // Waits until the window is on screen, so the pill's width comes from a real layout.
        QVERIFY(QTest::qWaitForWindowExposed(home.view.get()));
        QCoreApplication::processEvents();
        Pill* pill = home.view->modePill();
        QCOMPARE(pill->text(), name + QStringLiteral(" mode"));
        QCOMPARE(pill->accessibleName(), name + QStringLiteral(" mode"));
        QVERIFY(pill->width() <= HomeView::kModePillMostWidth);
        QCOMPARE(pill->shownText().endsWith(QChar(0x2026)), cut);
        // The shown text, cut or not, must fit between the pill's padding on both sides.
        QVERIFY(pill->fontMetrics().horizontalAdvance(pill->shownText()) <= pill->width() - 2 * Pill::kHorizontalPadding);
        QCOMPARE(pill->toolTip().contains(QStringLiteral("Board report")), cut);
    }

    // In a 560-px pane no text is clipped: a label either shows all of its
    // text or ends with "…" (and then holds the whole text for its tooltip).
    void narrowPaneClipsNoText()
    {
        Home home;
        home.view->resize(560, 1100);
        QVERIFY(QTest::qWaitForWindowExposed(home.view.get()));
        QCoreApplication::processEvents();
        QStringList clipped;
        for (QLabel* label : home.view->findChildren<QLabel*>()) {
            // Hidden and empty labels show no text to clip, so they are passed over.
            if (!label->isVisibleTo(home.view.get()) || label->text().isEmpty()) continue;
            // FittedLabels are checked separately after this loop, by their ellipsis.
            if (qobject_cast<FittedLabel*>(label)) continue;
            // A wrapping label needs the height its width calls for; any other needs its size
            // hint's height.
            const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
            // A non-wrapping label clips when its text is wider than its contents; otherwise it
            // clips when it needs more height than it has, each with 1 px of slack.
            if (label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width() + 1
                && !label->wordWrap())
                clipped << label->text();
            else if (needed > label->height() + 1)
                clipped << label->text();
        }
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral(" | "))));
        for (FittedLabel* label : home.view->findChildren<FittedLabel*>())
            if (label->isCut()) QVERIFY(label->shownLines(label->contentsRect().width()).last().endsWith(QChar(0x2026)));
    }
};

QTEST_MAIN(TestHomeView)
#include "tst_homeview.moc"
