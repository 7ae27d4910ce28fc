// What the History pane computes: search, day groups, day titles and the two
// export formats.
#include "ui/history/DateText.h"
#include "ui/history/HistoryExport.h"
#include "ui/history/HistoryGrouping.h"
#include "ui/history/HistorySearch.h"
#include "ui/history/TextFind.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QtTest>

namespace {

// Builds a test entry. rawText is the lower-cased text. bundleID is the lower-cased app name and
// is set only when an app is given, so an entry without an app has neither field; the JSON test
// relies on that to see both keys left out. Duration, mode and model are fixed so both exports
// have known values.
TranscriptEntry entry(const QString& text, const QDateTime& date, std::optional<QString> app = std::nullopt)
{
    TranscriptEntry e;
    e.text = text;
    e.rawText = text.toLower();
    e.date = date;
    e.appName = app;
    if (app) e.bundleID = app->toLower();
    e.duration = 3.5;
    e.modeName = QStringLiteral("Clean");
    e.modelName = QStringLiteral("Parakeet v3");
    return e;
}

// Every fixture falls in December 2026, in UTC. For example, utc(14, 9, 41) is 2026-12-14 09:41
// UTC, which the Markdown test expects to read "Dec 14, 2026, 9:41 AM" when exported with the UTC
// zone.
QDateTime utc(int day, int hour, int minute) { return QDateTime(QDate(2026, 12, day), QTime(hour, minute), Qt::UTC); }

}  // namespace

class TestHistoryData : public QObject {
    Q_OBJECT
private slots:
    // The day-title, relative-date and export expectations are written in US English, so that
    // locale is the default for every test; dayTitles puts it back after each row.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Each row is a query, an entry text, an optional app name and whether the entry is kept.
    // Together the rows fix the rules: case is ignored with full folding (ß matches SS, final
    // sigma matches sigma), accents are not ignored ("cafe" misses "café"), composed and
    // decomposed accents are equal, a space in the query must match a space, and an empty query
    // keeps everything.
    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("app");  // empty: none
        QTest::addColumn<bool>("found");
        QTest::newRow("capitals find lower case") << "MAIL" << "check your mail" << "" << true;
        QTest::newRow("the app name alone") << "MAIL" << "Thanks for the contract" << "Mail" << true;
        QTest::newRow("no app name: text alone") << "mail" << "Thanks for the contract" << "" << false;
        QTest::newRow("accents count") << "cafe" << "Meet at the café" << "" << false;
        QTest::newRow("accented capitals") << "CAFÉ" << "Meet at the café" << "" << true;
        QTest::newRow("decomposed accent") << QString("cafe\u0301") << "Meet at the café" << "" << true;
        QTest::newRow("decomposed accent in the text") << "CAFÉ" << QString("Meet at the cafe\u0301") << "" << true;
        QTest::newRow("dotted capital I") << "i" << QString("\u0130stanbul") << "" << true;
        QTest::newRow("full folding") << "STRASSE" << "Die Straße ist lang" << "" << true;
        QTest::newRow("greek final sigma") << "ΟΔΟΣ" << "η οδος" << "" << true;
        QTest::newRow("a space is searched for") << " " << "oneword" << "" << false;
        QTest::newRow("a space inside") << " " << "two words" << "" << true;
        QTest::newRow("empty finds all") << "" << "anything" << "" << true;
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QString, text);
        QFETCH(QString, app);
        QFETCH(bool, found);
        // An empty app column becomes std::nullopt, so the entry has no appName and only its text
        // can match, as the "no app name" row needs.
        const TranscriptEntry e = entry(text, utc(1, 10, 0), app.isEmpty() ? std::nullopt : std::optional(app));
        // filter takes the raw query, while matches and matchesEntry take caseless(query). All
        // three must give the row's answer.
        QCOMPARE(HistorySearch::filter({e}, query).size(), found ? 1 : 0);
        // A folded key and the comparison on the spot (an entry not folded yet) agree.
        const QString wanted = HistorySearch::caseless(query);
        QCOMPARE(HistorySearch::matches(HistorySearch::keyOf(e), wanted), found);
        QCOMPARE(HistorySearch::matchesEntry(e, wanted), found);
    }

    // Texts of letters below U+0300 are folded letter by letter, the rest through
    // normalisation and full folding: both give the same caseless forms. A letter
    // beside a CJK one (which takes the full path and folds to itself) is the reference.
    void quickFoldingAgreesWithFullFolding()
    {
        // U+4E00 is placed beside each letter to send the whole string down the full path. The
        // loop covers every code unit from 0 to 0x2FF, control characters included, and a failing
        // letter shows up as two differing folded strings.
        const QString cjk(QChar(0x4E00));
        for (char16_t c = 0; c < 0x300; ++c) {
            const QString letter(QChar{c});
            QCOMPARE(HistorySearch::caseless(letter) + cjk, HistorySearch::caseless(letter + cjk));
        }
        // The capital sharp s and the small sharp s both become "ss". A decomposed e + U+0301
        // comes out as one precomposed é, so the fold normalises as well as folding case.
        QCOMPARE(HistorySearch::caseless(QStringLiteral("Die STRAẞE")), QStringLiteral("die strasse"));
        QCOMPARE(HistorySearch::caseless(QStringLiteral("Straße")), QStringLiteral("strasse"));
        QCOMPARE(HistorySearch::caseless(QString("Cafe\u0301")), QStringLiteral("café"));
    }

    // Plain ASCII texts are compared in place, without their caseless form: the answer is
    // the one the full fold gives, and an entry without a key matches as one with a key.
    void asciiComparisonAgreesWithTheFold_data()
    {
        // No expected answer is listed. The test works it out from the full fold, so the rows only
        // have to be awkward inputs.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::newRow("capitals") << "Send it to the WHOLE Team" << "whole team";
        QTest::newRow("capitals in the query") << "send it to the whole team" << "WHOLE";
        QTest::newRow("at the very end") << "review on Thursday" << "THURSDAY";
        QTest::newRow("longer than the text") << "short" << "shorter";
        QTest::newRow("not there") << "Let's move the design review" << "cafe";
        // @ and `, [ and {, ^ and ~ differ by 0x20, as ASCII capital and small letters do. These
        // rows check that an in-place comparison treats only letters as having a case.
        QTest::newRow("@ is no capital of `") << "mail `me` now" << "@me";
        QTest::newRow("` is no small @") << "mail @me now" << "`me";
        QTest::newRow("[ is no capital of {") << "a {b} c" << "[b";
        QTest::newRow("^ is no capital of ~") << "~/notes" << "^/notes";
        QTest::newRow("after the first letter too") << "mail a@b and x[y" << "a`b";
        QTest::newRow("[ is no capital of {, inside") << "mail a@b and x[y" << "x{y";
        QTest::newRow("digits and spaces") << "Room 101 at 10" << " 10";
        QTest::newRow("a space alone") << "oneword" << " ";
        // 5000 'a's then "b", against nine 'A's then 'B': the start of the needle matches at
        // almost every place but the whole needle only at the very end. The next row drops the
        // 'b', so nothing matches.
        QTest::newRow("the start repeated") << QString(5000, QLatin1Char('a')) + "b" << "AAAAAAAAAB";
        QTest::newRow("the start repeated, not there") << QString(5000, QLatin1Char('a')) << "AAAAAAAAAB";
        // These rows put non-ASCII letters in the text, so the in-place comparison must decline,
        // while the fold decides. U+212A (Kelvin sign) folds to "k", and U+017F (long s) folds to
        // "s". Row "an accented query" keeps an ASCII text with a non-ASCII query, which the
        // in-place comparison must still answer, here with false.
        QTest::newRow("an accent after the match") << QString("Meet at the cafe\u0301") << "cafe";
        QTest::newRow("an accented query") << "Meet at the cafe" << "CAFÉ";
        QTest::newRow("Kelvin sign in the text") << QString("20 \u212A") << "k";
        QTest::newRow("long s in the text") << QString("Ma\u017F") << "mas";
        QTest::newRow("sharp s after ASCII") << "Die Strasse und die Straße" << "STRASSE";
    }
    void asciiComparisonAgreesWithTheFold()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        const QString wanted = HistorySearch::caseless(query);
        // The full fold of both sides is the reference answer that every other path must give.
        const bool expected = HistorySearch::caseless(text).contains(wanted);
        bool ascii = true;
        // Only the text decides whether it counts as ASCII (every code unit below 0x80). A
        // non-ASCII query with ASCII text still expects an in-place answer.
        for (QChar c : text) ascii = ascii && c.unicode() < 0x80;
        const std::optional<bool> inPlace = TextFind::containsAsciiCaseless(text, wanted);
        // containsAsciiCaseless must return a value exactly when the text is ASCII, and nullopt
        // otherwise.
        QCOMPARE(inPlace.has_value(), ascii);
        if (inPlace) QCOMPARE(*inPlace, expected);
        const TranscriptEntry e = entry(text, utc(1, 10, 0));
        QCOMPARE(HistorySearch::matchesEntry(e, wanted), expected);
        QCOMPARE(HistorySearch::matches(HistorySearch::keyOf(e), wanted), expected);
    }

    // The needle's first letter is looked for several code units at a time: a match is found
    // wherever it lies against those blocks, and a near-match is not taken for one.
    void findsAMatchAtEveryPlace()
    {
        // Sweeps text sizes 1 to 40 and needle lengths 1 to 5 over every offset, so the needle
        // starts at each position of each size. For example, size 40 with length 5 tries offsets 0
        // to 35.
        for (int size = 1; size <= 40; ++size) {
            for (int length = 1; length <= std::min(size, 5); ++length) {
                for (int at = 0; at + length <= size; ++at) {
                    QString text(size, QLatin1Char('x'));
                    const QString needle = QStringLiteral("abcde").left(length);
                    // The needle is written in capitals, so the caseless search must find it while
                    // the exact contains must not.
                    text.replace(at, length, needle.toUpper());
                    QVERIFY2(TextFind::containsAsciiCaseless(text, needle) == std::optional(true), qPrintable(text));
                    QVERIFY2(!TextFind::contains(text, needle), qPrintable(text));
                    // Writing the small-letter needle back at the same place makes the exact
                    // search succeed there.
                    text.replace(at, length, needle);
                    QVERIFY2(TextFind::contains(text, needle), qPrintable(text));
                    // The same but for its last letter.
                    text[at + length - 1] = QLatin1Char('z');
                    // After the last letter becomes 'z', only a near-match is left, and neither
                    // search may report it. With length 1 the needle is gone entirely.
                    QVERIFY2(TextFind::containsAsciiCaseless(text, needle) == std::optional(false), qPrintable(text));
                    QVERIFY2(!TextFind::contains(text, needle), qPrintable(text));
                }
            }
        }
        // The exact search gets the same long run of repeats: "aaaaaab" lies only at the end of
        // 10000 'a's plus 'b', and is absent without the 'b'. The last check uses a needle made of
        // precomposed non-ASCII letters.
        QVERIFY(TextFind::contains(QString(10000, QLatin1Char('a')) + "b", QStringLiteral("aaaaaab")));
        QVERIFY(!TextFind::contains(QString(10000, QLatin1Char('a')), QStringLiteral("aaaaaab")));
        QVERIFY(TextFind::contains(QString("un \u00E9t\u00E9"), QString("\u00E9t\u00E9")));
    }

    // The list is newest first, and filter must return the kept entries in their input order.
    void searchKeepsOrder()
    {
        const QList<TranscriptEntry> history{entry("mail one", utc(3, 9, 0)), entry("other", utc(2, 9, 0)),
                                             entry("Mail two", utc(1, 9, 0))};
        const auto found = HistorySearch::filter(history, QStringLiteral("mail"));
        QCOMPARE(found.size(), 2);
        QCOMPARE(found[0].text, QStringLiteral("mail one"));
        QCOMPARE(found[1].text, QStringLiteral("Mail two"));
    }

    // Entries a minute before and after local midnight, in two zones.
    void groupingAcrossMidnight_data()
    {
        // Berlin lies east of UTC and Los Angeles west of it, so near midnight one zone moves
        // moments to the next UTC day and the other to the previous one.
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("Berlin") << QByteArray("Europe/Berlin");
        QTest::newRow("Los Angeles") << QByteArray("America/Los_Angeles");
    }
    void groupingAcrossMidnight()
    {
        QFETCH(QByteArray, zone);
        const QTimeZone tz(zone);
        QVERIFY(tz.isValid());
        // For example, in Berlin (UTC+1 in December) 00:01 on the 15th is 23:01 UTC on the 14th.
        // In Los Angeles (UTC−8) 23:59 on the 14th is 07:59 UTC on the 15th.
        const QDateTime after = QDateTime(QDate(2026, 12, 15), QTime(0, 1), tz);
        const QDateTime before = QDateTime(QDate(2026, 12, 14), QTime(23, 59), tz);
        const QDateTime sameDay = QDateTime(QDate(2026, 12, 14), QTime(8, 0), tz);
        const QList<TranscriptEntry> history{entry("after", after.toUTC()), entry("before", before.toUTC()),
                                             entry("morning", sameDay.toUTC())};
        // Each DayGroup holds a local date and the indices of its entries in the history list:
        // "after" (index 0) alone on the 15th, then "before" and "morning" (1 and 2) on the 14th.
        const QList<DayGroup> groups = HistoryGrouping::group(history, tz);
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups[0], (DayGroup{QDate(2026, 12, 15), {0}}));
        QCOMPARE(groups[1], (DayGroup{QDate(2026, 12, 14), {1, 2}}));
        // In UTC the same moments fall on other days than in the zone.
        const QList<DayGroup> inUtc = HistoryGrouping::group(history, QTimeZone::utc());
        QVERIFY(inUtc != groups);
    }

    // Each entry's day is the zone's own answer, around its offset changes too (days are
    // worked out once per stretch between two changes).
    void daysAcrossOffsetChanges_data() { groupingAcrossMidnight_data(); }
    void daysAcrossOffsetChanges()
    {
        QFETCH(QByteArray, zone);
        const QTimeZone tz(zone);
        QVERIFY(tz.isValid());
        // Every 37 minutes through the spring and autumn changes of 2026, newest first, and back.
        QList<TranscriptEntry> history;
        // There are four runs of 200 entries. Each run starts at noon local time and steps back 37
        // minutes at a time, so 199 × 37 = 7363 minutes, just over five days. The runs are listed
        // newest first, so the whole list is newest first.
        for (const QDate& change : {QDate(2026, 11, 2), QDate(2026, 10, 26), QDate(2026, 3, 30), QDate(2026, 3, 9)})
            for (int step = 0; step < 200; ++step)
                history.append(entry("e", QDateTime(change, QTime(12, 0), tz).addSecs(-qint64(step) * 37 * 60).toUTC()));
        // Appending the first entry again puts the newest moment after the oldest, so daysOf
        // cannot count on the list staying in order.
        history.append(history.first());
        // daysOf must return one date per entry, in input order, each equal to Qt's own conversion
        // of that moment to the zone.
        const QList<QDate> days = HistoryGrouping::daysOf(history, tz);
        QCOMPARE(days.size(), history.size());
        for (int i = 0; i < history.size(); ++i)
            QCOMPARE(days[i], history[i].date.toTimeZone(tz).date());
    }

    void groupsLatestDayFirst()
    {
        // Out of order (an imported or edited list): the groups still run latest first.
        const QList<TranscriptEntry> history{entry("a", utc(2, 9, 0)), entry("b", utc(5, 9, 0)), entry("c", utc(2, 8, 0))};
        // The days come out latest first, but within a day the indices keep list order: {0, 2},
        // even though index 2 (08:00) is earlier than index 0 (09:00).
        const auto groups = HistoryGrouping::group(history, QTimeZone::utc());
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups[0], (DayGroup{QDate(2026, 12, 5), {1}}));
        QCOMPARE(groups[1], (DayGroup{QDate(2026, 12, 2), {0, 2}}));
    }

    void dayTitles_data()
    {
        // The short form varies by locale: US "Dec 14", British "14 Dec", German with dots after
        // the day and the abbreviated month.
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shortDay");
        QTest::newRow("US English") << QLocale(QLocale::English, QLocale::UnitedStates) << "Monday, December 14" << "Dec 14";
        QTest::newRow("British English") << QLocale(QLocale::English, QLocale::UnitedKingdom) << "Monday, 14 December" << "14 Dec";
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "Montag, 14. Dezember" << "14. Dez.";
    }
    void dayTitles()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, title);
        QFETCH(QString, shortDay);
        QLocale::setDefault(locale);
        const QString shownTitle = DateText::dayTitle(QDate(2026, 12, 14));
        const QString shownShort = DateText::shortDay(QDate(2026, 12, 14));
        // The default is restored before any QCOMPARE, because a failing comparison returns from
        // the function and would otherwise leave the row's locale in place for later tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(shownTitle, title);
        QCOMPARE(shownShort, shortDay);
    }

    void relativeDates_data()
    {
        // The reference moment is 2026-12-14 12:00 UTC. 26 hours earlier is the 13th at 10:00,
        // which reads "yesterday", and 15 days reads "2 weeks ago", rounded down from about 2.1
        // weeks.
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        QTest::newRow("now") << qint64(0) << "now";
        QTest::newRow("minutes") << qint64(12 * 60 + 5) << "12 minutes ago";
        QTest::newRow("one hour") << qint64(3600) << "1 hour ago";
        QTest::newRow("yesterday") << qint64(26 * 3600) << "yesterday";
        QTest::newRow("days") << qint64(3 * 86400) << "3 days ago";
        QTest::newRow("weeks") << qint64(15 * 86400) << "2 weeks ago";
    }
    void relativeDates()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        const QDateTime now = utc(14, 12, 0);
        QCOMPARE(DateText::relative(now.addSecs(-secondsAgo), now), text);
    }

    void markdownOfTwoEntries()
    {
        const QList<TranscriptEntry> history{entry("Newer text.", utc(14, 9, 41), QStringLiteral("Mail")),
                                             entry("Older # text\n\nSecond paragraph.", utc(13, 17, 5))};
        // Expected layout: a title heading and a blank line, then for each entry a level-two
        // heading with the date in the given zone (US format, U+202F before AM/PM), a blank line,
        // the text unchanged and a line end. A blank line separates entries. A '#' inside the text
        // stays as it is, and the app name does not appear.
        const QByteArray expected = "# Tovrin history\n\n"
                                    "## Dec 14, 2026, 9:41\u202fAM\n\nNewer text.\n"
                                    "\n"
                                    "## Dec 13, 2026, 5:05\u202fPM\n\nOlder # text\n\nSecond paragraph.\n";
        QCOMPARE(HistoryExport::markdown(history, QTimeZone::utc()), expected);
    }

    void markdownOfAnEmptyText()
    {
        const QList<TranscriptEntry> history{entry("", utc(14, 9, 41)), entry("After.", utc(13, 9, 41))};
        // An empty text still gets its heading and blank line, so three line ends follow the
        // heading's date: the heading's own, the blank line, and the empty text's.
        const QByteArray expected = "# Tovrin history\n\n"
                                    "## Dec 14, 2026, 9:41\u202fAM\n\n\n"
                                    "\n"
                                    "## Dec 13, 2026, 9:41\u202fAM\n\nAfter.\n";
        QCOMPARE(HistoryExport::markdown(history, QTimeZone::utc()), expected);
    }

    void jsonParsesBackWithItsLayout()
    {
        // The text holds a '/' and double quotes so the escaping can be checked below.
        TranscriptEntry withApp = entry("Send it to a/b, please \"now\".", utc(14, 9, 41), QStringLiteral("Mail"));
        TranscriptEntry file = entry("A file", utc(13, 8, 0));
        // This entry is a file source with a fractional duration and no app, so its object must
        // leave out appName and bundleID.
        file.source = TranscriptEntry::Source::file;
        file.duration = 61.25;
        const std::optional<QByteArray> bytes = HistoryExport::json({withApp, file});
        QVERIFY(bytes);

        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonArray array = document.array();
        QCOMPARE(array.size(), 2);
        const QJsonObject first = array[0].toObject();
        QCOMPARE(first.value("text").toString(), withApp.text);
        // The id is expected as a UUID without braces, in capitals.
        QCOMPARE(first.value("id").toString(), withApp.id.toString(QUuid::WithoutBraces).toUpper());
        // The date is written as ISO 8601 in UTC, with whole seconds and a trailing Z.
        QCOMPARE(first.value("date").toString(), QStringLiteral("2026-12-14T09:41:00Z"));
        QCOMPARE(first.value("appName").toString(), QStringLiteral("Mail"));
        QCOMPARE(first.value("bundleID").toString(), QStringLiteral("mail"));
        QCOMPARE(first.value("source").toString(), QStringLiteral("dictation"));
        const QJsonObject second = array[1].toObject();
        QVERIFY(!second.contains("appName"));
        QVERIFY(!second.contains("bundleID"));
        QCOMPARE(second.value("source").toString(), QStringLiteral("file"));
        QCOMPARE(second.value("duration").toDouble(), 61.25);

        // The layout: members in the stated order, one a line, two spaces a level, " : ", "/" escaped.
        const QByteArray text = *bytes;
        // The writer must escape '/' as "\/", so the text appears as a\/b in the bytes.
        QVERIFY(text.contains("a\\/b"));
        QVERIFY(text.startsWith("[\n  {\n    \"id\" : \""));
        QStringList order;
        // Only lines indented by exactly four spaces and opening with a quote are members of an
        // object inside the array. For example, `    "id" : "…"` trims to `"id" : "…"`, where
        // indexOf('"', 1) is 3, and mid(1, 2) gives "id".
        for (const QByteArray& line : text.split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (line.startsWith("    \"")) order.append(QString::fromUtf8(trimmed.mid(1, trimmed.indexOf('"', 1) - 1)));
        }
        // The second object has the same order with appName and bundleID missing.
        QCOMPARE(order, (QStringList{"id", "date", "text", "rawText", "duration", "appName", "bundleID", "modeName",
                                     "modelName", "source", "id", "date", "text", "rawText", "duration", "modeName",
                                     "modelName", "source"}));
    }

    void jsonRefusesWhatItCannotWrite()
    {
        TranscriptEntry bad = entry("x", utc(1, 1, 1));
        // JSON has no number for infinity, so json must return an empty optional instead of bytes.
        bad.duration = std::numeric_limits<double>::infinity();
        QVERIFY(!HistoryExport::json({bad}));
    }
};

QTEST_MAIN(TestHistoryData)
#include "tst_historydata.moc"
