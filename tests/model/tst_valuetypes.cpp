/*
 * Pins the model value types with Qt Test: how a transcript entry counts words across Unicode
 * separators, exact-match lookup in the speech model catalog, the contents and order of the
 * built-in modes, the default app rules and the catalog, equality over every field, and the titles
 * shown for the enum choices. Data-driven slots come in pairs: a _data slot adds named rows and
 * the matching slot fetches them by column name. The helper checkEveryFieldCounts changes one
 * field at a time on a copy, so a field left out of operator== fails under its own name. Catalog
 * and list checks compare index by index, so they fix both content and order.
 */
#include "model/AIProvider.h"
#include "model/AppRule.h"
#include "model/DictionaryTerm.h"
#include "model/HistoryRetention.h"
#include "model/HotkeyChoice.h"
#include "model/Mode.h"
#include "model/Snippet.h"
#include "model/SpeechModel.h"
#include "model/TranscriptEntry.h"

#include <QSet>
#include <QTest>
#include <functional>

namespace {

// Each mutation changes exactly one field; the value must then differ from the original.
template <typename T>
void checkEveryFieldCounts(const T& original, const QList<std::pair<const char*, std::function<void(T&)>>>& mutations)
{
    // Equality with a plain copy must hold first, or every later "differs" result would prove
    // nothing.
    QVERIFY(original == T(original));
    for (const auto& [field, mutate] : mutations) {
        T changed = original;
        mutate(changed);
        // The field label is the failure message, so a missed field is reported by name.
        QVERIFY2(!(changed == original), field);
        // Each mutation must leave id alone, so any inequality comes from the named field and not
        // from the identifier.
        QCOMPARE(changed.id, original.id);
    }
}

}  // namespace

// QTest runs the private slots in declaration order; each _data slot feeds the slot of the same
// name without the suffix.
class TestValueTypes : public QObject {
    Q_OBJECT
private slots:
    // The rows show that words are runs of non-whitespace, split by Unicode whitespace and not
    // just ASCII blanks; punctuation stays part of the word it touches.
    void wordCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("words");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("only blanks and line feeds") << "  \t\n \n\t" << 0;
        QTest::newRow("double space and line feed") << "one  two\nthree" << 3;
        QTest::newRow("space around one word") << " word " << 1;
        QTest::newRow("punctuation belongs to words") << "Hello, world!" << 2;
        // A hyphen between spaces has no letters but is still a run of non-blank characters, so "a
        // - b" gives 3.
        QTest::newRow("lone hyphen is a word") << "a - b" << 3;
        QTest::newRow("CR LF") << "one\r\ntwo\r\n" << 2;
        // U+00A0 must split words, so splitting only on ASCII space would count 1 here instead of
        // 2.
        QTest::newRow("no-break space") << "one\u00A0two" << 2;
        QTest::newRow("narrow no-break space") << "10\u202FkB" << 2;
        QTest::newRow("ideographic space") << "東京\u3000大阪" << 2;
        QTest::newRow("line and paragraph separators") << "a\u2028b\u2029c" << 3;
        QTest::newRow("next line, vertical tab, form feed") << "a\u0085b\vc\fd" << 4;
        QTest::newRow("em space") << "a\u2003b" << 2;
        // U+200B is not whitespace, so "a", the zero-width space and "b" form a single word.
        QTest::newRow("zero-width space is not whitespace") << "a\u200Bb" << 1;
        // Each of these letters is a surrogate pair, so counting in UTF-16 units would go wrong;
        // the expected 2 shows counting follows the space.
        QTest::newRow("letters outside the BMP") << "𐐀𐐨 𐐀" << 2;
    }
    void wordCount()
    {
        QFETCH(QString, text);
        QFETCH(int, words);
        // Only text is set; wordCount depends on nothing else in the entry.
        TranscriptEntry entry;
        entry.text = text;
        QCOMPARE(entry.wordCount(), words);
    }

    void findModel_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("row");  // -1: nothing
        QTest::newRow("first") << "parakeet-v3" << 0;
        QTest::newRow("last") << "whisper-large-v3-turbo" << 6;
        // Lookup is exact: it is case-sensitive, does not trim, and matches only id and not
        // variant, as the next rows show.
        QTest::newRow("case differs") << "Parakeet-v3" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("padded") << " parakeet-v3" << -1;
        QTest::newRow("variant is not an id") << "v3" << -1;
    }
    void findModel()
    {
        QFETCH(QString, id);
        QFETCH(int, row);
        const std::optional<SpeechModel> found = SpeechModel::find(id);
        // A negative row expects an empty optional; otherwise the found model must equal the
        // catalog element at that index.
        if (row < 0) QVERIFY(!found);
        else QCOMPARE(found, SpeechModel::catalog().at(row));
    }

    void catalog()
    {
        using E = SpeechModel::Engine;
        // Row mirrors every SpeechModel field, so a field added to SpeechModel needs a column here
        // too.
        struct Row {
            QString id, name;
            E engine;
            QString variant, size, speed, accuracy, blurb;
            bool multilingual, recommended;
        };
        const QList<Row> rows{
            {"parakeet-v3", "Parakeet v3", E::parakeet, "v3", "~480 MB", "Very fast", "Best",
             "25 European languages, near-instant", true, true},
            {"parakeet-v2", "Parakeet v2", E::parakeet, "v2", "~480 MB", "Very fast", "Best",
             "Highest recall, English only", false, false},
            {"whisper-tiny", "Whisper Tiny", E::whisper, "openai_whisper-tiny", "~77 MB", "Fastest", "Good",
             "Quick notes on older computers", true, false},
            {"whisper-base-en", "Whisper Base", E::whisper, "openai_whisper-base.en", "~147 MB", "Fast", "Better",
             "Everyday English", false, false},
            {"whisper-small", "Whisper Small", E::whisper, "openai_whisper-small_216MB", "~216 MB", "Fast", "Great",
             "99 languages in a small download", true, false},
            {"whisper-distil-large-v3", "Distil Large v3", E::whisper, "distil-whisper_distil-large-v3_594MB",
             "~595 MB", "Fast", "Excellent", "Large-model accuracy, English only", false, false},
            {"whisper-large-v3-turbo", "Large v3 Turbo", E::whisper, "openai_whisper-large-v3-v20240930_turbo_632MB",
             "~646 MB", "Fast", "Excellent", "Best Whisper quality, 99 languages", true, false},
        };
        const QList<SpeechModel>& catalog = SpeechModel::catalog();
        // The size check runs first so a shorter catalog fails here and is never indexed out of
        // range, and extra entries fail as well.
        QCOMPARE(catalog.size(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const Row& r = rows[i];
            const SpeechModel& m = catalog[i];
            QCOMPARE(m.id, r.id);
            QCOMPARE(m.name, r.name);
            QCOMPARE(m.engine, r.engine);
            QCOMPARE(m.variant, r.variant);
            QCOMPARE(m.size, r.size);
            QCOMPARE(m.speed, r.speed);
            QCOMPARE(m.accuracy, r.accuracy);
            QCOMPARE(m.blurb, r.blurb);
            QCOMPARE(m.multilingual, r.multilingual);
            QCOMPARE(m.recommended, r.recommended);
        }
        // The fallback must be the first catalog entry, which is the one marked recommended.
        QCOMPARE(SpeechModel::fallback(), catalog.front());
    }

    void builtInModes()
    {
        // Prompts are pinned by length rather than by text, so any change to a built-in prompt
        // also changes the expected number below.
        struct Row {
            QString id, name, icon, summary;
            qsizetype promptLength;
            bool removeFillers;
        };
        const QList<Row> rows{
            {"clean", "Clean", "sparkles", "Drops ums and repeats, fixes spacing and capitals. Fully on-device.", 0, true},
            {"verbatim", "Verbatim", "quote.opening", "Exactly what you said, nothing removed.", 0, false},
            {"polished", "Polished", "wand.and.stars", "Fixes grammar and punctuation, keeps your wording.", 223, true},
            {"email", "Email", "envelope", "Turns rambling into a clear, well-structured email.", 183, true},
            {"message", "Message", "bubble.left", "Short and casual, for chat apps.", 152, true},
            {"notes", "Notes", "list.bullet", "Structured bullet points from a stream of thought.", 146, true},
            {"code", "Developer", "chevron.left.forwardslash.chevron.right",
             "For prompts, commit messages and comments. Keeps identifiers intact.", 317, true},
        };
        const QList<Mode>& modes = Mode::builtIns();
        QCOMPARE(modes.size(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const Row& r = rows[i];
            const Mode& m = modes[i];
            QCOMPARE(m.id, r.id);
            QCOMPARE(m.name, r.name);
            QCOMPARE(m.icon, r.icon);
            QCOMPARE(m.summary, r.summary);
            QCOMPARE(m.prompt.size(), r.promptLength);
            QCOMPARE(m.removeFillers, r.removeFillers);
            // Every mode from builtIns() must carry the builtIn flag.
            QVERIFY(m.builtIn);
            // Each prompt character must be printable ASCII from 0x20 to 0x7E, which rules out
            // line breaks, tabs, curly quotes and any non-ASCII letter; the mode id names the
            // failing mode.
            for (QChar c : m.prompt) QVERIFY2(c.unicode() >= 0x20 && c.unicode() < 0x7F, qPrintable(m.id));
        }
        // Spot checks by index: 5 is notes, 6 is the developer mode, 2 is polished; lengths alone
        // would let wording change unnoticed.
        QVERIFY(modes[5].prompt.contains(QStringLiteral("using \"- \", grouped")));
        QVERIFY(modes[6].prompt.contains(QStringLiteral("(for example \"use effect\" becomes useEffect)")));
        QVERIFY(modes[2].prompt.contains(QStringLiteral("speaker's wording")));
        // The mode fallback is the first built-in, "clean", whose prompt is empty.
        QCOMPARE(Mode::fallback(), modes.front());
    }

    void defaultRules()
    {
        // The standalone default rule is returned by reference; it must have a real, non-null id.
        const AppRule& claude = AppRule::claude();
        QCOMPARE(claude.bundleID, QStringLiteral("com.anthropic.claudefordesktop"));
        QCOMPARE(claude.appName, QStringLiteral("Claude"));
        QCOMPARE(claude.modeID, QStringLiteral("clean"));
        QVERIFY(claude.autoSubmit);
        QVERIFY(!claude.id.isNull());
        // A second call gives the same id, so the rule is built once and kept rather than given a
        // fresh UUID each call.
        QCOMPARE(AppRule::claude().id, claude.id);  // made once

        const QList<AppRule>& rules = AppRule::defaults();
        // Expected rules in their required order, as bundle ID, app name, mode ID and autoSubmit;
        // only the first submits automatically.
        const QList<std::tuple<QString, QString, QString, bool>> expected{
            {"com.anthropic.claudefordesktop", "Claude", "clean", true},
            {"thunderbird", "Thunderbird", "email", false},
            {"slack", "Slack", "message", false},
            {"com.apple.MobileSMS", "Messages", "message", false},
            {"org.gnome.Builder", "Builder", "code", false},
            {"code", "Visual Studio Code", "code", false},
            {"org.gnome.Terminal", "Terminal", "code", false},
            {"org.gnome.Notes", "Notes", "notes", false},
        };
        QCOMPARE(rules.size(), expected.size());
        // Collecting the ids in a set and comparing its size with the rule count proves that no
        // two defaults share an id.
        QSet<QUuid> ids;
        for (qsizetype i = 0; i < rules.size(); ++i) {
            const auto& [bundleID, appName, modeID, autoSubmit] = expected[i];
            QCOMPARE(rules[i].bundleID, bundleID);
            QCOMPARE(rules[i].appName, appName);
            QCOMPARE(rules[i].modeID, modeID);
            QCOMPARE(rules[i].autoSubmit, autoSubmit);
            QVERIFY(!rules[i].id.isNull());
            ids.insert(rules[i].id);
        }
        QCOMPARE(ids.size(), rules.size());
        // The first default is the standalone rule itself, id included.
        QCOMPARE(rules.front(), claude);
        // A second call to defaults() keeps each id, so the list too is built only once.
        QCOMPARE(AppRule::defaults().at(3).id, rules.at(3).id);  // made once
    }

    void equalityTakesEveryField()
    {
        TranscriptEntry entry;
        // A fixed UTC instant gives the mutations below a known starting point.
        entry.date = QDateTime(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC);
        entry.text = "Hello there";
        entry.rawText = "hello there";
        entry.duration = 2.5;
        entry.appName = "Editor";
        entry.bundleID = "org.example.Editor";
        entry.modeName = "Clean";
        entry.modelName = "Parakeet v3";
        // Each mutation is as small as it can be: one millisecond, a change of case, a trailing
        // space, a duration a ten-millionth away, so equality must be exact and case-sensitive,
        // with no tolerance or trimming.
        checkEveryFieldCounts<TranscriptEntry>(
            entry, {{"date", [](auto& e) { e.date = e.date.addMSecs(1); }},
                    {"text", [](auto& e) { e.text = "Hello There"; }},
                    {"rawText", [](auto& e) { e.rawText += ' '; }},
                    {"duration", [](auto& e) { e.duration = 2.5000001; }},
                    {"appName absent", [](auto& e) { e.appName.reset(); }},
                    {"appName empty", [](auto& e) { e.appName = QString(); }},
                    {"bundleID", [](auto& e) { e.bundleID.reset(); }},
                    {"modeName", [](auto& e) { e.modeName = "Email"; }},
                    {"modelName", [](auto& e) { e.modelName = "Whisper Tiny"; }},
                    {"source", [](auto& e) { e.source = TranscriptEntry::Source::file; }}});

        // The same instant in another zone, and -0.0 seconds, are equal.
        TranscriptEntry same = entry;
        // The same instant written with a +1 hour offset must still compare equal, so dates are
        // compared as instants and not by their zone.
        same.date = entry.date.toOffsetFromUtc(3600);
        QCOMPARE(same, entry);
        entry.duration = 0.0;
        same = entry;
        // Under IEEE comparison -0.0 == 0.0 holds, so durations must be compared by value and not
        // by their bit pattern.
        same.duration = -0.0;
        QCOMPARE(same, entry);

        // Renaming "Clean" to "clean" must count, so mode names are compared case-sensitively; a
        // prompt of one blank differs from the empty prompt of this mode.
        checkEveryFieldCounts<Mode>(Mode::fallback(),
                                    {{"name", [](auto& m) { m.name = "clean"; }},
                                     {"icon", [](auto& m) { m.icon = "star"; }},
                                     {"summary", [](auto& m) { m.summary.clear(); }},
                                     {"prompt", [](auto& m) { m.prompt = " "; }},
                                     {"removeFillers", [](auto& m) { m.removeFillers = false; }},
                                     {"builtIn", [](auto& m) { m.builtIn = false; }}});
        checkEveryFieldCounts<Snippet>(Snippet{QUuid::createUuid(), "brb", "be right back"},
                                       {{"trigger", [](auto& s) { s.trigger = "BRB"; }},
                                        {"expansion", [](auto& s) { s.expansion += '.'; }}});
        // Swapping the two spellings must make the terms unequal, so heardAs is compared as an
        // ordered list and not as a set.
        checkEveryFieldCounts<DictionaryTerm>(DictionaryTerm{QUuid::createUuid(), "macOS", {"mac os", "mack o s"}},
                                              {{"term", [](auto& t) { t.term = "MacOS"; }},
                                               {"heardAs order", [](auto& t) { t.heardAs.swapItemsAt(0, 1); }},
                                               {"heardAs", [](auto& t) { t.heardAs.removeLast(); }}});
        // A trailing space in appName makes the rules unequal, so names are not trimmed before
        // comparing.
        checkEveryFieldCounts<AppRule>(AppRule::claude(),
                                       {{"bundleID", [](auto& r) { r.bundleID = "claude"; }},
                                        {"appName", [](auto& r) { r.appName = "Claude "; }},
                                        {"modeID", [](auto& r) { r.modeID = "code"; }},
                                        {"autoSubmit", [](auto& r) { r.autoSubmit = false; }}});
        checkEveryFieldCounts<SpeechModel>(SpeechModel::fallback(),
                                           {{"name", [](auto& m) { m.name = "Parakeet V3"; }},
                                            {"engine", [](auto& m) { m.engine = SpeechModel::Engine::whisper; }},
                                            {"variant", [](auto& m) { m.variant = "v2"; }},
                                            {"size", [](auto& m) { m.size = "~481 MB"; }},
                                            {"speed", [](auto& m) { m.speed = "Fast"; }},
                                            {"accuracy", [](auto& m) { m.accuracy = "Good"; }},
                                            {"blurb", [](auto& m) { m.blurb.chop(1); }},
                                            {"multilingual", [](auto& m) { m.multilingual = false; }},
                                            {"recommended", [](auto& m) { m.recommended = false; }}});

        // Same id, different content: unequal, as two versions of one entry must be.
        DictionaryTerm a{QUuid::createUuid(), "a", {}};
        // Copying keeps the id, so this checks that equality also looks at content and that
        // operator!= agrees.
        DictionaryTerm b = a;
        b.term = "b";
        QVERIFY(a != b);
    }

    void displayTexts()
    {
        // Titles are listed in the order allCases yields the enum values.
        const QStringList hotkeyTitles{"Right Alt", "Right Super", "Right Ctrl", "Fn"};
        const QStringList retentionTitles{"Keep forever", "30 days", "7 days", "Don't save"};
        const QStringList providerTitles{"Off", "Ollama (on this computer)", "Anthropic (your key)",
                                         "OpenAI-compatible (your key)"};
        QStringList titles, labels;
        for (HotkeyChoice key : allCases<HotkeyChoice>()) {
            titles << title(key);
            labels << keyLabel(key);
        }
        QCOMPARE(titles, hotkeyTitles);
        // For every hotkey the key label must be the same text as its title.
        QCOMPARE(labels, hotkeyTitles);
        titles.clear();
        for (HistoryRetention r : allCases<HistoryRetention>()) titles << title(r);
        QCOMPARE(titles, retentionTitles);
        titles.clear();
        for (AIProvider p : allCases<AIProvider>()) titles << title(p);
        QCOMPARE(titles, providerTitles);
    }
};

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestValueTypes)
#include "tst_valuetypes.moc"
