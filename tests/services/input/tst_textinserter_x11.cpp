// test-needs: x11
#include "platform/FrontmostApp.h"
#include "platform/KeyboardAccess.h"
#include "services/input/TextInserter.h"
#include "support/PasteTarget.h"
#include "support/X11TestDesktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

    // Inserts and waits for the outcome; the timer starts when the paste keys went out.
    bool insert(const QString& text, bool restore, bool submit, QElapsedTimer* pastedAt = nullptr,
                std::function<void()> afterPaste = {})
    {
        bool called = false, pasted = false;
        TextInserter::insert(text, restore, submit, this, [&](bool p) {
            if (pastedAt) pastedAt->start();
            called = true;
            pasted = p;
            if (afterPaste) afterPaste();
        });
        QDeadlineTimer deadline(10000);
        while (!called && !deadline.hasExpired()) QTest::qWait(10);
        return called && pasted;
    }

    std::optional<QString> copyTheSelection()
    {
        bool called = false;
        std::optional<QString> selection;
        TextInserter::copySelection(this, [&](std::optional<QString> s) {
            called = true;
            selection = s;
        });
        QDeadlineTimer deadline(10000);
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
        // Right after the paste keys, the user switches windows.
        QVERIFY(insert("hello", false, true, nullptr, [&] { X11TestDesktop::activate(second.window(), 0); }));
        QVERIFY(first.waitForText("hello"));
        QTRY_COMPARE(X11TestDesktop::activeWindow(), second.window());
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
        QElapsedTimer pastedAt;
        QVERIFY(insert("dictated", true, false, &pastedAt));
        QVERIFY(target.waitForText("dictated"));
        while (pastedAt.elapsed() < 700) QTest::qWait(10);
        compareClipboard(threeFormats);
    }

    void aCopyByAnotherProgramSurvives()
    {
        auto owner = PasteTarget::ownClipboard(threeFormats);
        const Formats later{{"text/plain", "copied at 0.3 s"}};
        auto laterOwner = PasteTarget::readyToOwnClipboard(later);
        PasteTarget target;
        QVERIFY(target.open());
        QElapsedTimer pastedAt;
        QVERIFY(insert("dictated", true, false, &pastedAt));
        while (pastedAt.elapsed() < 300) QTest::qWait(5);
        QVERIFY(PasteTarget::takeClipboard(*laterOwner));
        while (pastedAt.elapsed() < TextInserter::restoreDelayMs + 300) QTest::qWait(10);
        compareClipboard(later);
    }

    void copySelection_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::newRow("selection") << QStringLiteral("the selected wörds");
        QTest::newRow("nothing selected") << QString();
    }
    void copySelection()
    {
        QFETCH(QString, selected);
        auto owner = PasteTarget::ownClipboard(threeFormats);
        PasteTarget target;
        QVERIFY(target.open());
        if (!selected.isEmpty()) target.setSelectedText(selected);
        QTest::qWait(300);  // the target has settled and answers the copy keys at once
        const std::optional<QString> copied = copyTheSelection();
        if (selected.isEmpty()) QVERIFY(!copied);
        else QCOMPARE(copied, std::optional<QString>(selected));
        QTRY_VERIFY(target.keys().contains("Ctrl+C"));
        compareClipboard(threeFormats);
    }

    void terminalsGetShiftedChords()
    {
        PasteTarget terminal;
        QVERIFY(terminal.open("XTerm", "xterm"));
        QVERIFY(insert("ls", false, false));
        copyTheSelection();
        QTRY_VERIFY2(terminal.keys().size() >= 2, qPrintable(terminal.keys().join(", ")));
        QCOMPARE(terminal.keys(), (QStringList{"Ctrl+Shift+V", "Ctrl+Shift+C"}));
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
