#include "services/system/CompactDuration.h"

#include <QTest>
#include <limits>

class TestCompactDuration : public QObject {
    Q_OBJECT
private slots:
    void compact_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0s";
        QTest::newRow("0.4 rounds down") << 0.4 << "0s";
        QTest::newRow("0.5 rounds up") << 0.5 << "1s";
        QTest::newRow("42") << 42.0 << "42s";
        QTest::newRow("59.49") << 59.49 << "59s";
        QTest::newRow("59.5 becomes a minute") << 59.5 << "1m 00s";
        QTest::newRow("60") << 60.0 << "1m 00s";
        QTest::newRow("61.6") << 61.6 << "1m 02s";
        QTest::newRow("65") << 65.0 << "1m 05s";
        QTest::newRow("75") << 75.0 << "1m 15s";
        QTest::newRow("90.4") << 90.4 << "1m 30s";
        QTest::newRow("3599") << 3599.0 << "59m 59s";
        QTest::newRow("3599.49") << 3599.49 << "59m 59s";
        QTest::newRow("3599.5 becomes an hour") << 3599.5 << "1h 0m";
        QTest::newRow("3600") << 3600.0 << "1h 0m";
        QTest::newRow("3725 drops seconds") << 3725.0 << "1h 2m";
        QTest::newRow("7199.6") << 7199.6 << "2h 0m";
        QTest::newRow("a hundred hours") << 360000.0 + 59 * 60 + 59 << "100h 59m";
        QTest::newRow("-0.4 is zero") << -0.4 << "0s";
        QTest::newRow("-0.5 rounds away from zero") << -0.5 << "-1s";
        QTest::newRow("-5") << -5.0 << "-5s";
        QTest::newRow("-65 stays in seconds") << -65.0 << "-65s";
        QTest::newRow("-4000 stays in seconds") << -4000.0 << "-4000s";
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "0s";
        QTest::newRow("+infinity") << std::numeric_limits<double>::infinity() << "2562047788015215h 30m";
        QTest::newRow("1e300") << 1e300 << "2562047788015215h 30m";
        QTest::newRow("-infinity") << -std::numeric_limits<double>::infinity() << "-9223372036854775808s";
        QTest::newRow("-1e300") << -1e300 << "-9223372036854775808s";
    }
    void compact()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(compactDuration(seconds), text);
    }
};

QTEST_GUILESS_MAIN(TestCompactDuration)
#include "tst_compactduration.moc"
