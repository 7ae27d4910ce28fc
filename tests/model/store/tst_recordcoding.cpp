/*
 * Checks RecordCoding's encoding and decoding of Mode, Snippet, DictionaryTerm, TranscriptEntry
 * and AppRule lists, plus RecordCoding::parseDate and JsonWriter::dateText. Golden slots encode
 * one record, compare the bytes with a file from the source tree byte for byte, and decode that
 * file back to an equal record. Other slots build JSON by hand, often through historyWith, which
 * swaps one member's raw text into an otherwise valid record, and then require decode to refuse
 * the whole list with an error naming the record. Large generated lists check that encodeTo,
 * encodeElement with writeElements, and reading a long history in parts give the same bytes,
 * records and errors as a one-piece encode or decode. Each slot builds its own data, so no slot
 * depends on another having run.
 */
#include "model/json/JsonWriter.h"
#include "model/store/RecordCoding.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>
#include <cmath>
#include <limits>
#include <string>

using namespace Qt::StringLiterals;

namespace {
// An unparsable text gives a null QUuid, so a typo here makes a comparison fail instead of
// aborting the run.
QUuid uuid(const char* text) { return QUuid::fromString(QLatin1StringView(text)); }
// The texts passed in all carry a Z, so each result has a UTC offset and compares by instant with
// decoded dates.
QDateTime utc(const char* text) { return QDateTime::fromString(QLatin1StringView(text), Qt::ISODate); }

// The expected file texts, kept as files so that they are compared byte for byte.
QByteArray goldenFile(const char* name)
{
    // TOVRIN_SOURCE_DIR must expand to a string literal, since it is pasted before the relative
    // path, so golden files are read from the source tree.
    QFile file(QStringLiteral(TOVRIN_SOURCE_DIR "/tests/model/store/golden/") + QLatin1StringView(name));
    // qFatal ends the whole run, because every comparison against this file would be void without
    // it.
    if (!file.open(QIODevice::ReadOnly)) qFatal("missing golden file %s", name);
    // The file is opened without the Text flag, so carriage returns come through unchanged and the
    // comparison sees the exact stored bytes.
    return file.readAll();
}

// One history record whose member `name` has the JSON text `value`.
QByteArray historyWith(const char* name, const QByteArray& value)
{
    // Every member here is valid, so a decode failure in a caller can only come from the one
    // member the caller replaces.
    QJsonObject record{{u"id"_s, u"C0FFEE00-1234-4ABC-8DEF-0123456789AB"_s}, {u"date"_s, u"2026-03-29T10:00:00Z"_s},
                       {u"text"_s, u"t"_s}, {u"rawText"_s, u"r"_s}, {u"duration"_s, 1}, {u"modeName"_s, u"Clean"_s},
                       {u"modelName"_s, u"M"_s}, {u"source"_s, u"dictation"_s}};
    // Removing the member first keeps it from appearing twice once its raw text is inserted; a
    // name that is absent is simply not removed.
    record.remove(QLatin1StringView(name));
    QByteArray json = QJsonDocument(record).toJson(QJsonDocument::Compact);
    // Compact output starts with the opening brace, so index 1 is just inside the object; the
    // value goes in verbatim, so it may be invalid JSON, and the trailing comma fits because other
    // members always follow. For name duration and value 0.25 the text becomes
    // {"duration":0.25,"date":... .
    json.insert(1, "\"" + QByteArray(name) + "\":" + value + ",");
    // The files hold arrays of records, so the single record is wrapped in brackets.
    return "[" + json + "]";
}

// Record is deduced from the argument; std::decay_t strips the const and reference so
// QList<Record> names the plain record type.
QByteArray encoded(const auto& record)
{
    using Record = std::decay_t<decltype(record)>;
    const auto bytes = RecordCoding::encode(QList<Record>{record});
    // A failed encode gives a fixed text instead of an empty result, so a QCOMPARE against golden
    // bytes fails with readable output rather than an exception from value().
    return bytes.value_or("(encoding failed)");
}
}  // namespace

// QTest runs each private slot as a test function; a slot with an _data partner runs once per row
// added there and reads that row through QFETCH.
class TestRecordCoding : public QObject {
    Q_OBJECT
private slots:
    // ---- Golden bytes: one record of each type ----

    void modeGoldenBytes()
    {
        // The name, summary and prompt carry non-ASCII letters, an emoji, a slash, quotes, a
        // newline, a tab and a backslash, so the golden file pins how each of them is written.
        const Mode mode{u"b3e1"_s, u"Résumé / \"quoted\""_s, u"star"_s, u"Für E-Mails ✉️"_s,
                        u"Line one\nLine two\ttab \\ back"_s, false, false};
        const QByteArray golden = goldenFile("mode.json");
        // Encoding must match the golden bytes exactly, indentation and final line feed included,
        // and the same bytes must decode to an equal record, so both directions are pinned.
        QCOMPARE(encoded(mode), golden);
        QString error;
        QCOMPARE(RecordCoding::decode<Mode>(golden, error), QList<Mode>{mode});
    }

    void snippetGoldenBytes()
    {
        // The expansion holds a carriage return before a line feed, so the golden file pins how
        // both are written and decoding must restore them.
        const Snippet snippet{uuid("6f1c2a9e-0b7d-4c3e-9a55-1d2e3f405162"), u"my address"_s,
                              u"1 Main St.\r\nSpringfield"_s};
        const QByteArray golden = goldenFile("snippet.json");
        QCOMPARE(encoded(snippet), golden);
        QString error;
        QCOMPARE(RecordCoding::decode<Snippet>(golden, error), QList<Snippet>{snippet});
    }

    void dictionaryTermGoldenBytes()
    {
        // The second heard-as text holds U+0001, a control character JSON cannot carry raw, so the
        // golden file pins its escaped form and the decode must restore the raw character.
        const DictionaryTerm term{uuid("00000000-0000-4000-8000-00000000000a"), u"Kubernetes"_s,
                                  {u"cooper netties"_s, u"kuber\u0001netes"_s}};
        const QByteArray golden = goldenFile("dictionary-term.json");
        QCOMPARE(encoded(term), golden);
        QString error;
        QCOMPARE(RecordCoding::decode<DictionaryTerm>(golden, error), QList<DictionaryTerm>{term});

        // An empty heardAs list has its own golden file, pinning how an empty array inside a
        // record is laid out.
        const DictionaryTerm noVariants{term.id, u"Tovrin"_s, {}};
        QCOMPARE(encoded(noVariants), goldenFile("dictionary-term-empty.json"));
    }

    void transcriptEntryGoldenBytes()
    {
        TranscriptEntry entry;
        entry.id = uuid("c0ffee00-1234-4abc-8def-0123456789ab");
        entry.date = utc("2026-03-29T00:59:58Z");
        // A URL with slashes, an em dash and guillemets pin whether slashes and non-ASCII
        // characters are written raw or escaped.
        entry.text = u"See https://example.org/a — «ok»"_s;
        entry.rawText = u"see example dot org slash a"_s;
        // 2.5 is exact in binary, so the written text and the round trip need no rounding.
        entry.duration = 2.5;
        entry.appName = u"Firefox"_s;
        entry.bundleID = u"firefox"_s;
        entry.modeName = u"Clean"_s;
        entry.modelName = u"Parakeet v3"_s;
        entry.source = TranscriptEntry::Source::dictation;
        const QByteArray golden = goldenFile("transcript-entry.json");
        QCOMPARE(encoded(entry), golden);
        QString error;
        QCOMPARE(RecordCoding::decode<TranscriptEntry>(golden, error), QList<TranscriptEntry>{entry});
    }

    void transcriptEntryWithoutAppIsWrittenWithoutThoseMembers()
    {
        // appName and bundleID stay unset, so the encoder leaves both members out; decoding the
        // golden text brings them back empty.
        TranscriptEntry entry;
        entry.id = uuid("c0ffee00-1234-4abc-8def-0123456789ab");
        entry.date = utc("1999-12-31T23:59:59.870Z");  // the fraction is cut, not rounded
        entry.text = u"Hi"_s;
        entry.rawText = u"hi"_s;
        // A whole duration is written without a decimal point, as the numbers rows show for 3600.
        entry.duration = 12;
        entry.modeName = u"Verbatim"_s;
        entry.modelName = u"Whisper Tiny"_s;
        entry.source = TranscriptEntry::Source::command;
        const QByteArray golden = goldenFile("transcript-entry-without-app.json");
        QCOMPARE(encoded(entry), golden);
        QString error;
        // The entry is checked field by field instead of compared whole, because the decoded date
        // lacks the fraction that entry.date still has.
        const auto decoded = RecordCoding::decode<TranscriptEntry>(golden, error);
        QVERIFY2(decoded, qPrintable(error));
        QVERIFY(!decoded->front().appName && !decoded->front().bundleID);
        QCOMPARE(decoded->front().date, utc("1999-12-31T23:59:59Z"));  // equal to the second only
    }

    void appRuleGoldenBytes()
    {
        // autoSubmit is true here, while the autoSubmit default of false is checked where an
        // absent member is read.
        const AppRule rule{uuid("11111111-2222-4333-8444-555555555555"), u"org.gnome.Terminal"_s, u"Terminal"_s,
                           u"code"_s, true};
        const QByteArray golden = goldenFile("app-rule.json");
        QCOMPARE(encoded(rule), golden);
        QString error;
        QCOMPARE(RecordCoding::decode<AppRule>(golden, error), QList<AppRule>{rule});
    }

    void emptyListIsAnEmptyArray()
    {
        // An empty list is still a full file ending in a line feed; decode accepts the bare
        // brackets without it.
        QCOMPARE(RecordCoding::encode(QList<Mode>{}), QByteArray("[]\n"));
        QString error;
        QCOMPARE(RecordCoding::decode<Mode>("[]", error), QList<Mode>{});
    }

    void writingToADeviceGivesTheSameBytes()
    {
        // Long enough to be passed on in several pieces.
        QList<Snippet> snippets;
        for (int i = 0; i < 20000; ++i) {
            // Random UUIDs make the bytes differ between runs; the comparison below holds because
            // both encodes see the same list.
            snippets.append(Snippet{QUuid::createUuid(), u"trigger %1"_s.arg(i), u"Grüße / \"%1\"\n"_s.arg(i)});
        }
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // encodeTo writes into the device and reports success as a bool, and its output must equal
        // what encode returns in memory.
        QVERIFY(RecordCoding::encodeTo(buffer, snippets));
        // The size check keeps the output above 2 MiB, so a shorter list would fail here rather
        // than quietly test a small file.
        QVERIFY(buffer.data().size() > 2 * 1024 * 1024);
        QCOMPARE(buffer.data(), RecordCoding::encode(snippets).value());

        // Default entries otherwise encode, so the NaN in the last entry alone must make encodeTo
        // fail; only the result is checked, not what the buffer holds.
        QList<TranscriptEntry> entries(20000);
        entries.last().duration = std::numeric_limits<double>::quiet_NaN();
        QBuffer refused;
        refused.open(QIODevice::WriteOnly);
        QVERIFY(!RecordCoding::encodeTo(refused, entries));
    }

    // A file put together from the records' pieces is the file encoded whole:
    // no records, one, and enough to pass several pieces on.
    void filesFromPiecesHaveTheSameBytes()
    {
        QList<Snippet> snippets;
        // The counts 0, 1 and 20000 run over one growing list, so each pass appends only the
        // snippets still missing.
        for (int count : {0, 1, 20000}) {
            while (snippets.size() < count) {
                const int i = int(snippets.size());
                snippets.append(Snippet{QUuid::createUuid(), u"trigger %1"_s.arg(i), u"Grüße / \"%1\"\n"_s.arg(i)});
            }
            QList<QByteArray> pieces;
            // Each snippet is encoded on its own; an element that fails to encode stops the slot
            // at value().
            for (const Snippet& snippet : snippets) pieces.append(RecordCoding::encodeElement(snippet).value());
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            // writeElements adds the brackets, separators and final line feed around the pieces;
            // with no pieces it must give the same bytes as an empty-list encode.
            QVERIFY(RecordCoding::writeElements(buffer, pieces));
            QCOMPARE(buffer.data(), RecordCoding::encode(snippets).value());
        }
        TranscriptEntry unencodable;
        // Infinity has no JSON form, like NaN, so even a single record is refused by
        // encodeElement.
        unencodable.duration = std::numeric_limits<double>::infinity();
        QVERIFY(!RecordCoding::encodeElement(unencodable));
    }

    // A long history is read in parts by several threads; the result and the
    // errors are those of reading it in one piece, also when the places where
    // a part seems to begin lie inside a record (an unknown member holding
    // objects) or a record is bad.
    void longHistoriesReadInParts_data()
    {
        QTest::addColumn<QByteArray>("extra");  // an unknown member in every record
        // The number is the 1-based ordinal of the record whose source gets broken, matching the
        // number in the expected error.
        QTest::addColumn<int>("badRecord");     // 0: none
        QTest::newRow("plain") << QByteArray() << 0;
        QTest::newRow("objects inside records")  // most records are the unknown member
            << "\"extra\" : [1" + QByteArray(",\n  {\"a\" : 2}").repeated(30) + "]," << 0;
        // With 20000 records, record 19000 sits late in the file, far from the first part.
        QTest::newRow("a bad record late") << QByteArray() << 19000;
        QTest::newRow("a bad first record") << QByteArray() << 1;
    }

    void longHistoriesReadInParts()
    {
        QFETCH(QByteArray, extra);
        QFETCH(int, badRecord);
        QList<TranscriptEntry> entries;
        // Each entry is dated one second before the previous one, so records differ and a dropped
        // or reordered record fails the comparison.
        for (int i = 0; i < 20000; ++i) {
            TranscriptEntry entry;
            entry.date = utc("2026-03-29T10:00:00Z").addSecs(-i);
            // Quotes and braces inside the text mean a scan for record starts meets brace
            // characters inside strings too.
            entry.text = u"entry %1 with some words, \"quoted\", {braced}"_s.arg(i);
            entry.rawText = u"Grüße %1"_s.arg(i);
            // i / 8.0 is exact in binary for every i, so each duration comes back unchanged.
            entry.duration = i / 8.0;
            // Only every third entry has an app name, so records differ in which members they
            // carry.
            if (i % 3 == 0) entry.appName = u"Firefox"_s;
            entries.append(entry);
        }
        QByteArray json = RecordCoding::encode(entries).value();
        // The encoder puts each record's opening brace on its own line after two spaces, so this
        // finds every record start and makes extra its first member; with an empty extra it only
        // adds a line of spaces.
        json.replace("\n  {\n", "\n  {\n    " + extra + "\n");
        if (badRecord) {
            qsizetype at = -1;
            // Each search starts one past the last hit, so after badRecord searches at points to
            // that record's source member; 12 is the length of the searched text, replaced so a
            // number stands where the string began.
            for (int i = 0; i < badRecord; ++i) at = json.indexOf("\"source\" : \"", at + 1);
            json.replace(at, 12, "\"source\" : 7");
        }
        // The file must stay above 4 MiB; fewer or shorter entries fail here instead of testing
        // only a small input.
        QVERIFY(json.size() > 4 * 1024 * 1024);

        QString error;
        const auto decoded = RecordCoding::decode<TranscriptEntry>(json, error);
        if (badRecord) {
            QVERIFY(!decoded);
            // Records count from 1, so the bad first record gives record 1 in the error.
            QCOMPARE(error, u"record %1: \"source\" is not a string"_s.arg(badRecord));
        } else {
            QCOMPARE(decoded.value(), entries);
        }
    }

    void numbers_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("zero") << 0.0 << QByteArray("0");
        // Negative zero is written as plain 0, and the value read back compares equal to -0.0.
        QTest::newRow("negative zero") << -0.0 << QByteArray("0");
        QTest::newRow("whole") << 3600.0 << QByteArray("3600");
        QTest::newRow("fraction") << 0.1 << QByteArray("0.1");
        // Sixteen threes is the shortest text that reads back as the same double, so the writer
        // must emit the shortest round-trip form, not a fixed precision.
        QTest::newRow("shortest round trip") << 1.0 / 3.0 << QByteArray("0.3333333333333333");
        // At 1e21 the writer uses exponent form with an explicit plus sign, while 3600 stays
        // plain.
        QTest::newRow("large") << 1e21 << QByteArray("1e+21");
    }
    void numbers()
    {
        QFETCH(double, duration);
        QFETCH(QByteArray, written);
        TranscriptEntry entry;
        entry.duration = duration;
        const QByteArray bytes = encoded(entry);
        // The search includes the spaced colon and trailing comma, so it pins the exact layout and
        // that another member follows duration.
        QVERIFY2(bytes.contains("\"duration\" : " + written + ",\n"), bytes.constData());
        QString error;
        const auto back = RecordCoding::decode<TranscriptEntry>(bytes, error);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(back->front().duration, duration);
    }

    void nonFiniteNumbersAreNeverWritten_data()
    {
        QTest::addColumn<double>("duration");
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("+inf") << std::numeric_limits<double>::infinity();
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
    }
    void nonFiniteNumbersAreNeverWritten()
    {
        QFETCH(double, duration);
        TranscriptEntry good;
        TranscriptEntry bad;
        bad.duration = duration;
        // One bad record fails the whole list, and the good record alone still encodes, so the
        // failure is due to the non-finite duration only.
        QVERIFY(!RecordCoding::encode(QList<TranscriptEntry>{good, bad}));
        QVERIFY(RecordCoding::encode(QList<TranscriptEntry>{good}));
    }

    void controlCharactersAreEscaped()
    {
        const Snippet snippet{uuid("6f1c2a9e-0b7d-4c3e-9a55-1d2e3f405162"), u"\b\f\u001f\u007f"_s,
                              QString(QChar(0xD83D))};  // a lone surrogate
        const QByteArray bytes = encoded(snippet);
        // In this C++ literal \\b is a backslash and a b, while \x7f is the one raw byte.
        QVERIFY2(bytes.contains("\"trigger\" : \"\\b\\f\\u001f\x7f\""), bytes.constData());
        QVERIFY2(bytes.contains("\"expansion\" : \"\\ud83d\""), bytes.constData());
        QString error;
        // The escaped lone surrogate must also read back without error.
        QVERIFY2(RecordCoding::decode<Snippet>(bytes, error), qPrintable(error));
    }

    // ---- Reading: what is accepted ----

    void readingAcceptsOtherSpellings()
    {
        // Lower-case UUIDs, other JSON spellings, null app members, a missing autoSubmit,
        // members in any order and unknown members.
        const QByteArray history = R"json([{"text":"a b","source":"file","rawText":"","modeName":"Clean",
            "modelName":"M","id":"c0ffee00-1234-4abc-8def-0123456789ab","duration":1.5e1,
            "date":"2026-01-02T03:04:05.250+01:30","appName":null,"bundleID":null,"extra":[1]}])json";
        // The date has a +01:30 offset and a 250 ms fraction; reading subtracts the offset,
        // 03:04:05.250 becoming 01:34:05.250 UTC, and keeps the fraction, unlike writing, which
        // cuts it.
        QString error;
        const auto entries = RecordCoding::decode<TranscriptEntry>(history, error);
        QVERIFY2(entries, qPrintable(error));
        const TranscriptEntry& entry = entries->front();
        QCOMPARE(entry.id, uuid("C0FFEE00-1234-4ABC-8DEF-0123456789AB"));
        QCOMPARE(entry.date, utc("2026-01-02T01:34:05.250Z"));
        // 1.5e1 is 15, so exponent notation is read.
        QCOMPARE(entry.duration, 15.0);
        QVERIFY(!entry.appName && !entry.bundleID);
        QCOMPARE(entry.source, TranscriptEntry::Source::file);

        const QByteArray rules = R"json([{"id":"11111111-2222-4333-8444-555555555555","bundleID":"code",
            "appName":"VS Code","modeID":"code"}])json";
        const auto decoded = RecordCoding::decode<AppRule>(rules, error);
        QVERIFY2(decoded, qPrintable(error));
        // A missing autoSubmit reads as false, and re-encoding writes it out, so the default
        // appears explicitly in the next file.
        QCOMPARE(decoded->front().autoSubmit, false);
        QVERIFY(encoded(decoded->front()).contains("\"autoSubmit\" : false,"));
    }

    // ---- Reading: bad records fail, and fail the whole list ----

    void badHistoryFails_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("value");  // JSON text; empty: the member is left out
        QTest::newRow("unknown source") << u"source"_s << u"\"podcast\""_s;
        // Source names are matched case-sensitively.
        QTest::newRow("source of another case") << u"source"_s << u"\"Dictation\""_s;
        QTest::newRow("source missing") << u"source"_s << QString();
        QTest::newRow("text missing") << u"text"_s << QString();
        // null counts as missing for required text members.
        QTest::newRow("text null") << u"text"_s << u"null"_s;
        QTest::newRow("rawText a number") << u"rawText"_s << u"1"_s;
        QTest::newRow("duration a string") << u"duration"_s << u"\"2.5\""_s;
        QTest::newRow("duration missing") << u"duration"_s << QString();
        QTest::newRow("modelName missing") << u"modelName"_s << QString();
        QTest::newRow("modeName missing") << u"modeName"_s << QString();
        // appName and bundleID accept null or absence, but a value of any other type fails.
        QTest::newRow("appName a number") << u"appName"_s << u"7"_s;
        QTest::newRow("bundleID a bool") << u"bundleID"_s << u"false"_s;
        QTest::newRow("date without zone") << u"date"_s << u"\"2026-03-29T10:00:00\""_s;
        // Dates must be strings; a number of any size is refused.
        QTest::newRow("date as a number") << u"date"_s << u"796000000"_s;
        QTest::newRow("date, day 30 of February") << u"date"_s << u"\"2026-02-30T10:00:00Z\""_s;
        QTest::newRow("date, hour 24") << u"date"_s << u"\"2026-02-03T24:00:00Z\""_s;
        QTest::newRow("date, only a day") << u"date"_s << u"\"2026-02-03\""_s;
        QTest::newRow("date, trailing text") << u"date"_s << u"\"2026-02-03T10:00:00Zx\""_s;
        QTest::newRow("date missing") << u"date"_s << QString();
        // Only the hyphenated 36-digit form is read: braced ids are refused although
        // QUuid::fromString takes them, as are short, non-hex and unhyphenated ones.
        QTest::newRow("id with braces") << u"id"_s << u"\"{c0ffee00-1234-4abc-8def-0123456789ab}\""_s;
        QTest::newRow("id too short") << u"id"_s << u"\"c0ffee00-1234-4abc-8def-0123456789a\""_s;
        QTest::newRow("id not hex") << u"id"_s << u"\"g0ffee00-1234-4abc-8def-0123456789ab\""_s;
        QTest::newRow("id without hyphens") << u"id"_s << u"\"c0ffee0012344abc8def0123456789ab0000\""_s;
        QTest::newRow("id missing") << u"id"_s << QString();
    }
    void badHistoryFails()
    {
        QFETCH(QString, member);
        QFETCH(QString, value);
        QJsonObject good{{u"id"_s, u"C0FFEE00-1234-4ABC-8DEF-0123456789AB"_s},
                         {u"date"_s, u"2026-03-29T10:00:00Z"_s},
                         {u"text"_s, u"t"_s},
                         {u"rawText"_s, u"r"_s},
                         {u"duration"_s, 1},
                         {u"modeName"_s, u"Clean"_s},
                         {u"modelName"_s, u"M"_s},
                         {u"source"_s, u"dictation"_s}};
        QString error;
        const QByteArray goodRecord = QJsonDocument(good).toJson(QJsonDocument::Compact);
        // The good record must decode alone first, so the failure below can only come from the
        // second record.
        QVERIFY2(RecordCoding::decode<TranscriptEntry>("[" + goodRecord + "]", error), qPrintable(error));

        QJsonObject bad = good;
        bad.remove(member);
        QByteArray badRecord = QJsonDocument(bad).toJson(QJsonDocument::Compact);
        // An empty value leaves the member removed; otherwise its raw JSON goes right after the
        // opening brace of the compact text.
        if (!value.isEmpty()) badRecord.insert(1, "\"" + member.toUtf8() + "\":" + value.toUtf8() + ",");
        const QByteArray file = "[" + goodRecord + "," + badRecord + "]";
        QVERIFY(!RecordCoding::decode<TranscriptEntry>(file, error));
        // Records count from 1, so the bad second record makes the error start with record 2.
        QVERIFY2(error.startsWith(u"record 2: "_s), qPrintable(error));
    }

    void badModesFail_data()
    {
        QTest::addColumn<QString>("member");
        const QStringList members{u"id"_s,     u"name"_s,          u"icon"_s,   u"summary"_s,
                                  u"prompt"_s, u"removeFillers"_s, u"builtIn"_s};
        // One row per Mode member, each naming the member to remove; all of them are required.
        for (const QString& member : members) QTest::newRow(qPrintable(member + u" missing"_s)) << member;
    }
    void badModesFail()
    {
        QFETCH(QString, member);
        const Mode mode{u"m"_s, u"n"_s, u"i"_s, u"s"_s, u"p"_s, true, false};
        // The encoder's own output keeps the first record valid; a copy missing one member is
        // appended as record 2.
        QJsonArray records = QJsonDocument::fromJson(encoded(mode)).array();
        QJsonObject object = records.first().toObject();
        object.remove(member);
        records.append(object);
        QString error;
        QVERIFY(!RecordCoding::decode<Mode>(QJsonDocument(records).toJson(), error));
        // The error quotes the member's name after the record number, the same form as the source
        // error in the long-history slot.
        QCOMPARE(error, u"record 2: \"%1\" is missing"_s.arg(member));
    }

    void badFilesFail_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("[{]");
        QTest::newRow("truncated") << QByteArray("[\n  {\n    \"expansion\" : \"x\",");
        QTest::newRow("an object") << QByteArray("{}");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("an array of strings") << QByteArray("[\"a\"]");
        QTest::newRow("heardAs not strings")
            << QByteArray(R"([{"id":"00000000-0000-4000-8000-00000000000A","term":"x","heardAs":[1]}])");
        QTest::newRow("heardAs missing") << QByteArray(R"([{"id":"00000000-0000-4000-8000-00000000000A","term":"x"}])");
        QTest::newRow("autoSubmit a string") << QByteArray(
            R"([{"id":"11111111-2222-4333-8444-555555555555","bundleID":"b","appName":"a","modeID":"m","autoSubmit":"true"}])");
        QTest::newRow("rule appName null") << QByteArray(
            R"([{"id":"11111111-2222-4333-8444-555555555555","bundleID":"b","appName":null,"modeID":"m"}])");
    }
    // Each file must fail as both types; the heardAs rows lack the rule members and the rule rows
    // lack term and heardAs, so they fail either way, and only the first decode's error is
    // checked.
    void badFilesFail()
    {
        QFETCH(QByteArray, file);
        QString error;
        QVERIFY(!RecordCoding::decode<DictionaryTerm>(file, error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!RecordCoding::decode<AppRule>(file, error));
    }

    // ---- The reader: every valid JSON spelling, nothing else ----

    void readerDecodesStrings_data()
    {
        QTest::addColumn<QByteArray>("json");  // the "term" member's value
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QByteArray(R"("Tovrin")") << u"Tovrin"_s;
        // An empty JSON string gives an empty QString, which compares equal to the null QString().
        QTest::newRow("empty") << QByteArray(R"("")") << QString();
        // \/ is a legal escape and decodes to a plain slash.
        QTest::newRow("short escapes") << QByteArray(R"("a\"b\\c\/d\b\f\n\r\t")") << u"a\"b\\c/d\b\f\n\r\t"_s;
        QTest::newRow("unicode escape") << QByteArray(R"("caf\u00e9 \u00C9")") << u"café É"_s;
        QTest::newRow("surrogate pair escape") << QByteArray(R"("\ud83d\ude00")") << u"😀"_s;
        // An escaped NUL stays inside the string instead of ending it; the _s literal keeps the
        // NUL in its length.
        QTest::newRow("NUL escape") << QByteArray(R"("a\u0000b")") << QString(u"a\0b"_s);
        QTest::newRow("raw UTF-8") << QByteArray("\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"") << u"é€😀"_s;
        // U+2028 and DEL are not JSON control characters, so they may appear unescaped.
        QTest::newRow("U+2028 raw") << QByteArray("\"\xE2\x80\xA8\"") << u"\u2028"_s;
        QTest::newRow("DEL raw") << QByteArray("\"\x7F\"") << u"\u007f"_s;
    }
    void readerDecodesStrings()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        // Whitespace around and inside the array, spaced colons and heardAs first make every row
        // also check that these layouts read.
        const QByteArray file = " \t\r\n[ {\"heardAs\":[ ],\"id\" :\"00000000-0000-4000-8000-00000000000A\",\n\"term\": "
                                + json + " } ]\n ";
        QString error;
        const auto terms = RecordCoding::decode<DictionaryTerm>(file, error);
        QVERIFY2(terms, qPrintable(error));
        QCOMPARE(terms->front().term, expected);
    }

    void readerAcceptsNumbers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("expected");
        QTest::newRow("zero") << QByteArray("0") << 0.0;
        QTest::newRow("negative zero") << QByteArray("-0") << 0.0;
        QTest::newRow("fraction") << QByteArray("0.25") << 0.25;
        QTest::newRow("exponent") << QByteArray("1E2") << 100.0;
        QTest::newRow("negative exponent") << QByteArray("25e-1") << 2.5;
        QTest::newRow("signed exponent") << QByteArray("1.5e+1") << 15.0;
        // Too small for a double: valid JSON all the same, read as zero.
        QTest::newRow("underflow") << QByteArray("1e-400") << 0.0;
        QTest::newRow("negative underflow") << QByteArray("-2.5E-999") << 0.0;
        // 400 zeros after the point make the value underflow even without an exponent.
        QTest::newRow("underflow by leading zeros") << QByteArray("0." + QByteArray(400, '0') + "1") << 0.0;
        // The exponent exceeds any 64-bit integer and must still read as underflow rather than an
        // error.
        QTest::newRow("underflow, huge exponent") << QByteArray("7e-99999999999999999999") << 0.0;
        // The mantissa alone is beyond the double range, yet with the exponent the value is 1, so
        // the result must come from mantissa and exponent together.
        QTest::newRow("large mantissa, small exponent") << QByteArray("1" + QByteArray(400, '0') + "e-400") << 1.0;
    }
    void readerAcceptsNumbers()
    {
        QFETCH(QByteArray, json);
        QFETCH(double, expected);
        QString error;
        const auto entries = RecordCoding::decode<TranscriptEntry>(historyWith("duration", json), error);
        QVERIFY2(entries, qPrintable(error));
        QCOMPARE(entries->front().duration, expected);
    }

    void readerRejectsInvalidJson_data()
    {
        QTest::addColumn<QByteArray>("file");
        const QByteArray id = "\"id\":\"00000000-0000-4000-8000-00000000000A\"";
        // term wraps one value into an otherwise valid dictionary file, so each row isolates one
        // flaw in the term.
        const auto term = [&](const QByteArray& value) { return "[{\"heardAs\":[]," + id + ",\"term\":" + value + "}]"; };
        // A raw byte below 0x20 inside a string is invalid JSON and must be refused, not kept.
        QTest::newRow("raw control character") << term("\"a\x01\"");
        QTest::newRow("raw line feed") << term("\"a\nb\"");
        QTest::newRow("unknown escape") << term(R"("\x41")");
        QTest::newRow("short unicode escape") << term(R"("\u12")");
        QTest::newRow("bad unicode escape") << term(R"("\u12G4")");
        QTest::newRow("escape at the end") << term(R"("abc\")");
        // Each UTF-8 row is a malformed or disallowed byte sequence, as named by the row; the
        // reader must refuse it rather than decode anything.
        QTest::newRow("lone UTF-8 lead byte") << term("\"\xC3\"");
        QTest::newRow("overlong UTF-8") << term("\"\xC0\xAF\"");
        QTest::newRow("UTF-8 surrogate") << term("\"\xED\xA0\x80\"");
        QTest::newRow("UTF-8 beyond U+10FFFF") << term("\"\xF4\x90\x80\x80\"");
        QTest::newRow("Latin-1 byte") << term("\"caf\xE9\"");
        QTest::newRow("single quotes") << term("'x'");
        QTest::newRow("unquoted") << term("x");
        QTest::newRow("trailing comma in object") << QByteArray("[{\"heardAs\":[]," + id + ",\"term\":\"x\",}]");
        QTest::newRow("trailing comma in array") << QByteArray("[{\"heardAs\":[\"a\",]," + id + ",\"term\":\"x\"}]");
        // mid(1, -1).chopped(1) strips term's outer brackets, leaving the bare record, here
        // followed by a comma before the closing bracket.
        QTest::newRow("trailing comma in the list") << QByteArray("[" + term("\"x\"").mid(1, -1).chopped(1) + ",]");
        QTest::newRow("missing comma") << QByteArray("[{\"heardAs\":[]" + id + ",\"term\":\"x\"}]");
        QTest::newRow("missing colon") << QByteArray("[{\"heardAs\" []," + id + ",\"term\":\"x\"}]");
        QTest::newRow("unquoted name") << QByteArray("[{heardAs:[]," + id + ",\"term\":\"x\"}]");
        QTest::newRow("text after the array") << QByteArray(term("\"x\"") + " x");
        QTest::newRow("two arrays") << QByteArray("[] []");
        QTest::newRow("comment") << QByteArray("[] // none");
        QTest::newRow("unterminated list") << QByteArray("[");
        QTest::newRow("only whitespace") << QByteArray(" \n");
        // The explicit length 3 keeps the trailing NUL, which a constructor taking a plain C
        // string would drop.
        QTest::newRow("NUL byte") << QByteArray("[]\0", 3);
        // The 5000-deep nesting sits in an unknown member, so depth is limited even in values the
        // record does not use.
        QTest::newRow("deeply nested unknown member")
            << QByteArray("[{\"x\":" + QByteArray(5000, '[') + QByteArray(5000, ']') + "," + id + "}]");
    }
    void readerRejectsInvalidJson()
    {
        QFETCH(QByteArray, file);
        QString error;
        QVERIFY(!RecordCoding::decode<DictionaryTerm>(file, error));
        QVERIFY(!error.isEmpty());
    }

    void readerRejectsInvalidNumbers_data()
    {
        QTest::addColumn<QByteArray>("json");
        // The mantissa is 1e400, and times 1e-50 it is still 1e350, past the double range, so
        // unlike the accepted 1e-400 mantissa row this must fail.
        const std::string overflowingMantissa = "1" + std::string(400, '0') + "e-50";
        // Row names are the first 40 characters, giving the long mantissa a short name; 0.1e310 is
        // 1e309, past the double maximum, and 1,5 leaves a bare 5 where a member name must follow.
        for (const std::string& number :
             {std::string("01"), std::string("+1"), std::string(".5"), std::string("1."), std::string("1e"),
              std::string("1e+"), std::string("-"), std::string("--1"), std::string("0x10"), std::string("NaN"),
              std::string("Infinity"), std::string("-Infinity"), std::string("1e400"),
              std::string("1e99999999999999999999"), std::string("0.1e310"), overflowingMantissa, std::string("1,5"),
              std::string("\"1\"")})
            QTest::newRow(number.substr(0, 40).c_str()) << QByteArray::fromStdString(number);
    }
    void readerRejectsInvalidNumbers()
    {
        QFETCH(QByteArray, json);
        QString error;
        QVERIFY(!RecordCoding::decode<TranscriptEntry>(historyWith("duration", json), error));
    }

    void everyCutOffFileFails()
    {
        // A file cut off anywhere fails cleanly; only the whole text reads.
        TranscriptEntry entry;
        entry.text = u"Grüße \"quoted\" 😀 a/b"_s;
        entry.appName = u"Ärger"_s;
        // A whole second, so the date reads back equal despite the writer cutting fractions.
        entry.date = QDateTime::fromSecsSinceEpoch(1770000000, Qt::UTC);
        // Two entries make the cut points fall inside the first record, between the records and
        // inside the second.
        const QByteArray file = *RecordCoding::encode(QList<TranscriptEntry>{entry, entry});
        const qsizetype wholeArray = file.size() - 1;  // without the final line feed
        // Every prefix shorter than the whole array must fail, from the empty file up to a cut
        // just before the closing bracket.
        for (qsizetype size = 0; size < wholeArray; ++size) {
            QString error;
            QVERIFY2(!RecordCoding::decode<TranscriptEntry>(file.left(size), error), qPrintable(QString::number(size)));
        }
        QString error;
        // The prefix ending at the bracket reads fully, since the dropped final line feed is only
        // whitespace.
        QCOMPARE(RecordCoding::decode<TranscriptEntry>(file.left(wholeArray), error),
                 (QList<TranscriptEntry>{entry, entry}));
    }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");  // invalid: rejected
        QTest::newRow("Z") << u"2026-03-29T01:00:00Z"_s << utc("2026-03-29T01:00:00Z");
        QTest::newRow("fraction") << u"2026-03-29T01:00:00.5Z"_s << utc("2026-03-29T01:00:00.500Z");
        // The +02:00 offset is subtracted, so 03:00 becomes 01:00 UTC.
        QTest::newRow("offset") << u"2026-03-29T03:00:00+02:00"_s << utc("2026-03-29T01:00:00Z");
        // The -05:00 offset is added, so 20:00 on the 28th becomes 01:00 UTC on the 29th.
        QTest::newRow("negative offset") << u"2026-03-28T20:00:00-05:00"_s << utc("2026-03-29T01:00:00Z");
        QTest::newRow("leap day") << u"2024-02-29T12:00:00Z"_s << utc("2024-02-29T12:00:00Z");
        QTest::newRow("before 1970") << u"1969-12-31T23:59:59Z"_s << QDateTime::fromSecsSinceEpoch(-1, Qt::UTC);
        QTest::newRow("no zone") << u"2026-03-29T01:00:00"_s << QDateTime();
        // Only an upper-case Z and a T between date and time are accepted.
        QTest::newRow("lower-case z") << u"2026-03-29T01:00:00z"_s << QDateTime();
        QTest::newRow("space for T") << u"2026-03-29 01:00:00Z"_s << QDateTime();
        // Calendar rules apply: 2025 has no February 29, and second 60 is refused.
        QTest::newRow("no leap day") << u"2025-02-29T12:00:00Z"_s << QDateTime();
        QTest::newRow("second 60") << u"2026-03-29T01:00:60Z"_s << QDateTime();
        QTest::newRow("empty fraction") << u"2026-03-29T01:00:00.Z"_s << QDateTime();
        // The offset must have a colon between hours and minutes.
        QTest::newRow("bad offset") << u"2026-03-29T01:00:00+0200"_s << QDateTime();
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const auto parsed = RecordCoding::parseDate(text);
        // An invalid expected date marks a row that parseDate must refuse with an empty result.
        QCOMPARE(parsed.has_value(), expected.isValid());
        if (parsed) QCOMPARE(*parsed, expected);
    }

    // Whatever the reader accepts, the writer writes in the files' form, and
    // that reads back as the same second.
    void acceptedDatesWriteBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("last second") << u"9999-12-31T23:59:59Z"_s << true;
        QTest::newRow("last second, fraction") << u"9999-12-31T23:59:59.999Z"_s << true;
        // 22:59:59 at -01:00 is 23:59:59 UTC, still inside year 9999.
        QTest::newRow("offset to the last second") << u"9999-12-31T22:59:59-01:00"_s << true;
        // 23:30 at -01:00 is 00:30 UTC in year 10000, so it is refused.
        QTest::newRow("offset past year 9999") << u"9999-12-31T23:30:00-01:00"_s << false;
        QTest::newRow("first second") << u"0001-01-01T00:00:00Z"_s << true;
        QTest::newRow("offset to the first second") << u"0001-01-01T01:00:00+01:00"_s << true;
        // 00:30 at +01:00 is 23:30 UTC on the day before year 1 begins, so it is refused.
        QTest::newRow("offset before year 1") << u"0001-01-01T00:30:00+01:00"_s << false;
        QTest::newRow("year 0") << u"0000-06-01T00:00:00Z"_s << false;
        QTest::newRow("before 1970 with a fraction") << u"1969-12-31T23:59:59.250Z"_s << true;
        // At +23:59, 23:59:59 local is 00:00:59 UTC the same day.
        QTest::newRow("largest offset") << u"2026-03-29T23:59:59+23:59"_s << true;
    }
    void acceptedDatesWriteBack()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        const auto read = RecordCoding::parseDate(text);
        QCOMPARE(read.has_value(), accepted);
        if (!read) return;
        // dateText gives the fixed UTC form of 20 characters, such as 9999-12-31T23:59:59Z.
        const QByteArray written = JsonWriter::dateText(*read);
        QCOMPARE(written.size(), 20);
        const auto again = RecordCoding::parseDate(QString::fromLatin1(written));
        QVERIFY(again);
        const qint64 msecs = read->toMSecsSinceEpoch();
        // Integer division truncates toward zero, so negatives need rounding down by hand:
        // 1969-12-31T23:59:59.250Z is -750 ms, giving -((750 + 999) / 1000) = -1, where -750 /
        // 1000 would give 0.
        const qint64 second = msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);  // the fraction cut off
        QCOMPARE(again->toSecsSinceEpoch(), second);
        // Writing the reparsed date gives the same text, so that form is a fixed point.
        QCOMPARE(JsonWriter::dateText(*again), written);
        // The same through a whole file.
        TranscriptEntry entry;
        entry.date = *read;
        const auto file = RecordCoding::encode(QList<TranscriptEntry>{entry});
        QVERIFY(file);
        QString error;
        const auto back = RecordCoding::decode<TranscriptEntry>(*file, error);
        QVERIFY2(back, qPrintable(error));
        // A whole file that is decoded and encoded again must give the same bytes.
        QCOMPARE(RecordCoding::encode(*back), file);
    }

    // Texts come back exactly, lone surrogates included (as JSON escapes);
    // where only whole characters can be kept, the file is refused instead.
    void loneSurrogatesRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("high alone") << QString(QChar(0xD83D));
        QTest::newRow("low alone") << QString(QChar(0xDE00));
        QTest::newRow("low then high") << u"a"_s + QChar(0xDE00) + QChar(0xD83D) + u"b"_s;
        // A high surrogate right before a valid pair must stay alone while the pair after it is
        // kept whole.
        QTest::newRow("high before a pair") << QString(QChar(0xD83D)) + u"😀"_s;
    }
    void loneSurrogatesRoundTrip()
    {
        QFETCH(QString, text);
        TranscriptEntry entry;
        entry.date = utc("2026-03-29T01:00:00Z");
        entry.text = text;
        // Doubling places lone surrogates next to each other, and they must come back as separate
        // code units, not a pair.
        entry.rawText = text + text;
        const auto file = RecordCoding::encode(QList<TranscriptEntry>{entry});
        QVERIFY(file);
        QString error;
        const auto back = RecordCoding::decode<TranscriptEntry>(*file, error);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(back->front().text, text);
        QCOMPARE(back->front().rawText, text + text);
        QCOMPARE(RecordCoding::encode(*back), file);
    }
    void loneSurrogateInANameIsRefused()
    {
        TranscriptEntry entry;
        entry.date = utc("2026-03-29T01:00:00Z");
        QByteArray file = *RecordCoding::encode(QList<TranscriptEntry>{entry});
        // A default entry's modelName is empty, so this puts a lone surrogate escape there; names
        // must hold whole characters, so the decode fails and the error names the cause.
        file.replace("\"modelName\" : \"\"", "\"modelName\" : \"\\ud800\"");
        // Confirms the replace found its target, so the failure below is due to the escape and not
        // an unchanged file.
        QVERIFY(file.contains("ud800"));
        QString error;
        QVERIFY(!RecordCoding::decode<TranscriptEntry>(file, error));
        QVERIFY2(error.contains(u"lone surrogate"_s), qPrintable(error));
    }

    void dateTextRoundsDown_data()
    {
        QTest::addColumn<qint64>("msecs");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("epoch") << qint64(0) << QByteArray("1970-01-01T00:00:00Z");
        QTest::newRow("just before epoch") << qint64(-1) << QByteArray("1969-12-31T23:59:59Z");
        // This is one millisecond short of a whole second, and the text still shows 23:59:59 with
        // the fraction cut.
        QTest::newRow("end of a leap year") << qint64(1735689599999) << QByteArray("2024-12-31T23:59:59Z");
        QTest::newRow("year 9999") << qint64(253402300799000) << QByteArray("9999-12-31T23:59:59Z");
        // One second past the last second of year 9999, where no four-digit year fits, so dateText
        // returns empty bytes.
        QTest::newRow("year 10000") << qint64(253402300800000) << QByteArray();
    }
    void dateTextRoundsDown()
    {
        QFETCH(qint64, msecs);
        QFETCH(QByteArray, text);
        // In a local zone, too: the text is always UTC.
        const QDateTime date = QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone("Asia/Kolkata"));
        QCOMPARE(JsonWriter::dateText(date), text);
        // Every non-empty result has the fixed length of 20 characters.
        if (!text.isEmpty()) QCOMPARE(text.size(), 20);
    }
};

// QTEST_GUILESS_MAIN supplies a main that creates a QCoreApplication without a GUI and runs every
// slot.
QTEST_GUILESS_MAIN(TestRecordCoding)
#include "tst_recordcoding.moc"
