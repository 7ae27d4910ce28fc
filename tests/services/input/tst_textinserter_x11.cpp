// test-needs: x11
#include "platform/DesktopSession.h"
#include "platform/FrontmostApp.h"
#include "platform/KeyboardAccess.h"
#include "services/input/TextInserter.h"
#include "support/PasteTarget.h"
#include "support/X11TestDesktop.h"

#include <QDir>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

namespace {
using Formats = QList<QPair<QString, QByteArray>>;

const Formats threeFormats{
    {"text/plain", QString("before ✓").toUtf8()},
    {"text/html", "<b>before</b>"},
    {"application/x-tovrin-test", QByteArray("\x00\x01\xff\xfe binary\n", 13)},
};

QStringList typesOf(const Formats& formats)
{
    QStringList types;
    for (const auto& format : formats) types << format.first;
    return types;
}

// Notes the clipboard changes this process sees that other programs made.
class ForeignCopies : public QObject {
public:
    ForeignCopies()
    {
        connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode != QClipboard::Clipboard) return;
            if (QGuiApplication::clipboard()->ownsClipboard()) ++ours;
            else ++theirs;
        });
    }
    int ours = 0;
    int theirs = 0;
};

// How many times a scenario whose timing a very busy machine cannot keep is tried.
constexpr int attempts = 4;

void compareClipboard(const Formats& expected)
{
    const auto read = PasteTarget::readClipboard(typesOf(expected));
    for (const auto& [type, bytes] : expected) QCOMPARE(read.value(type), bytes);
    const QStringList formats = QString::fromUtf8(read.value("formats")).split('\n');
    QVERIFY(!formats.contains(TextInserter::transientType));
}
}  // namespace

// Pastes into a real window of another process through the real clipboard and XTest.
class TestTextInserterX11 : public QObject {
    Q_OBJECT

    // Inserts and waits for the outcome; the timer starts when the target has the text.
    TextInserter::Outcome insertFor(const QString& text, bool restore, bool submit, QElapsedTimer* pastedAt = nullptr,
                                    std::function<void()> afterPaste = {})
    {
        std::optional<TextInserter::Outcome> outcome;
        TextInserter::insert(text, restore, submit, this, [&](TextInserter::Outcome o) {
            if (pastedAt) pastedAt->start();
            outcome = o;
            if (afterPaste) afterPaste();
        });
        QDeadlineTimer deadline(30000);
        while (!outcome && !deadline.hasExpired()) QTest::qWait(10);
        return outcome.value_or(TextInserter::Outcome::noKeyboardAccess);
    }
    bool insert(const QString& text, bool restore, bool submit, QElapsedTimer* pastedAt = nullptr,
                std::function<void()> afterPaste = {})
    {
        return insertFor(text, restore, submit, pastedAt, std::move(afterPaste)) == TextInserter::Outcome::pasted;
    }

    // Copies the selection; `late` tells whether, by the time the inserter had
    // stopped waiting for the copy, this process had seen no copy by another program.
    std::optional<QString> copyTheSelection(bool* late = nullptr)
    {
        ForeignCopies copies;
        bool called = false;
        std::optional<QString> selection;
        TextInserter::copySelection(this, [&](std::optional<QString> s) {
            called = true;
            selection = s;
            if (late) *late = copies.theirs == 0;
        });
        QDeadlineTimer deadline(30000);
        while (!called && !deadline.hasExpired()) QTest::qWait(10);
        return selection;
    }

private slots:
    void initTestCase() { QVERIFY(KeyboardAccess::granted()); }

    void pasteArrives_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("unicode") << QStringLiteral("Grüße aus Köln — 東京 ✓ 🎤 naïve café");
        QString large;
        for (int line = 0; large.size() < 300 * 1024; ++line)
            large += QStringLiteral("Line %1 of a long dictation, with ümlauts and more words.\n").arg(line);
        QTest::newRow("over 256 KiB") << large;
    }
    void pasteArrives()
    {
        QFETCH(QString, text);
        PasteTarget target;
        QVERIFY(target.open());
        QVERIFY(insert(text, false, false));
        QVERIFY(target.waitForText(text, 20000));
        QVERIFY(target.keys().contains("Ctrl+V"));
    }

    void aWaylandSessionOnlyCopies()
    {
        PasteTarget target;
        QVERIFY(target.open());
        qputenv("WAYLAND_DISPLAY", "wayland-0");
        const bool granted = KeyboardAccess::granted();
        const bool pasted = insert("dictated", true, true);
        qunsetenv("WAYLAND_DISPLAY");
        QVERIFY(!granted);
        QVERIFY(!pasted);
        QTest::qWait(TextInserter::restoreDelayMs + 100);
        QCOMPARE(PasteTarget::readClipboard({"text/plain"}).value("text/plain"), QByteArray("dictated"));
        QVERIFY(target.keys().isEmpty());
        QCOMPARE(target.text(), QString());
    }

    void returnFollowsInTheSameWindow()
    {
        PasteTarget target;
        QVERIFY(target.open());
        QVERIFY(insert("hello", false, true));
        QVERIFY(target.waitForText("hello\n"));
        QCOMPARE(target.keys().last(), QStringLiteral("Return"));
    }

    void noReturnWhenAnotherWindowBecameActive()
    {
        PasteTarget first, second;
        QVERIFY(first.open());
        QVERIFY(second.open());
        QVERIFY(X11TestDesktop::activate(first.window()));
        // Right after the paste keys, before Return is due, the user switches windows.
        bool switched = false;
        QVERIFY(insert("hello", false, true, nullptr, [&] { switched = X11TestDesktop::activate(second.window(), 20000); }));
        QVERIFY(switched);
        QVERIFY(first.waitForText("hello"));
        QTest::qWait(TextInserter::submitDelayMs + 400);
        QCOMPARE(first.text(), QStringLiteral("hello"));
        QVERIFY(!first.keys().contains("Return"));
        QVERIFY(second.keys().isEmpty());
        QCOMPARE(second.text(), QString());
    }

    void previousClipboardOfAnotherProgramComesBack()
    {
        auto owner = PasteTarget::ownClipboard(threeFormats);
        PasteTarget target;
        QVERIFY(target.open());
        QVERIFY(insert("dictated", true, false));
        QVERIFY(target.waitForText("dictated"));
        // Put back by this process, which serves the old formats from then on.
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QString("before ✓"), 20000);
        compareClipboard(threeFormats);
    }

    // Another program copies at 0.3 s, while the restore waits for its time:
    // the new copy stays. The copy has to reach this process before the
    // restore's 0.6 s are up; where a very busy machine does not manage that,
    // the attempt shows nothing and is made again.
    void aCopyByAnotherProgramSurvives()
    {
        const Formats later{{"text/plain", "copied at 0.3 s"}};
        bool shown = false;
        for (int attempt = 1; attempt <= attempts && !shown; ++attempt) {
            auto owner = PasteTarget::ownClipboard(threeFormats);
            auto laterOwner = PasteTarget::readyToOwnClipboard(later);
            PasteTarget target;
            QVERIFY(target.open());
            ForeignCopies copies;
            QElapsedTimer pastedAt;
            QVERIFY(insert("dictated", true, false, &pastedAt));
            const int oursAtPaste = copies.ours;
            while (pastedAt.elapsed() < 300) QTest::qWait(5);
            QVERIFY(PasteTarget::takeClipboard(*laterOwner));
            if (copies.ours != oursAtPaste) {
                qInfo("attempt %d: the copy arrived after the restore (%lld ms after the paste)", attempt,
                      (long long)pastedAt.elapsed());
                continue;
            }
            shown = true;
            while (pastedAt.elapsed() < TextInserter::restoreDelayMs + 300) QTest::qWait(10);
            QCOMPARE(copies.ours, oursAtPaste);  // nothing put back over the new copy
            compareClipboard(later);
        }
        QVERIFY2(shown, "the machine was too busy to copy within 0.6 s of the paste in any attempt");
    }

    void copySelection_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::newRow("selection") << QStringLiteral("the selected wörds");
        QTest::newRow("nothing selected") << QString();
    }
    // The target has copyWaitMs to answer the copy keys. Where a very busy
    // machine lets its copy reach this process only later, the attempt shows
    // nothing (the late copy then replaces the clipboard) and is made again;
    // a copy seen in time must be the answer.
    void copySelection()
    {
        QFETCH(QString, selected);
        PasteTarget target;
        QVERIFY(target.open());
        if (!selected.isEmpty()) target.setSelectedText(selected);
        for (int attempt = 1; attempt <= attempts; ++attempt) {
            auto owner = PasteTarget::ownClipboard(threeFormats);
            const qsizetype keysBefore = target.keys().size();
            ForeignCopies copies;
            bool late = false;
            const std::optional<QString> copied = copyTheSelection(&late);
            QTRY_VERIFY_WITH_TIMEOUT(target.keys().size() > keysBefore, 20000);
            QCOMPARE(target.keys().last(), QStringLiteral("Ctrl+C"));
            if (selected.isEmpty()) {
                QVERIFY(!copied);
                compareClipboard(threeFormats);
                return;
            }
            if (copied || !late) {
                QCOMPARE(copied, std::optional<QString>(selected));
                compareClipboard(threeFormats);
                return;
            }
            qInfo("attempt %d: the copy came after the wait", attempt);
            QTRY_VERIFY_WITH_TIMEOUT(copies.theirs > 0, 20000);  // not in the middle of the next attempt
        }
        QFAIL("the target never copied within the wait in any attempt: the machine is too busy");
    }

    // Terminals paste with the keys they bind, and are never sent a copy chord.
    void terminalKeys_data()
    {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("pasteKeys");
        QTest::newRow("xterm") << "XTerm" << "Shift+Ins";
        QTest::newRow("Konsole") << "konsole" << "Ctrl+Shift+V";
    }
    void terminalKeys()
    {
        QFETCH(QString, windowClass);
        QFETCH(QString, pasteKeys);
        PasteTarget terminal;
        QVERIFY(terminal.open(windowClass, windowClass.toLower()));
        QVERIFY(insert("ls", false, false));
        QVERIFY(terminal.waitForText("ls"));
        QVERIFY(!copyTheSelection());  // the terminal does not own PRIMARY
        QTest::qWait(TextInserter::copyWaitMs + 300);
        QCOMPARE(terminal.keys(), QStringList{pasteKeys});
    }

    // A program that tracks whether it can paste asks for the formats of every
    // new clipboard from its event loop and drops a paste chord that comes first.
    void theChordWaitsForTheTargetToLook()
    {
        PasteTarget target;
        QVERIFY(target.open("TovrinLookingTarget", QString(), 15000, {"--paste-after-looking"}));
        // The first paste into a window class learns whether that class looks; its
        // wait is short, and a busy machine can make the target look later than that.
        target.setSelectedText(QString());
        insert(QStringLiteral("first"), true, false);
        const int droppedBefore = int(target.keys().count("(dropped paste)"));
        // From then on the chord waits for the look (up to a second and a half).
        target.setSelectedText(QString());
        QVERIFY(insert(QStringLiteral("second"), true, false));
        QVERIFY(target.waitForText(QStringLiteral("second")));
        QVERIFY2(target.keys().count("(dropped paste)") == droppedBefore, qPrintable(target.keys().join(", ")));
    }

    // What one paste into a window class teaches the next one: a program that
    // asks for the formats only as part of its paste is never kept waiting
    // for a look; one that looks at every new clipboard is waited for.
    void aPasteLearnsWhetherTheTargetLooks_data()
    {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("nextWait");
        QTest::newRow("asks only when pasting") << "TovrinPlainLearner" << QStringList() << 0;
        QTest::newRow("looks at every clipboard")
            << "TovrinLookingLearner" << QStringList{"--paste-after-looking"} << TextInserter::knownLookWaitMs;
    }
    void aPasteLearnsWhetherTheTargetLooks()
    {
        QFETCH(QString, windowClass);
        QFETCH(QStringList, options);
        QFETCH(int, nextWait);
        PasteTarget target;
        QVERIFY(target.open(windowClass, QString(), 15000, options));
        QCOMPARE(TextInserter::lookWaitFor(windowClass), TextInserter::lookWaitMs);
        insert(QStringLiteral("learn"), true, false);
        QCOMPARE(TextInserter::lookWaitFor(windowClass), nextWait);
    }

    // A window that never reads the clipboard, while another program (a
    // clipboard manager) reads it: the paste failed, and the text stays for the
    // user without the markers, with no Return.
    void aPasteNobodyTookStaysOnTheClipboard()
    {
        auto owner = PasteTarget::ownClipboard(threeFormats);
        PasteTarget target;
        QVERIFY(target.open("TovrinDeafTarget", QString(), 15000, {"--ignore-paste"}));
        QHash<QString, QByteArray> readByManager;
        QElapsedTimer sinceInsert;
        sinceInsert.start();
        std::optional<TextInserter::Outcome> outcome;
        TextInserter::insert("dictated", true, true, this, [&](TextInserter::Outcome o) { outcome = o; });
        readByManager = PasteTarget::readClipboard({"text/plain"});
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), TextInserter::slowPasteLimitMs + 20000);
        QCOMPARE(*outcome, TextInserter::Outcome::notTaken);
        QVERIFY(sinceInsert.elapsed() >= TextInserter::slowPasteLimitMs);
        QCOMPARE(readByManager.value("text/plain"), QByteArray("dictated"));
        QTest::qWait(TextInserter::restoreDelayMs + 300);
        const auto read = PasteTarget::readClipboard({"text/plain"});
        QCOMPARE(read.value("text/plain"), QByteArray("dictated"));
        const QStringList formats = QString::fromUtf8(read.value("formats")).split('\n');
        QVERIFY(!formats.contains(TextInserter::transientType));
        QVERIFY(!formats.contains(TextInserter::passwordManagerHintType));
        QVERIFY(!target.keys().contains("Return"));
    }

    // Some programs (Alacritty) read the clipboard over an X connection of
    // their own, not the one their window belongs to: a request from any
    // connection of the target's process is the paste, with Return and the
    // restore after it.
    void aTargetReadingOverItsOwnConnectionTakesThePaste()
    {
        auto owner = PasteTarget::ownClipboard(threeFormats);
        PasteTarget target;
        QVERIFY(target.open("TovrinOwnConnectionTarget", QString(), 15000, {"--paste-over-own-connection"}));
        QCOMPARE(insertFor("dictated", true, true), TextInserter::Outcome::pasted);
        QVERIFY(target.waitForText("dictated\n"));
        QCOMPARE(target.keys(), (QStringList{"Ctrl+V", "Return"}));
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QString("before ✓"), 20000);
        compareClipboard(threeFormats);
    }

    // Where the window manager sets no _NET_ACTIVE_WINDOW, the window holding
    // the focus is the target: its paste counts, a clipboard manager's read
    // does not.
    void withoutAnActiveWindowTheFocusedWindowIsTheTarget_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<TextInserter::Outcome>("expected");
        QTest::newRow("a window that pastes") << QStringList() << TextInserter::Outcome::pasted;
        QTest::newRow("a window that never pastes") << QStringList{"--ignore-paste"} << TextInserter::Outcome::notTaken;
    }
    void withoutAnActiveWindowTheFocusedWindowIsTheTarget()
    {
        QFETCH(QStringList, options);
        QFETCH(TextInserter::Outcome, expected);
        PasteTarget target;
        QVERIFY(target.open("TovrinFocusedTarget", QString(), 15000, options));
        X11TestDesktop::forgetActiveWindow();
        const auto active = DesktopSession::current().activeWindow();
        QVERIFY(active);
        QCOMPARE(active->id, target.window());
        std::optional<TextInserter::Outcome> outcome;
        TextInserter::insert("dictated", true, true, this, [&](TextInserter::Outcome o) { outcome = o; });
        const auto readByManager = PasteTarget::readClipboard({"text/plain"});
        QCOMPARE(readByManager.value("text/plain"), QByteArray("dictated"));
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), TextInserter::slowPasteLimitMs + 20000);
        QCOMPARE(*outcome, expected);
        if (expected == TextInserter::Outcome::pasted) {
            QVERIFY(target.waitForText("dictated\n"));
        } else {
            QTest::qWait(TextInserter::submitDelayMs + 300);
            QVERIFY(!target.keys().contains("Return"));
        }
    }

    void frontmostApplicationResolvesToItsDesktopFile()
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/applications";
        QVERIFY(folder.startsWith(qEnvironmentVariable("TOVRIN_TEST_TMP")) && !qEnvironmentVariableIsEmpty("TOVRIN_TEST_TMP"));
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + "/org.tovrin.TestTarget.desktop");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Tovrin Test Target\nExec=/bin/false\n"
                   "StartupWMClass=TovrinTestTarget\n");
        file.close();

        PasteTarget target;
        QVERIFY(target.open("TovrinTestTarget"));
        const auto app = frontmostApplication();
        QVERIFY(app);
        QCOMPARE(app->id, QStringLiteral("org.tovrin.TestTarget"));
        QCOMPARE(app->name, QStringLiteral("Tovrin Test Target"));
        QCOMPARE(app->pid, target.pid());
        QCOMPARE(app->window, target.window());
        QVERIFY(!app->terminal);
    }

    void ownWindowsAreNeverFrontmost()
    {
        QWidget own;
        own.setWindowTitle("Tovrin");
        own.show();
        QVERIFY(QTest::qWaitForWindowExposed(&own));
        QVERIFY(X11TestDesktop::activate(own.winId()));
        QVERIFY(!frontmostApplication());
    }
};

QTEST_MAIN(TestTextInserterX11)
#include "tst_textinserter_x11.moc"
