// The Home pane's figures, greeting and setup cards.
#include "ui/home/HomeFigures.h"
#include "ui/home/WordsChart.h"

#include <QLocale>
#include <QtTest>

using Kind = HomeFigures::SetupCard::Kind;
// Registers the list of card kinds as a Qt metatype so it can serve as a QTest data column in
// setupCards_data.
Q_DECLARE_METATYPE(QList<Kind>)

class TestHomeFigures : public QObject {
    Q_OBJECT
private slots:
    // Fixes US English so the expected values use a comma for thousands.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void tiles_data()
    {
        QTest::addColumn<int>("words");
        QTest::addColumn<double>("spoken");
        QTest::addColumn<int>("streak");
        QTest::addColumn<QStringList>("values");
        // Values are in tile order: words, words per minute, time saved, streak. With 5 seconds or
        // less of speech the rate is a dash, as the next row shows at exactly 5.0.
        QTest::newRow("too little speech") << 100 << 4.9 << 0 << QStringList{"100", "—", "1m 50s", "0"};
        QTest::newRow("exactly five seconds") << 1000 << 5.0 << 1 << QStringList{"1,000", "—", "19m 09s", "1"};
        QTest::newRow("fifty a minute") << 100 << 120.0 << 2 << QStringList{"100", "50", "0s", "2"};
        // 2 words over 600 seconds is 0.2 a minute, which shows as a dash rather than 0.
        QTest::newRow("rounds down to nothing") << 2 << 600.0 << 3 << QStringList{"2", "—", "0s", "3"};
        // 99 words take about 114.2 s to type at 52 a minute; minus 60 spoken that leaves 54.2,
        // shown as 54s.
        QTest::newRow("cut toward zero") << 99 << 60.0 << 0 << QStringList{"99", "99", "54s", "0"};
        // The saved times match a typing pace of 52 words a minute less the time spoken: 52 words
        // take 60 s to type, minus 30 spoken leaves 30s.
        QTest::newRow("saved exactly") << 52 << 30.0 << 0 << QStringList{"52", "104", "30s", "0"};
        // Speaking longer than typing would take shows 0s rather than a negative time.
        QTest::newRow("saved negative") << 10 << 60.0 << 0 << QStringList{"10", "10", "0s", "0"};
        // Only the words tile is grouped: 12345 words in 6 seconds give 123450 a minute and a
        // streak of 12345, both shown without separators.
        QTest::newRow("grouping on words only")
            << 12345 << 6.0 << 12345 << QStringList{"12,345", "123450", "3h 57m", "12345"};
    }
    void tiles()
    {
        QFETCH(int, words);
        QFETCH(double, spoken);
        QFETCH(int, streak);
        QFETCH(QStringList, values);
        UsageStats stats;
        stats.words = words;
        stats.spoken = spoken;
        stats.streak = streak;
        const QList<HomeFigures::Tile> tiles = HomeFigures::tiles(stats);
        QStringList shown;
        for (const auto& tile : tiles) shown.append(tile.value);
        QCOMPARE(shown, values);
        QCOMPARE(tiles[0].label, QStringLiteral("Words dictated"));
        QCOMPARE(tiles[3].icon, QStringLiteral("flame"));
    }

    void wordsFollowTheLocale()
    {
        // The default locale goes back before any QCOMPARE, because a failed comparison returns
        // from the test and would leave German in place for the slots after it.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        UsageStats stats;
        stats.words = 12345;
        stats.streak = 12345;
        const auto tiles = HomeFigures::tiles(stats);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(tiles[0].value, QStringLiteral("12.345"));
        QCOMPARE(tiles[3].value, QStringLiteral("12345"));
    }

    void greeting_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("greeting");
        // Rows sit on each side of the boundaries: morning through 11, afternoon from 12 through
        // 17, evening from 18.
        QTest::newRow("midnight") << 0 << "Good morning";
        QTest::newRow("11") << 11 << "Good morning";
        QTest::newRow("noon") << 12 << "Good afternoon";
        QTest::newRow("17") << 17 << "Good afternoon";
        QTest::newRow("18") << 18 << "Good evening";
        QTest::newRow("23") << 23 << "Good evening";
    }
    void greeting()
    {
        QFETCH(int, hour);
        QFETCH(QString, greeting);
        QCOMPARE(HomeFigures::greeting(hour), greeting);
    }

    void setupCards_data()
    {
        QTest::addColumn<bool>("mic");
        QTest::addColumn<bool>("keys");
        QTest::addColumn<bool>("model");
        QTest::addColumn<QList<Kind>>("cards");
        // Cards keep the order microphone, keyboard, model, and in these rows each appears only
        // while its flag is false.
        QTest::newRow("first launch") << false << false << false << QList<Kind>{Kind::microphone, Kind::keyboardAccess, Kind::model};
        QTest::newRow("microphone granted") << true << false << false << QList<Kind>{Kind::keyboardAccess, Kind::model};
        QTest::newRow("only the model") << true << true << false << QList<Kind>{Kind::model};
        QTest::newRow("microphone and model") << false << true << false << QList<Kind>{Kind::microphone, Kind::model};
        QTest::newRow("ready") << true << true << true << QList<Kind>{};
    }
    void setupCards()
    {
        QFETCH(bool, mic);
        QFETCH(bool, keys);
        QFETCH(bool, model);
        QFETCH(QList<Kind>, cards);
        QList<Kind> kinds;
        for (const auto& card : HomeFigures::setupCards(mic, keys, model)) kinds.append(card.kind);
        QCOMPARE(kinds, cards);
    }

    void setupCardTexts()
    {
        // All three flags are false, so indexes 0 to 2 are the microphone, keyboard and model
        // cards in that order.
        const auto cards = HomeFigures::setupCards(false, false, false);
        QCOMPARE(cards[0].title, QStringLiteral("Microphone access is off"));
        QCOMPARE(cards[0].message, QStringLiteral("Tovrin needs the microphone to hear you. Audio never leaves this computer."));
        QCOMPARE(cards[0].action, QStringLiteral("Allow"));
        QCOMPARE(cards[1].title, QStringLiteral("Keyboard access is off"));
        QCOMPARE(cards[1].action, QStringLiteral("Open Settings"));
        QCOMPARE(cards[2].title, QStringLiteral("No speech model yet"));
        QCOMPARE(cards[2].message, QStringLiteral("Download one model to start. Parakeet v3 is a good first pick."));
        QCOMPARE(cards[2].action, QStringLiteral("Choose a model"));
    }

    void chartScale_data()
    {
        QTest::addColumn<int>("largest");
        QTest::addColumn<QList<int>>("marks");
        // With no words the marks are still 0 and 1, which gives the axis a height.
        QTest::newRow("nothing said") << 0 << QList<int>{0, 1};
        QTest::newRow("one word") << 1 << QList<int>{0, 1};
        QTest::newRow("seven") << 7 << QList<int>{0, 2, 4, 6, 8};
        // 660 gets steps of 200 up to 800, the first mark at or above the largest value.
        QTest::newRow("demo week") << 660 << QList<int>{0, 200, 400, 600, 800};
        QTest::newRow("round") << 1000 << QList<int>{0, 500, 1000};
    }
    void chartScale()
    {
        QFETCH(int, largest);
        QFETCH(QList<int>, marks);
        QCOMPARE(WordsChart::scale(largest), marks);
        // Whatever the step, the top mark must reach the largest day.
        QVERIFY(WordsChart::scale(largest).last() >= largest);
    }
};

QTEST_MAIN(TestHomeFigures)
#include "tst_homefigures.moc"
