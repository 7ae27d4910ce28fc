// The update feed's reading and the numeric version order.
#include "app/UpdateFeed.h"

#include <QTest>

class TestUpdateFeed : public QObject {
    Q_OBJECT
private slots:
    void compareVersions_data();
    void compareVersions();
    void isVersion_data();
    void isVersion();
    void parse_data();
    void parse();
};

void TestUpdateFeed::compareVersions_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<int>("order");

    // A missing part counts as zero, so "1.4" and "1.4.0" are equal. Checking both directions (see
    // compareVersions) also covers the longer side being on the right.
    QTest::newRow("missing parts are zero") << "1.4" << "1.4.0" << 0;
    QTest::newRow("missing parts are zero, longer left") << "2.0.0.0" << "2" << 0;
    QTest::newRow("numbers, not text") << "1.10" << "1.9" << 1;
    QTest::newRow("leading zeros") << "01.004" << "1.4" << 0;
    // Parts are compared left to right, and the first unequal part decides. Here 2 > 1 settles the
    // result, so the larger later parts of "1.99.99" never count.
    QTest::newRow("a later part only counts on a tie") << "2" << "1.99.99" << 1;
    // A trailing part only leaves the versions equal when it is zero. Here 0.1 after "1.4" makes
    // the right side newer.
    QTest::newRow("a non-zero extra part is newer") << "1.4" << "1.4.0.1" << -1;
    // Both second parts are too large for a 64-bit integer and differ only in their last digit.
    // The order must still come out by numeric size.
    QTest::newRow("beyond 64 bits") << "1.18446744073709551617" << "1.18446744073709551616" << 1;
    // A longer run of digits is the larger number, even when its first digit equals the shorter
    // one's.
    QTest::newRow("beyond 64 bits against short") << "99999999999999999999999" << "9" << 1;
}

void TestUpdateFeed::compareVersions()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(int, order);
    // compareVersions may return any negative or positive int, so qBound folds it to -1, 0 or 1
    // before comparing. The reversed call must give the opposite sign: for "1.10" against "1.9"
    // the row expects 1, so the swapped call must give -1.
    QCOMPARE(qBound(-1, UpdateFeed::compareVersions(left, right), 1), order);
    QCOMPARE(qBound(-1, UpdateFeed::compareVersions(right, left), 1), -order);
}

void TestUpdateFeed::isVersion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("one number") << "1" << true;
    QTest::newRow("three numbers") << "10.0.12" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("trailing dot") << "1." << false;
    QTest::newRow("leading dot") << ".1" << false;
    QTest::newRow("empty part") << "1..2" << false;
    QTest::newRow("prefix") << "v1.2" << false;
    QTest::newRow("suffix") << "1.4-beta" << false;
    QTest::newRow("space") << "1.4 " << false;
    QTest::newRow("sign") << "-1.4" << false;
    // Only ASCII digits are accepted. A digit test that knows Unicode would let this non-ASCII
    // digit through.
    QTest::newRow("other digits") << QString::fromUtf8("1.\u0664") << false;  // Arabic-Indic four
}

void TestUpdateFeed::isVersion()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(UpdateFeed::isVersion(text), valid);
}

void TestUpdateFeed::parse_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("page");

    const QString page = "https://example.org/tovrin/1.4.2";
    QTest::newRow("complete") << QByteArray(R"({"version":"1.4.2","notes":"Faster.\nFixes <b>paste</b>.",)"
                                            R"("downloadPage":"https://example.org/tovrin/1.4.2"})")
                              << true << "1.4.2" << "Faster.\nFixes <b>paste</b>." << page;
    // Whitespace around the object is accepted, and an unknown member with nested arrays and
    // objects is skipped. Missing notes read as an empty string.
    QTest::newRow("members in any order, unknown ones skipped")
        << QByteArray(R"( {"downloadPage":"https://example.org/tovrin/1.4.2","size":[1,{"a":null}],)"
                      R"("version":"1.4.2"} )")
        << true << "1.4.2" << "" << page;
    // A null notes value reads as empty text, unlike a non-text value such as the array in the
    // "notes not text" row.
    QTest::newRow("null notes") << QByteArray(R"({"version":"2","notes":null,"downloadPage":"https://e.org/"})")
                                << true << "2" << "" << "https://e.org/";

    // Failing rows still need values for every column. They get empty strings, which parse never
    // fetches because it returns early for invalid rows.
    auto invalid = [](const char* name, const QByteArray& json) {
        QTest::newRow(name) << json << false << QString() << QString() << QString();
    };
    invalid("empty", "");
    invalid("not an object", R"(["1.4.2"])");
    invalid("cut off", R"({"version":"1.4.2","downloadPage":"https://e.org/")");
    invalid("text after the object", R"({"version":"1.4.2","downloadPage":"https://e.org/"} x)");
    invalid("no version", R"({"downloadPage":"https://e.org/"})");
    invalid("version as a number", R"({"version":1.4,"downloadPage":"https://e.org/"})");
    invalid("version with letters", R"({"version":"1.4b","downloadPage":"https://e.org/"})");
    invalid("no download page", R"({"version":"1.4.2"})");
    invalid("http download page", R"({"version":"1.4.2","downloadPage":"http://e.org/"})");
    invalid("file download page", R"({"version":"1.4.2","downloadPage":"file:///etc/passwd"})");
    invalid("relative download page", R"({"version":"1.4.2","downloadPage":"/tovrin"})");
    invalid("download page with a password", R"({"version":"1.4.2","downloadPage":"https://u:p@e.org/"})");
    invalid("notes not text", R"({"version":"1.4.2","notes":["a"],"downloadPage":"https://e.org/"})");
    // A lone 0xFF byte cannot occur in UTF-8, so decoding the notes must fail instead of replacing
    // it.
    invalid("invalid UTF-8", "{\"version\":\"1.4.2\",\"notes\":\"\xff\",\"downloadPage\":\"https://e.org/\"}");
    // The notes alone are maxBytes long, so the wrapped body is larger than the cap. The row
    // checks that the cap is enforced even though the JSON is otherwise well formed.
    invalid("over the size cap",
            R"({"version":"1.4.2","downloadPage":"https://e.org/","notes":")" +
                QByteArray(UpdateFeed::maxBytes, 'a') + R"("})");
}

void TestUpdateFeed::parse()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, valid);
    const UpdateFeed::Parsed parsed = UpdateFeed::parse(json);
    // The two fields must agree: a success has a release and no error text, and a failure has
    // error text and no release.
    QCOMPARE(parsed.release.has_value(), valid);
    QCOMPARE(parsed.error.isEmpty(), valid);
    if (!valid) return;
    QFETCH(QString, version);
    QFETCH(QString, notes);
    QFETCH(QString, page);
    QCOMPARE(parsed.release->version, version);
    QCOMPARE(parsed.release->notes, notes);
    // The page is compared as a QUrl, so both sides go through the same URL parsing and not a
    // plain text match.
    QCOMPARE(parsed.release->downloadPage, QUrl(page));
}

// Runs the slots with a QCoreApplication only, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestUpdateFeed)
#include "tst_updatefeed.moc"
