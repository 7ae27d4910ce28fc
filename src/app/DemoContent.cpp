/*
 * Builds the demo's sample content from a given moment: seven recent dictations from twelve
 * minutes to 75 hours back, nine longer notes spread from four to thirteen days back, four
 * dictionary terms, three snippets and a fixed list of app rules. Every history entry comes from
 * one helper, so all share the same model name and the dictation source, and each keeps its raw
 * text equal to its final text. The recent rows end at 75 hours, just over three days, and the
 * older ones start at four days, so appending the older list to the recent one keeps the history
 * newest first.
 */
#include "app/DemoData.h"

namespace {

TranscriptEntry entry(const QDateTime& date, const QString& app, const QString& bundleID, const QString& mode,
                      double duration, const QString& text)
{
    TranscriptEntry e;
    e.date = date;
    e.text = text;
    e.rawText = text;
    e.duration = duration;
    e.appName = app;
    e.bundleID = bundleID;
    e.modeName = mode;
    e.modelName = QStringLiteral("Parakeet v3");
    e.source = TranscriptEntry::Source::dictation;
    return e;
}

QList<TranscriptEntry> recent(const QDateTime& now)
{
    // The rows hold plain UTF-8 literals so the table can be a static array; they become QStrings
    // only when each entry is built.
    struct Row {
        double hoursAgo;
        const char* app;
        const char* bundleID;
        const char* mode;
        double duration;
        const char* text;
    };
    static const Row rows[] = {
        {0.2, "Slack", "com.tinyspeck.slackmacgap", "Message", 7,
         "Can you move the design review to Thursday? I still need a day to finish the onboarding flow."},
        {1.5, "Cursor", "com.todesktop.230313mzl4w4u92", "Developer", 9,
         "Refactor the upload handler so it retries three times with exponential backoff, and add a test for the "
         "timeout path."},
        {3, "Mail", "com.apple.mail", "Email", 24,
         "Hi Maren,\n\nThanks for sending the contract over. I've read it through and I'm happy with everything except "
         "the payment terms in section four. Could we make that thirty days instead of sixty?\n\nBest,\nJonas"},
        {26, "Notes", "com.apple.Notes", "Notes", 11,
         "- Ship the beta to the first ten testers\n- Write the comparison page\n- Fix the clipboard restore bug"},
        {30, "Notion", "notion.id", "Clean", 8,
         "The quarterly numbers look better than I expected, mostly because churn dropped after the pricing change."},
        {50, "Reminders", "com.apple.reminders", "Clean", 5,
         "Remind me to call the accountant before Friday about the VAT return."},
        {75, "Google Chrome", "com.google.Chrome", "Polished", 10,
         "I think the main risk is that we're underestimating how long the migration will take, so let's pad the "
         "estimate by two weeks."},
    };
    QList<TranscriptEntry> entries;
    for (const Row& row : rows) {
        // Hours become milliseconds, truncated to a whole number: 0.2 hours is 720000 ms, twelve
        // minutes before now.
        entries.append(entry(now.addMSecs(qint64(-row.hoursAgo * 3600 * 1000)), QString::fromUtf8(row.app),
                             QString::fromUtf8(row.bundleID), QString::fromUtf8(row.mode), row.duration,
                             QString::fromUtf8(row.text)));
    }
    return entries;
}

QList<TranscriptEntry> older(const QDateTime& now)
{
    // A zero size skips that day, so the ten slots give nine entries.
    static const int sizes[] = {3, 7, 2, 9, 5, 0, 6, 11, 4, 8};  // 4 to 13 days ago
    const QString sentence = QStringLiteral(
        "Longer dictation from earlier in the week covering a few different thoughts in a row. ");
    QList<TranscriptEntry> entries;
    for (int i = 0; i < 10; ++i) {
        const int n = sizes[i];
        if (n == 0) continue;
        const int daysAgo = 4 + i;
        // The size n sets both length and text: the first slot, n = 3, gives a 78-second entry of
        // the sentence repeated 12 times, dated 4 days back.
        entries.append(entry(now.addSecs(-qint64(daysAgo) * 86400), QStringLiteral("Notes"),
                             QStringLiteral("com.apple.Notes"), QStringLiteral("Clean"), 26.0 * n,
                             sentence.repeated(4 * n)));
    }
    return entries;
}

// The per-app rules of the sample content, as they shipped on the other
// platform: the demo shows the same week on every system.
QList<AppRule> demoAppRules()
{
    // AppRule::fresh is a static factory taken by address, so each list line below reads as one
    // call on three strings.
    const auto rule = &AppRule::fresh;
    return {
        AppRule::claude(),
        rule("com.apple.mail", "Mail", "email"),
        rule("com.tinyspeck.slackmacgap", "Slack", "message"),
        rule("com.apple.MobileSMS", "Messages", "message"),
        rule("com.apple.dt.Xcode", "Xcode", "code"),
        rule("com.microsoft.VSCode", "Visual Studio Code", "code"),
        rule("com.apple.Terminal", "Terminal", "code"),
        rule("com.apple.Notes", "Notes", "notes"),
    };
}

}  // namespace

DemoData::Content DemoData::content(const QDateTime& now)
{
    Content content;
    content.history = recent(now) + older(now);
    // Each term and snippet gets a new random id, so two calls never produce the same ids.
    content.dictionary = {
        DictionaryTerm{QUuid::createUuid(), QStringLiteral("SnagFrog"), {QStringLiteral("snag frog")}},
        DictionaryTerm{QUuid::createUuid(), QStringLiteral("Orvelstrand"), {QStringLiteral("orvel strand")}},
        DictionaryTerm{QUuid::createUuid(), QStringLiteral("Supabase"), {QStringLiteral("super base")}},
        DictionaryTerm{QUuid::createUuid(), QStringLiteral("useEffect"), {QStringLiteral("use effect")}},
    };
    content.snippets = {
        Snippet{QUuid::createUuid(), QStringLiteral("my email address"), QStringLiteral("jonas@example.com")},
        Snippet{QUuid::createUuid(), QStringLiteral("calendar link"), QStringLiteral("https://example.com/jonas/30min")},
        Snippet{QUuid::createUuid(), QStringLiteral("standard sign off"), QStringLiteral("Thanks,\nJonas")},
    };
    content.appRules = demoAppRules();
    return content;
}
