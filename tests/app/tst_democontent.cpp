// The sample content of "-demo".
#include "app/DemoData.h"

#include <QTest>

// DemoData::content(now) dates every entry from the given now, so each check can compare
// secsTo(now) exactly.
class TestDemoContent : public QObject {
    Q_OBJECT

private slots:
    void history();
    void personalLists();
};

void TestDemoContent::history()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const DemoData::Content content = DemoData::content(now);
    const QList<TranscriptEntry>& history = content.history;
    QCOMPARE(history.size(), 16);
    // The newest entry is 12 minutes old and the oldest 13 days.
    QCOMPARE(history.first().date.secsTo(now), 12 * 60);
    QCOMPARE(history.first().appName, std::optional<QString>("Slack"));
    QCOMPARE(history.last().date.secsTo(now), 13 * 86400);

    // Strictly newer first, so no two entries share a moment.
    for (int i = 1; i < history.size(); ++i) QVERIFY(history[i - 1].date > history[i].date);  // newest first
    for (const TranscriptEntry& e : history) {
        QCOMPARE(e.text, e.rawText);
        QCOMPARE(e.modelName, QStringLiteral("Parakeet v3"));
        QCOMPARE(e.source, TranscriptEntry::Source::dictation);
        QVERIFY(e.date.secsTo(now) != 9 * 86400);
    }

    QList<int> words;
    QList<double> durations;
    // From index 7 on are nine entries from Notes in the Clean mode; each duration is the word
    // count times 13/30 seconds, for example 180 words give 78 s and 420 give 182 s.
    for (const TranscriptEntry& e : history.mid(7)) {
        words.append(e.wordCount());
        durations.append(e.duration);
        QCOMPARE(e.bundleID, std::optional<QString>("com.apple.Notes"));
        QCOMPARE(e.modeName, QStringLiteral("Clean"));
    }
    QCOMPARE(words, QList<int>({180, 420, 120, 540, 300, 360, 660, 240, 480}));
    QCOMPARE(durations, QList<double>({78, 182, 52, 234, 130, 156, 286, 104, 208}));

    // The mail at index 2 reads as a greeting, a blank line, one line, a blank line, "Best," and a
    // last line: six lines in all.
    const QStringList mail = history[2].text.split(u'\n');
    QCOMPARE(mail.size(), 6);
    QVERIFY(mail[0].startsWith("Hi ") && mail[0].endsWith(","));
    QVERIFY(mail[1].isEmpty() && mail[3].isEmpty());
    QCOMPARE(mail[4], QStringLiteral("Best,"));
    // The entry at index 3 spans three lines.
    QCOMPARE(history[3].text.count(u'\n'), 2);
}

void TestDemoContent::personalLists()
{
    // Lists are compared in order, so their order is part of the content.
    const DemoData::Content content = DemoData::content(QDateTime::currentDateTimeUtc());
    QStringList terms;
    for (const DictionaryTerm& t : content.dictionary) terms.append(t.term);
    QCOMPARE(terms, QStringList({"SnagFrog", "Orvelstrand", "Supabase", "useEffect"}));
    QCOMPARE(content.dictionary[0].heardAs, QStringList{"snag frog"});
    QCOMPARE(content.dictionary[1].heardAs, QStringList{"orvel strand"});
    QStringList triggers;
    for (const Snippet& s : content.snippets) triggers.append(s.trigger);
    QCOMPARE(triggers, QStringList({"my email address", "calendar link", "standard sign off"}));
    QVERIFY(content.snippets[2].expansion.startsWith("Thanks,\n"));
    // The demo keeps its rules as they shipped, not the Linux defaults.
    QStringList rules;
    // Each rule is flattened to bundleID=modeID with "+send" when autoSubmit is set, so one
    // comparison checks order, mode and auto-submit of all eight.
    for (const AppRule& r : content.appRules) rules << r.bundleID + '=' + r.modeID + (r.autoSubmit ? "+send" : "");
    QCOMPARE(rules, QStringList({"com.anthropic.claudefordesktop=clean+send", "com.apple.mail=email",
                                 "com.tinyspeck.slackmacgap=message", "com.apple.MobileSMS=message",
                                 "com.apple.dt.Xcode=code", "com.microsoft.VSCode=code", "com.apple.Terminal=code",
                                 "com.apple.Notes=notes"}));
    QCOMPARE(content.appRules.front(), AppRule::claude());
}

QTEST_GUILESS_MAIN(TestDemoContent)
#include "tst_democontent.moc"
