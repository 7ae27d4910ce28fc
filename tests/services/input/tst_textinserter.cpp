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

namespace {
using Formats = QList<QPair<QString, QByteArray>>;

const Chord ctrlV{true, false, SyntheticKey::v};
const Chord ctrlShiftV{true, true, SyntheticKey::v};
const Chord ctrlC{true, false, SyntheticKey::c};
const Chord ctrlShiftC{true, true, SyntheticKey::c};
const Chord enter{false, false, SyntheticKey::enter};

WindowInfo window(quint64 id, const QString& windowClass = QStringLiteral("Editor"))
{
    return WindowInfo{id, 4242, windowClass.toLower(), windowClass};
}

void setClipboard(const Formats& formats)
{
    if (formats.isEmpty()) return QGuiApplication::clipboard()->clear();
    auto* data = new QMimeData;
    for (const auto& [type, bytes] : formats) data->setData(type, bytes);
    QGuiApplication::clipboard()->setMimeData(data);
}

Formats clipboardFormats()
{
    Formats formats;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) return formats;
    for (const QString& type : data->formats()) formats.append({type, data->data(type)});
    return formats;
}

const Formats threeFormats{
    {"text/plain", "before"},
    {"text/html", "<b>before</b>"},
    {"application/x-tovrin-test", QByteArray("\x00\x01\xff\xfe binary", 12)},
};

struct InsertResult {
    bool called = false;
    bool pasted = false;
};
}  // namespace

class TestTextInserter : public QObject {
    Q_OBJECT
    FakeDesktopSession* desktop = nullptr;

    InsertResult insert(const QString& text, bool restore, bool submit)
    {
        InsertResult result;
        TextInserter::insert(text, restore, submit, this, [&result](bool pasted) {
            result.called = true;
            result.pasted = pasted;
        });
        [&] { QTRY_VERIFY_WITH_TIMEOUT(result.called, 20000); }();
        return result;
    }

private slots:
    void init()
    {
        desktop = new FakeDesktopSession;
        desktop->active = window(1);
        // The target fetches the pasted text as soon as Ctrl+V arrives.
        desktop->onPost = [](const Chord& chord) {
            if (chord.key == SyntheticKey::v) QGuiApplication::clipboard()->text();
        };
        DesktopSession::setCurrentForTesting(desktop);
        QGuiApplication::clipboard()->clear();
    }
    void cleanup()
    {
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
        TextInserter::insert("dictated", true, true, this, [&](bool p) {
            called = true;
            pasted = p;
        });
        calledInside = called;
        QVERIFY(!calledInside);
        QTRY_VERIFY(called);
        QVERIFY(!pasted);
        QTest::qWait(TextInserter::restoreDelayMs + 200);
        QCOMPARE(clipboardFormats(), (Formats{{"text/plain", "dictated"}}));
        QVERIFY(desktop->posted.isEmpty());
    }

    void offscreenSessionOnlyCopies()
    {
        DesktopSession::setCurrentForTesting(nullptr);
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
        QCOMPARE(during->text(), QStringLiteral("dictated"));
        QVERIFY(during->hasFormat(TextInserter::transientType));
        QCOMPARE(during->data(TextInserter::passwordManagerHintType), QByteArray("secret"));
        QTRY_COMPARE_WITH_TIMEOUT(clipboardFormats(), before, 10000);
    }

    void aNewCopyDuringTheDelayWins()
    {
        setClipboard(threeFormats);
        QVERIFY(insert("dictated", true, false).pasted);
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
        TextInserter::restorePendingClipboard();
        QCOMPARE(clipboardFormats(), userCopied ? copied : threeFormats);
        // The timer finds nothing left to do.
        setClipboard({{"text/plain", "later"}});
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
        TextInserter::insert("dictated", false, submit, this, [&](bool) {
            called = true;
            QCOMPARE(desktop->posted, QList<Chord>{ctrlV});  // Return comes later
            if (switchWindow) desktop->active = window(2);
        });
        QTRY_VERIFY(called);
        if (expected.contains(enter)) {
            QTRY_COMPARE_WITH_TIMEOUT(desktop->posted, expected, 10000);
        } else {
            QTest::qWait(TextInserter::submitDelayMs + 200);
            QCOMPARE(desktop->posted, expected);
        }
    }

    void aSlowTargetIsWaitedFor_data()
    {
        QTest::addColumn<int>("fetchAfterMs");  // -1: never
        QTest::newRow("fetched after one second") << 1000;
        QTest::newRow("never fetched") << -1;
    }
    void aSlowTargetIsWaitedFor()
    {
        QFETCH(int, fetchAfterMs);
        setClipboard(threeFormats);
        desktop->onPost = {};
        QElapsedTimer sincePaste;
        bool called = false;
        TextInserter::insert("dictated", true, true, this, [&](bool) {
            sincePaste.start();
            called = true;
        });
        QTRY_VERIFY(called);
        QTest::qWait(TextInserter::restoreDelayMs + 150);
        // Not fetched yet: neither Return nor the old clipboard, which the target would paste.
        QCOMPARE(desktop->posted, QList<Chord>{ctrlV});
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(TextInserter::transientType));
        if (fetchAfterMs < 0) {
            // (hasFormat does not fetch the data.)
            QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::clipboard()->mimeData()->hasFormat(TextInserter::transientType),
                                     TextInserter::slowPasteLimitMs + 10000);
            QVERIFY(sincePaste.elapsed() >= TextInserter::slowPasteLimitMs);
            QCOMPARE(clipboardFormats(), threeFormats);
            QCOMPARE(desktop->posted, QList<Chord>{ctrlV});  // no Return after a paste nobody took
            return;
        }
        while (sincePaste.elapsed() < fetchAfterMs) QTest::qWait(10);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("dictated"));
        QTRY_COMPARE(desktop->posted, (QList<Chord>{ctrlV, enter}));
        QTRY_COMPARE(clipboardFormats(), threeFormats);
        QVERIFY(sincePaste.elapsed() < TextInserter::slowPasteLimitMs);
    }

    void terminalsGetShiftedChords()
    {
        desktop->active = window(7, "XTerm");
        QVERIFY(insert("ls", false, false).pasted);
        std::optional<QString> selection = QStringLiteral("unset");
        bool called = false;
        TextInserter::copySelection(this, [&](std::optional<QString> s) {
            selection = s;
            called = true;
        });
        QTRY_VERIFY(called);
        QCOMPARE(desktop->posted, (QList<Chord>{ctrlShiftV, ctrlShiftC}));
    }

    void heldModifiersDelayThePaste()
    {
        desktop->heldModifiers = true;
        QList<Chord> postedWhileHeld{ctrlV};
        QTimer::singleShot(300, this, [&] {
            postedWhileHeld = desktop->posted;
            desktop->heldModifiers = false;
        });
        bool called = false, pasted = false;
        TextInserter::insert("dictated", true, false, this, [&](bool p) {
            called = true;
            pasted = p;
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
            if (chord == ctrlC && !copied.isEmpty()) setClipboard({{"text/plain", copied}});
        };
        std::optional<QString> selection = QStringLiteral("unset");
        bool called = false;
        TextInserter::copySelection(this, [&](std::optional<QString> s) {
            selection = s;
            called = true;
        });
        QTRY_VERIFY(called);
        QCOMPARE(selection, expected);
        QCOMPARE(desktop->posted, access ? QList<Chord>{ctrlC} : QList<Chord>{});
        QCOMPARE(clipboardFormats(), threeFormats);
    }

    void noCallbackOnceTheContextIsGone()
    {
        auto* context = new QObject;
        bool called = false;
        TextInserter::insert("dictated", false, false, context, [&](bool) { called = true; });
        delete context;
        QTest::qWait(100);
        QVERIFY(!called);
        QCOMPARE(desktop->posted, QList<Chord>{ctrlV});
    }
};

QTEST_MAIN(TestTextInserter)
#include "tst_textinserter.moc"
