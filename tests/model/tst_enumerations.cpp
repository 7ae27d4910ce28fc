/*
 * Checks that each case of these enumerations survives the trip to its raw string and back through
 * fromRawValue, and that strings which match no case give an empty result.
 */
#include "model/AIProvider.h"
#include "model/HistoryRetention.h"
#include "model/HotkeyChoice.h"
#include "model/TranscriptEntry.h"

#include <QTest>

class TestEnumerations : public QObject {
    Q_OBJECT
private slots:
    void rawValuesRoundTrip()
    {
        // Each loop walks every case that allCases lists, so a case added to an enumeration is
        // covered here without changing the test.
        for (AIProvider p : allCases<AIProvider>()) QCOMPARE(fromRawValue<AIProvider>(rawValue(p)), p);
        for (HistoryRetention r : allCases<HistoryRetention>()) QCOMPARE(fromRawValue<HistoryRetention>(rawValue(r)), r);
        for (HotkeyChoice k : allCases<HotkeyChoice>()) QCOMPARE(fromRawValue<HotkeyChoice>(rawValue(k)), k);
        for (auto s : allCases<TranscriptEntry::Source>()) QCOMPARE(fromRawValue<TranscriptEntry::Source>(rawValue(s)), s);
    }
    void unknownRawValuesGiveNothing_data()
    {
        QTest::addColumn<QString>("raw");
        // The rows show that matching is exact: an empty string, different capitalization or a
        // leading space finds no case.
        QTest::newRow("empty") << QString();
        QTest::newRow("case differs") << QStringLiteral("Anthropic");
        QTest::newRow("padded") << QStringLiteral(" none");
    }
    void unknownRawValuesGiveNothing()
    {
        QFETCH(QString, raw);
        // TranscriptEntry::Source is not checked against these strings.
        QVERIFY(!fromRawValue<AIProvider>(raw));
        QVERIFY(!fromRawValue<HistoryRetention>(raw));
        QVERIFY(!fromRawValue<HotkeyChoice>(raw));
    }
};

QTEST_GUILESS_MAIN(TestEnumerations)
#include "tst_enumerations.moc"
