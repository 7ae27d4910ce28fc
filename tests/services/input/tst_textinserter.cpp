/*
 * Unit tests that drive TextInserter against a FakeDesktopSession installed as the current
 * session, so key chords, active windows, held modifiers and clipboard requests are scripted
 * rather than real. Each test sets the process clipboard, calls TextInserter::insert or
 * copySelection, and then checks three things: the reported Outcome, the chords recorded in
 * desktop->posted, and the clipboard formats once the restore delay has passed. init gives every
 * test a fresh fake whose onPost hook makes the target's client fetch the clipboard when a paste
 * chord arrives. Tests that replace onPost decide for themselves whether and when such a request
 * comes. cleanup waits out pending timers before detaching the fake.
 */
#include "platform/KeyboardAccess.h"
#include "platform/test/FakeDesktopSession.h"
#include "services/input/TextInserter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <optional>

namespace {
using Formats = QList<QPair<QString, QByteArray>>;

// Expected chords, compared element by element against desktop->posted; the first flag pairs with
// Ctrl and the second with Shift, as ctrlShiftV and shiftInsert show.
const Chord ctrlV{true, false, SyntheticKey::v};
const Chord ctrlShiftV{true, true, SyntheticKey::v};
const Chord ctrlC{true, false, SyntheticKey::c};
const Chord ctrlShiftC{true, true, SyntheticKey::c};
const Chord enter{false, false, SyntheticKey::enter};
const Chord shiftInsert{false, true, SyntheticKey::insert};

using Outcome = TextInserter::Outcome;

// Window ids of one client share the bits above the low 16 (see FakeDesktopSession).
constexpr quint64 targetWindow = 0x10001;
constexpr quint64 targetsHiddenWindow = 0x10002;  // the target's client reads selections with this one
// Its high part is 0x2, not the target's 0x1, so it belongs to another client, while 0x10002
// shares the target's 0x1 and counts as the target's own program.
constexpr quint64 managerWindow = 0x20001;         // a clipboard manager

// Every fake window carries the same 4242 beside its id, and the class goes in twice, once
// lowercased, so "XTerm" yields both "xterm" and "XTerm".
WindowInfo window(quint64 id, const QString& windowClass = QStringLiteral("Editor"))
{
    return WindowInfo{id, 4242, windowClass.toLower(), windowClass};
}

void setClipboard(const Formats& formats)
{
    // An empty list clears the clipboard rather than setting an empty QMimeData, so the "empty
    // clipboard" row later compares against an empty Formats.
    if (formats.isEmpty()) return QGuiApplication::clipboard()->clear();
    // QClipboard::setMimeData takes ownership of this object, so it is never deleted here.
    auto* data = new QMimeData;
    for (const auto& [type, bytes] : formats) data->setData(type, bytes);
    QGuiApplication::clipboard()->setMimeData(data);
}

Formats clipboardFormats()
{
    Formats formats;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // A null mimeData reads as an empty list, the same result as a cleared clipboard.
    if (!data) return formats;
    // The order follows data->formats(), and QCOMPARE on lists is order-sensitive, so a restore
    // must bring back the formats in their original order.
    for (const QString& type : data->formats()) formats.append({type, data->data(type)});
    return formats;
}

// The explicit length 12 keeps the leading zero byte of the binary entry, which a plain C string
// would end at.
const Formats threeFormats{
    {"text/plain", "before"},
    {"text/html", "<b>before</b>"},
    {"application/x-tovrin-test", QByteArray("\x00\x01\xff\xfe binary", 12)},
};

// The defaults mean nothing until called is true; insert below only returns after that.
struct InsertResult {
    bool called = false;
    bool pasted = false;
    Outcome outcome = Outcome::pasted;
};
}  // namespace

class TestTextInserter : public QObject {
    Q_OBJECT
    FakeDesktopSession* desktop = nullptr;

    // Blocks until the callback fires or 20 s pass, copying the outcome into the result.
    InsertResult insert(const QString& text, bool restore, bool submit)
    {
        InsertResult result;
        TextInserter::insert(text, restore, submit, this, [&result](Outcome outcome) {
            result.called = true;
            result.pasted = outcome == Outcome::pasted;
            result.outcome = outcome;
        });
        // QTRY_VERIFY returns from its enclosing function on failure, so it sits in a void lambda
        // inside this function that returns InsertResult.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(result.called, 20000); }();
        return result;
    }

private slots:
    void init()
    {
        desktop = new FakeDesktopSession;
        desktop->active = window(targetWindow);
        // The target fetches the pasted text as soon as its paste chord arrives.
        desktop->onPost = [this](const Chord& chord) {
            // Only paste keys trigger the fetch; copy and Return chords pass without any request.
            if (chord.key == SyntheticKey::v || chord.key == SyntheticKey::insert)
                desktop->request(Selection::clipboard, targetsHiddenWindow);
        };
        DesktopSession::setCurrentForTesting(desktop);
        // Cleared so no test starts with the previous test's clipboard.
        QGuiApplication::clipboard()->clear();
    }
    void cleanup()
    {
        // The wait comes before the fake is detached and deleted, so a restore or Return still
        // pending runs against a live session.
        QTest::qWait(TextInserter::restoreDelayMs + 100);  // no timer of one test runs into the next
        desktop->onPost = {};
        DesktopSession::setCurrentForTesting(nullptr);
        delete desktop;
    }

    void withoutKeyboardAccessTheTextIsOnlyCopied()
    {
        setClipboard(threeFormats);
        desktop->keyboardAccess = false;
        bool calledInside = true;
        bool called = false, pasted = true;
        TextInserter::insert("dictated", true, true, this, [&](Outcome outcome) {
            called = true;
            pasted = outcome == Outcome::pasted;
        });
        // Captured right after insert returns: the callback must not run synchronously even when
        // no key can be posted.
        calledInside = called;
        QVERIFY(!calledInside);
        QTRY_VERIFY(called);
        QVERIFY(!pasted);
        QTest::qWait(TextInserter::restoreDelayMs + 200);
        // Restore was requested, yet only the text remains: without a paste, the old formats are
        // not brought back.
        QCOMPARE(clipboardFormats(), (Formats{{"text/plain", "dictated"}}));
        QVERIFY(desktop->posted.isEmpty());
    }

    void offscreenSessionOnlyCopies()
    {
        DesktopSession::setCurrentForTesting(nullptr);
        // With no session installed, keyboard access reports false and insert falls back to
        // copying.
        QVERIFY(!KeyboardAccess::granted());
        QVERIFY(!insert("dictated", true, true).pasted);
        QCOMPARE(clipboardFormats(), (Formats{{"text/plain", "dictated"}}));
        DesktopSession::setCurrentForTesting(desktop);
    }

    void pasteRestoresEveryFormat_data()
    {
        QTest::addColumn<Formats>("before");
        QTest::newRow("three formats") << threeFormats;
        QTest::newRow("empty clipboard") << Formats{};
    }
    void pasteRestoresEveryFormat()
    {
        QFETCH(Formats, before);
        setClipboard(before);
        const InsertResult result = insert("dictated", true, false);
        QVERIFY(result.pasted);
        QCOMPARE(desktop->posted, QList<Chord>{ctrlV});
        const QMimeData* during = QGuiApplication::clipboard()->mimeData();
        // Read right after the outcome, before the restore delay: the text, the transient marker
        // and a password-manager hint of "secret" are all present.
        QCOMPARE(during->text(), QStringLiteral("dictated"));
        QVERIFY(during->hasFormat(TextInserter::transientType));
        QCOMPARE(during->data(TextInserter::passwordManagerHintType), QByteArray("secret"));
        // Both rows end on the exact earlier list, including the cleared case, within 10 s.
        QTRY_COMPARE_WITH_TIMEOUT(clipboardFormats(), before, 10000);
    }

    void aNewCopyDuringTheDelayWins()
    {
        setClipboard(threeFormats);
        QVERIFY(insert("dictated", true, false).pasted);
        // At 300 ms into the restore delay, a new copy replaces the clipboard; the restore must
        // then leave it alone.
        QTest::qWait(300);
        setClipboard({{"text/plain", "copied by the user"}});
        QTest::qWait(TextInserter::restoreDelayMs);
        QCOMPARE(clipboardFormats(), (Formats{{"text/plain", "copied by the user"}}));
    }

    // Before quitting, a restore still waiting for its time runs at once; one
    // whose clipboard the user has replaced meanwhile does not.
    void aPendingRestoreRunsOnRequest_data()
    {
        QTest::addColumn<bool>("userCopied");
        QTest::newRow("clipboard untouched") << false;
        QTest::newRow("the user copied meanwhile") << true;
    }
    void aPendingRestoreRunsOnRequest()
    {
        QFETCH(bool, userCopied);
        setClipboard(threeFormats);
        QVERIFY(insert("dictated", true, false).pasted);
        const Formats copied{{"text/plain", "copied by the user"}};
        if (userCopied) setClipboard(copied);
        // Runs the restore at once instead of waiting for its timer; with the user's copy in
        // place, it keeps that copy.
        TextInserter::restorePendingClipboard();
        QCOMPARE(clipboardFormats(), userCopied ? copied : threeFormats);
        // The timer finds nothing left to do.
        setClipboard({{"text/plain", "later"}});
        // Both the timer and a second call must find nothing left, so "later" survives each of
        // them.
        QTest::qWait(TextInserter::restoreDelayMs + 100);
        QCOMPARE(clipboardFormats(), (Formats{{"text/plain", "later"}}));
        TextInserter::restorePendingClipboard();
        QCOMPARE(clipboardFormats(), (Formats{{"text/plain", "later"}}));
    }

    void withoutRestoreTheTextStaysUnmarked()
    {
        setClipboard(threeFormats);
        QVERIFY(insert("dictated", false, false).pasted);
        QTest::qWait(TextInserter::restoreDelayMs + 100);
        // With restore off, no marker formats remain; the text alone stays.
        QCOMPARE(clipboardFormats(), (Formats{{"text/plain", "dictated"}}));
    }

    void returnFollowsOnlyInTheSameWindow_data()
    {
        QTest::addColumn<bool>("submit");
        QTest::addColumn<bool>("switchWindow");
        QTest::addColumn<QList<Chord>>("expected");
        QTest::newRow("same window") << true << false << QList<Chord>{ctrlV, enter};
        QTest::newRow("another window became active") << true << true << QList<Chord>{ctrlV};
        QTest::newRow("no submit") << false << false << QList<Chord>{ctrlV};
    }
    void returnFollowsOnlyInTheSameWindow()
    {
        QFETCH(bool, submit);
        QFETCH(bool, switchWindow);
        QFETCH(QList<Chord>, expected);
        bool called = false;
        // Restore is off here, so only the chord and the optional Return are observed.
        TextInserter::insert("dictated", false, submit, this, [&](Outcome) {
            called = true;
            // At outcome time only the paste chord is out; switching the active window now, before
            // Return is due, must suppress the Return.
            QCOMPARE(desktop->posted, QList<Chord>{ctrlV});  // Return comes later
            if (switchWindow) desktop->active = window(0x30001);
        });
        QTRY_VERIFY(called);
        if (expected.contains(enter)) {
            QTRY_COMPARE_WITH_TIMEOUT(desktop->posted, expected, 10000);
        } else {
            // The negative rows wait past submitDelayMs by 200 ms so that a late Return would have
            // shown up.
            QTest::qWait(TextInserter::submitDelayMs + 200);
            QCOMPARE(desktop->posted, expected);
        }
    }

    // Only a request from the target's own program counts as the paste; others
    // (a clipboard manager) are answered but say nothing about it. With no
    // window to paste into, no request can be told from a clipboard manager's.
    void onlyTheTargetFetchingCounts_data()
    {
        QTest::addColumn<bool>("windowActive");
        QTest::addColumn<quint64>("requestor");  // 0: nobody asks for the text
        QTest::addColumn<int>("fetchAfterMs");
        QTest::addColumn<Outcome>("expected");
        // A request one second after the chord still counts, since it falls inside
        // slowPasteLimitMs.
        QTest::newRow("the target, one second late") << true << targetsHiddenWindow << 1000 << Outcome::pasted;
        QTest::newRow("the target's top-level window") << true << targetWindow << 0 << Outcome::pasted;
        QTest::newRow("a clipboard manager only") << true << managerWindow << 0 << Outcome::notTaken;
        QTest::newRow("nobody") << true << quint64(0) << 0 << Outcome::notTaken;
        QTest::newRow("no window, a clipboard manager reads") << false << managerWindow << 0 << Outcome::notTaken;
    }
    void onlyTheTargetFetchingCounts()
    {
        QFETCH(bool, windowActive);
        QFETCH(quint64, requestor);
        QFETCH(int, fetchAfterMs);
        QFETCH(Outcome, expected);
        if (!windowActive) desktop->active.reset();
        setClipboard(threeFormats);
        QElapsedTimer sinceChord;
        // Replaces init's hook: the fetch comes only after ctrlV, delayed by fetchAfterMs, from
        // the row's requestor, and sinceChord times it.
        desktop->onPost = [&](const Chord& chord) {
            if (chord != ctrlV) return;
            sinceChord.start();
            if (requestor)
                QTimer::singleShot(fetchAfterMs, this, [&] { desktop->request(Selection::clipboard, requestor); });
        };
        std::optional<Outcome> outcome;
        QList<Chord> postedAtOutcome;
        TextInserter::insert("dictated", true, true, this, [&](Outcome o) {
            outcome = o;
            postedAtOutcome = desktop->posted;
        });
        // A failing paste is reported only after slowPasteLimitMs, so the wait allows that plus 10
        // s.
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), TextInserter::slowPasteLimitMs + 10000);
        QCOMPARE(*outcome, expected);
        // Reported once the target has the text: Return and the old clipboard only after that.
        QCOMPARE(postedAtOutcome, QList<Chord>{ctrlV});
        if (expected == Outcome::pasted) {
            // The outcome is not reported before the target fetched, e.g. at least 1000 ms in the
            // late row.
            QVERIFY(sinceChord.elapsed() >= fetchAfterMs);
            QTRY_COMPARE(desktop->posted, (QList<Chord>{ctrlV, enter}));
            QTRY_COMPARE_WITH_TIMEOUT(clipboardFormats(), threeFormats, 10000);
            return;
        }
        // Any notTaken row, including one where a clipboard manager read the text, waits the full
        // slowPasteLimitMs before giving up.
        QVERIFY(sinceChord.elapsed() >= TextInserter::slowPasteLimitMs);
        // The user pastes by hand: the text stays, without the markers, and no Return.
        QTest::qWait(TextInserter::restoreDelayMs + 200);
        QCOMPARE(clipboardFormats(), (Formats{{"text/plain", "dictated"}}));
        QCOMPARE(desktop->posted, QList<Chord>{ctrlV});
    }

    // The chord waits for a target that asks which formats a new clipboard
    // holds, and for one that asked at an earlier paste, longer than for others.
    void theChordWaitsForTheTargetToLook_data()
    {
        QTest::addColumn<QString>("application");
        QTest::addColumn<int>("firstLookAfterMs");  // -1: never
        QTest::newRow("asks at once") << "LooksAtOnce" << 0;
        // For the "asks late" row the first look comes at half of lookWaitMs.
        QTest::newRow("asks late") << "LooksLate" << TextInserter::lookWaitMs / 2;
        QTest::newRow("never asks") << "NeverLooks" << -1;
    }
    void theChordWaitsForTheTargetToLook()
    {
        QFETCH(QString, application);
        QFETCH(int, firstLookAfterMs);
        desktop->active = window(targetWindow, application);
        for (int paste = 1; paste <= 2; ++paste) {
            // At the second paste an application that asked before asks only after
            // the first wait would be over.
            const int lookAfterMs = firstLookAfterMs < 0 ? -1
                                    : paste == 1         ? firstLookAfterMs
                                                         : TextInserter::lookWaitMs + 500;
            // Cleared on each pass because insert appends to posted and the second paste is
            // checked alone.
            desktop->posted.clear();
            // Starts non-empty so the check below fails if the look never ran before insert
            // returned.
            QList<Chord> postedBeforeTheLook{ctrlV};
            if (lookAfterMs >= 0) {
                QTimer::singleShot(lookAfterMs, this, [&] {
                    postedBeforeTheLook = desktop->posted;
                    // The final true marks this request as a look at the formats rather than a
                    // fetch of the text.
                    desktop->request(Selection::clipboard, targetsHiddenWindow, true);
                });
            }
            QElapsedTimer sinceInsert;
            sinceInsert.start();
            const InsertResult result = insert("dictated", false, false);
            QVERIFY(result.pasted);
            QCOMPARE(desktop->posted, QList<Chord>{ctrlV});
            // The look came before the chord: nothing had been posted when the target looked.
            if (lookAfterMs >= 0) QVERIFY(postedBeforeTheLook.isEmpty());
            // An application that never looks still costs the first paste a full lookWaitMs.
            if (firstLookAfterMs < 0 && paste == 1) QVERIFY(sinceInsert.elapsed() >= TextInserter::lookWaitMs);
        }
    }

    // Terminals paste with the keys they bind; none is sent a copy chord.
    void terminalKeys_data()
    {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<Chord>("paste");
        QTest::newRow("xterm") << "XTerm" << shiftInsert;
        QTest::newRow("urxvt") << "URxvt" << shiftInsert;
        QTest::newRow("Konsole") << "konsole" << ctrlShiftV;
        QTest::newRow("GNOME Terminal") << "Gnome-terminal" << ctrlShiftV;
        QTest::newRow("not a terminal") << "Editor" << ctrlV;
    }
    void terminalKeys()
    {
        QFETCH(QString, windowClass);
        QFETCH(Chord, paste);
        desktop->active = window(targetWindow, windowClass);
        QVERIFY(insert("ls", false, false).pasted);
        // Exactly one chord, the row's paste chord, and no copy chord.
        QCOMPARE(desktop->posted, QList<Chord>{paste});
    }

    // In a terminal the selection is PRIMARY's, and only while the terminal
    // itself owns it; no key is posted.
    void terminalSelectionIsNeverCopied_data()
    {
        QTest::addColumn<std::optional<quint64>>("primaryOwner");
        QTest::newRow("another program owns PRIMARY") << std::optional<quint64>(managerWindow);
        QTest::newRow("nobody owns PRIMARY") << std::optional<quint64>();
    }
    void terminalSelectionIsNeverCopied()
    {
        QFETCH(std::optional<quint64>, primaryOwner);
        desktop->active = window(targetWindow, "XTerm");
        // Neither row lets the terminal own PRIMARY, so no selection exists to report.
        desktop->primaryOwner = primaryOwner;
        setClipboard(threeFormats);
        std::optional<QString> selection = QStringLiteral("unset");
        bool called = false;
        TextInserter::copySelection(this, [&](std::optional<QString> s) {
            selection = s;
            called = true;
        });
        QTRY_VERIFY(called);
        // The callback reports no selection, no key is posted, and the clipboard keeps all three
        // formats.
        QCOMPARE(selection, std::optional<QString>());
        QVERIFY(desktop->posted.isEmpty());
        QCOMPARE(clipboardFormats(), threeFormats);
    }

    void heldModifiersDelayThePaste()
    {
        desktop->heldModifiers = true;
        QList<Chord> postedWhileHeld{ctrlV};
        // Modifiers stay held for 300 ms; the snapshot taken at release must show no chord posted
        // while they were down.
        QTimer::singleShot(300, this, [&] {
            postedWhileHeld = desktop->posted;
            desktop->heldModifiers = false;
        });
        bool called = false, pasted = false;
        TextInserter::insert("dictated", true, false, this, [&](Outcome outcome) {
            called = true;
            pasted = outcome == Outcome::pasted;
            // By the time the outcome arrives, the modifiers have been released.
            QVERIFY(!desktop->heldModifiers);
        });
        QTRY_VERIFY_WITH_TIMEOUT(called, 20000);
        QVERIFY(postedWhileHeld.isEmpty());
        QVERIFY(pasted);
        QCOMPARE(desktop->posted, QList<Chord>{ctrlV});
    }

    void modifiersHeldTooLongMeanNoPaste()
    {
        setClipboard(threeFormats);
        desktop->heldModifiers = true;
        QElapsedTimer timer;
        timer.start();
        const InsertResult result = insert("dictated", true, true);
        QVERIFY(!result.pasted);
        // The paste is abandoned only after releaseWaitMs, without posting any chord.
        QVERIFY(timer.elapsed() >= TextInserter::releaseWaitMs);
        QVERIFY(desktop->posted.isEmpty());
        QTest::qWait(TextInserter::restoreDelayMs + 100);
        // The user pastes by hand: the text stays, without the transient markers.
        QCOMPARE(clipboardFormats(), (Formats{{"text/plain", "dictated"}}));
    }

    void copySelection_data()
    {
        QTest::addColumn<bool>("access");
        QTest::addColumn<QByteArray>("copied");  // what the target puts on the clipboard; empty: nothing
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("selection") << true << QByteArray("selected words") << std::optional<QString>("selected words");
        QTest::newRow("nothing selected") << true << QByteArray() << std::optional<QString>();
        QTest::newRow("no keyboard access") << false << QByteArray("selected") << std::optional<QString>();
    }
    void copySelection()
    {
        QFETCH(bool, access);
        QFETCH(QByteArray, copied);
        QFETCH(std::optional<QString>, expected);
        setClipboard(threeFormats);
        desktop->keyboardAccess = access;
        desktop->onPost = [&](const Chord& chord) {
            // The fake target answers the copy chord only when the row has text; an empty row
            // simulates nothing selected.
            if (chord == ctrlC && !copied.isEmpty()) setClipboard({{"text/plain", copied}});
        };
        // Starts as "unset" so a callback that reports no selection visibly changes it.
        std::optional<QString> selection = QStringLiteral("unset");
        bool called = false;
        TextInserter::copySelection(this, [&](std::optional<QString> s) {
            selection = s;
            called = true;
        });
        QTRY_VERIFY(called);
        QCOMPARE(selection, expected);
        QCOMPARE(desktop->posted, access ? QList<Chord>{ctrlC} : QList<Chord>{});
        // Every row ends with the original three formats, so the copy borrowed the clipboard and
        // put it back.
        QCOMPARE(clipboardFormats(), threeFormats);
    }

    void noCallbackOnceTheContextIsGone()
    {
        auto* context = new QObject;
        bool called = false;
        // The callback is bound to a context object that is deleted right after the call.
        TextInserter::insert("dictated", false, false, context, [&](Outcome) { called = true; });
        delete context;
        QTest::qWait(100);
        QVERIFY(!called);
        // The chord is already recorded, yet the callback tied to the deleted context never runs.
        QCOMPARE(desktop->posted, QList<Chord>{ctrlV});
    }
};

// Supplies main with the application object that the clipboard calls need.
QTEST_MAIN(TestTextInserter)
#include "tst_textinserter.moc"
