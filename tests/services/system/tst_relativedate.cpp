// Dates said relative to now, with the largest unit that is not zero.
#include "services/system/RelativeDate.h"

#include <QTest>
#include <unicode/locid.h>

class RelativeDateTest : public QObject {
    Q_OBJECT
private slots:
    // Fixes ICU's default locale to US English so the expected phrases do not depend on the
    // machine's locale.
    void initTestCase()
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale::getUS(), status);
        QVERIFY(U_SUCCESS(status));
    }

    void describe_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        // Seconds before a fixed now, rounded down to the largest unit: 239 s gives 3 minutes, 26
        // h gives yesterday, 15 days gives 2 weeks, and a negative count lies in the future.
        QTest::newRow("just now") << qint64(0) << "now";
        QTest::newRow("seconds") << qint64(12) << "12 seconds ago";
        QTest::newRow("one minute") << qint64(60) << "1 minute ago";
        QTest::newRow("minutes, rounded down") << qint64(3 * 60 + 59) << "3 minutes ago";
        QTest::newRow("hours") << qint64(5 * 3600 + 1800) << "5 hours ago";
        QTest::newRow("the day before") << qint64(26 * 3600) << "yesterday";
        QTest::newRow("days") << qint64(3 * 86400 + 10) << "3 days ago";
        QTest::newRow("weeks") << qint64(15 * 86400) << "2 weeks ago";
        QTest::newRow("months") << qint64(65 * 86400) << "2 months ago";
        QTest::newRow("a year") << qint64(400 * 86400) << "last year";
        QTest::newRow("in the future") << qint64(-120) << "in 2 minutes";
    }
    void describe()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        // A fixed UTC instant keeps every run the same.
        const QDateTime now(QDate(2026, 5, 20), QTime(12, 0), Qt::UTC);
        QCOMPARE(RelativeDate::describe(now.addSecs(-secondsAgo), now), text);
    }
};

QTEST_GUILESS_MAIN(RelativeDateTest)
#include "tst_relativedate.moc"
