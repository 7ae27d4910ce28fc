// The row of one stored dictation.
#include "support/FocusPixels.h"
#include "ui/history/CaptionLine.h"
#include "ui/history/EntryCaption.h"
#include "ui/history/EntryRow.h"
#include "ui/kit/FittedLabel.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QToolButton>
#include <QtTest>

namespace {
// A fixed clock, so relative dates are deterministic; entries are dated two hours before it.
const QDateTime now(QDate(2026, 3, 2), QTime(9, 30));

// What the row's text shows, and what the user can select there.
QString shownText(const EntryRow& row) { return row.textLabel()->QLabel::text(); }

TranscriptEntry entry(const QString& text, std::optional<QString> app)
{
    TranscriptEntry e;
    e.text = text;
    // Stored in UTC; the row gets now to work out the age.
    e.date = now.addSecs(-2 * 3600).toUTC();
    e.appName = app;
    e.modeName = QStringLiteral("Email");
    return e;
}
}  // namespace

class TestEntryRow : public QObject {
    Q_OBJECT
private slots:
    // US English keeps relative dates and counts in one wording on every machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void caption_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("app");  // empty: none
        QTest::addColumn<QStringList>("caption");
        QTest::newRow("with app") << "Hello there world" << "Mail"
                                  << QStringList{"2 hours ago", "·", "Mail", "·", "3 words", "·", "Email"};
        QTest::newRow("without app") << "Hello there world" << ""
                                     << QStringList{"2 hours ago", "·", "3 words", "·", "Email"};
        // The caption says "words" even for one.
        QTest::newRow("one word, no singular") << "Hello" << "" << QStringList{"2 hours ago", "·", "1 words", "·", "Email"};
        QTest::newRow("empty text") << "" << "" << QStringList{"2 hours ago", "·", "0 words", "·", "Email"};
        // An app name with tags must appear verbatim.
        QTest::newRow("app name from outside is plain") << "Hi" << "<b>Evil</b>"
                                  << QStringList{"2 hours ago", "·", "<b>Evil</b>", "·", "1 words", "·", "Email"};
    }
    void caption()
    {
        QFETCH(QString, text);
        QFETCH(QString, app);
        QFETCH(QStringList, caption);
        EntryRow row(entry(text, app.isEmpty() ? std::nullopt : std::optional(app)), false, nullptr, now);
        QCOMPARE(row.captionParts(), caption);
        QCOMPARE(row.accessibleName(), text);
        const auto labels = row.findChildren<QLabel*>();
        // Every label in the row, not just the caption, must use plain text.
        for (QLabel* label : labels) QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    // The app name and the mode name share what the date and the word count
    // leave: a name that fits in its share stays whole, a longer one ends in "…".
    void captionSharesTheWidth_data()
    {
        QTest::addColumn<QString>("app");  // empty: none
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("appCut");
        QTest::addColumn<bool>("modeCut");
        // About 205 characters, far wider than the 420 px row.
        const QString longName = QStringLiteral("Quarterly board report for the investors ").repeated(5);
        QTest::newRow("both short") << "Mail" << "Email" << false << false;
        QTest::newRow("long mode") << "Mail" << longName << false << true;
        QTest::newRow("long app") << longName << "Email" << true << false;
        QTest::newRow("both long") << longName << longName << true << true;
        // Without an app the mode name alone takes the room left.
        QTest::newRow("long mode, no app") << "" << longName << false << true;
    }
    void captionSharesTheWidth()
    {
        QFETCH(QString, app);
        QFETCH(QString, mode);
        QFETCH(bool, appCut);
        QFETCH(bool, modeCut);
        TranscriptEntry e = entry(QStringLiteral("Hello there"), app.isEmpty() ? std::nullopt : std::optional(app));
        e.modeName = mode;
        EntryRow row(e, true, nullptr, now);
        row.resize(420, 80);
        row.show();
        // Layout needs a shown, exposed window before the caption's width is real.
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        CaptionLine* caption = row.captionLine();
        QVERIFY(caption->width() <= row.width());
        const QStringList whole = EntryCaption::parts(e, now);
        const QStringList shown = caption->shownParts();
        QCOMPARE(shown.size(), whole.size());
        QCOMPARE(shown.first(), QStringLiteral("2 hours ago"));
        // "Hello there" makes "2 words", the part before the mode name.
        QCOMPARE(shown.at(shown.size() - 2), QStringLiteral("2 words"));
        const QFontMetrics metrics = caption->fontMetrics();
        // Recomputes the drawn width: n-1 separators, each with a gap on both sides, plus every
        // part; seven parts give six separators.
        int drawn = int(shown.size() - 1) * (metrics.horizontalAdvance(EntryCaption::separator) + 2 * CaptionLine::kGap);
        for (const QString& part : shown) drawn += metrics.horizontalAdvance(part);
        QVERIFY2(drawn <= caption->width(), qPrintable(QStringLiteral("%1 in %2").arg(drawn).arg(caption->width())));
        QCOMPARE(shown.last().endsWith(QChar(0x2026)), modeCut);
        // Index 1 is the app name only when there is one.
        if (!app.isEmpty()) QCOMPARE(shown.at(1).endsWith(QChar(0x2026)), appCut);
        // Both cut: each keeps a fair share, not one squeezed to "…".
        if (appCut && modeCut)
            QVERIFY(qAbs(metrics.horizontalAdvance(shown.at(1)) - metrics.horizontalAdvance(shown.last()))
                    <= 2 * metrics.maxWidth());
        const bool cut = appCut || modeCut;
        QCOMPARE(caption->isCut(), cut);
        // The full caption goes into the description only when something is cut; the name holds it
        // always.
        QCOMPARE(caption->accessibleDescription(), cut ? EntryCaption::join(whole) : QString());
        QCOMPARE(caption->toolTip().isEmpty(), !cut);
        QCOMPARE(caption->accessibleName(), EntryCaption::join(whole));
    }

    void compactClampsToTwoLines_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("lines");
        QTest::newRow("compact") << true << 2;
        QTest::newRow("full") << false << 3;
    }
    void compactClampsToTwoLines()
    {
        QFETCH(bool, compact);
        QFETCH(int, lines);
        const QString text = QStringLiteral("First line\nSecond line\nThird line");
        EntryRow row(entry(text, std::nullopt), compact, nullptr, now);
        row.resize(400, 200);
        row.show();
        QApplication::processEvents();
        const QString shown = shownText(row);
        // Newlines plus one gives the number of lines shown.
        QCOMPARE(shown.count(QLatin1Char('\n')) + 1, lines);
        QCOMPARE(shown.endsWith(QStringLiteral("…")), compact);
        QVERIFY(shown.startsWith(QStringLiteral("First line\nSecond line")));
        const int lineHeight = row.textLabel()->fontMetrics().height();
        // The label's height must cover exactly that many lines, not one more.
        QVERIFY(row.textLabel()->heightForWidth(400) >= lines * lineHeight);
        QVERIFY(row.textLabel()->heightForWidth(400) < (lines + 1) * lineHeight);
        // The accessible name keeps the whole text, even when clamped.
        QCOMPARE(row.textLabel()->accessibleName(), text);
        QVERIFY(row.textLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    }

    // A compact row shows its first two lines as they are, and "…" where the text goes on.
    void compactShowsTheFirstTwoLinesAsTheyAre_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("third line") << "First line\nSecond line\nThird line" << "First line\nSecond line…";
        // An empty second line still counts as one of the two, so "…" follows it.
        QTest::newRow("empty second line") << "First line\n\nThird line" << "First line\n…";
        QTest::newRow("empty first line") << "\nSecond line\nThird line" << "\nSecond line…";
        QTest::newRow("two lines, nothing more") << "First line\nSecond line" << "First line\nSecond line";
        QTest::newRow("one short line") << "Hello" << "Hello";
    }
    void compactShowsTheFirstTwoLinesAsTheyAre()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        EntryRow row(entry(text, std::nullopt), true, nullptr, now);
        row.resize(400, 200);
        row.show();
        QApplication::processEvents();
        QCOMPARE(shownText(row), shown);
    }

    // A long paragraph: its first line as laid out, then the second cut with "…" to fit.
    void aLongParagraphIsCutOnItsSecondLine()
    {
        // 40 repetitions, about 2000 characters, wrap over many lines at 300 px.
        const QString text = QStringLiteral("Words that wrap across many lines in a narrow row ").repeated(40);
        EntryRow row(entry(text, std::nullopt), true, nullptr, now);
        row.resize(300, 200);
        row.show();
        QApplication::processEvents();
        const QStringList lines = shownText(row).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        // chopped(1) drops the "…"; the two lines joined must begin the text, so nothing is
        // skipped between them.
        QVERIFY(text.startsWith(lines[0] + lines[1].chopped(1)));
        QVERIFY(lines[1].endsWith(QStringLiteral("…")));
        const QFontMetrics metrics(row.textLabel()->font());
        // Trimmed, since a space left at a wrap point takes no room.
        for (const QString& line : lines) QVERIFY(metrics.horizontalAdvance(line.trimmed()) <= row.textLabel()->width());
    }

    void aLongAppNameStaysOnOneLine()
    {
        EntryRow row(entry("Hi", QString(200, QLatin1Char('x'))), true, nullptr, now);
        row.resize(360, 100);
        row.show();
        QApplication::processEvents();
        // Allows two caption lines and 20 px on top of the text, so a 200-character app name must
        // not wrap over many lines.
        const int captionHeight = QFontMetrics(row.font()).height() * 2;
        QVERIFY(row.sizeHint().height() < row.textLabel()->height() + captionHeight + 20);
        QVERIFY(row.width() <= 360);
    }

    // Home shows four copy buttons: each is described by the first words of its entry, on one line.
    void copyButtonsSayWhichEntry_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("description");
        QTest::newRow("a long sentence") << QStringLiteral("Can you move the design review to Thursday?")
                                         << QStringLiteral("Can you move the design review…");
        // Line breaks, tabs and runs of spaces become single spaces.
        QTest::newRow("lines and spaces") << QStringLiteral("Hi Maren,\n\n  the draft\tis in")
                                          << QStringLiteral("Hi Maren, the draft is in");
        QTest::newRow("one word") << QStringLiteral("Thanks") << QStringLiteral("Thanks");
    }
    void copyButtonsSayWhichEntry()
    {
        QFETCH(QString, text);
        QFETCH(QString, description);
        EntryRow row(entry(text, std::nullopt), true, nullptr, now);
        // Every copy button has the same name; only the description tells them apart.
        QCOMPARE(QAccessible::queryAccessibleInterface(row.copyButton())->text(QAccessible::Name), QStringLiteral("Copy"));
        QCOMPARE(QAccessible::queryAccessibleInterface(row.copyButton())->text(QAccessible::Description), description);
    }

    // The borderless copy button shows when the keyboard is on it.
    void copyButtonShowsItsFocus()
    {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* other = new QPushButton(QStringLiteral("Other"));
        auto* row = new EntryRow(entry("Final text", std::nullopt), true, nullptr, now);
        column->addWidget(other);
        column->addWidget(row);
        window.show();
        // An active window, so focus changes are actually drawn.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QSize size = row->copyButton()->size();
        const int changed = pixelsTheFocusChanges(row->copyButton(), other);
        // The count must reach width plus height, half the button's perimeter.
        QVERIFY2(changed >= size.width() + size.height(), qPrintable(QString::number(changed)));
    }

    void copyPutsOnlyTheText()
    {
        // HTML on the clipboard before, to show the copy replaces everything.
        auto* previous = new QMimeData;
        previous->setHtml(QStringLiteral("<b>old</b>"));
        QGuiApplication::clipboard()->setMimeData(previous);
        TranscriptEntry e = entry("Final text", std::nullopt);
        // rawText differs from text, so the copy must take text.
        e.rawText = QStringLiteral("final text um");
        EntryRow row(e, true, nullptr, now);
        QVERIFY(!row.copied());
        QCOMPARE(row.copyButton()->toolTip(), QStringLiteral("Copy"));
        QCOMPARE(row.copyButton()->accessibleName(), QStringLiteral("Copy"));
        row.copyButton()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Final text"));
        QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasHtml());
        QVERIFY(row.copied());
        // A second press 0.5 s later does not lengthen the first one's check mark:
        // it goes before the second press's own time is up (however late a busy
        // machine runs the timer).
        QTest::qWait(500);
        QVERIFY(row.copied());
        QElapsedTimer sinceSecond;
        sinceSecond.start();
        row.copyButton()->click();
        // A generous timeout; the timing itself is checked on the next line.
        QTRY_VERIFY_WITH_TIMEOUT(!row.copied(), 10 * EntryRow::kCopiedMs);
        // The mark went at the first press's deadline, about 500 ms before the second press's own
        // would come.
        QVERIFY2(sinceSecond.elapsed() < EntryRow::kCopiedMs, qPrintable(QString::number(sinceSecond.elapsed())));
    }
};

QTEST_MAIN(TestEntryRow)
#include "tst_entryrow.moc"
