/*
 * Tests TextProcessor: the full cleaning pipeline through process, sentence capitalization, the
 * dictionary and snippet steps, language detection, the replace helper with its compiled-pattern
 * cache, and the time limits on single matches and whole runs. Table-driven tests share one column
 * layout through addRows and one check through checkRow, which builds Options from each row. The
 * dictionary and snippet steps are also compared with plainDictionary and plainSnippets, built
 * only from replace, escapedPattern and escapedTemplate, so both must give the same text. Cache
 * tests compare compiledPatternCount before and after, which relies on the cache being shared
 * across calls and threads.
 */
#include "services/text/Graphemes.h"
#include "services/text/TextProcessor.h"
#include "support/LogCapture.h"

#include <QElapsedTimer>
#include <QTest>
#include <QVariant>
#include <thread>
#include <vector>

using namespace TextProcessor;

namespace {

// A fresh id per call, so two terms with the same text are still distinct entries.
DictionaryTerm term(const QString& written, const QStringList& heardAs = {})
{
    return DictionaryTerm{QUuid::createUuid(), written, heardAs};
}

Snippet snippet(const QString& trigger, const QString& expansion)
{
    return Snippet{QUuid::createUuid(), trigger, expansion};
}

using Terms = QList<DictionaryTerm>;
using Snippets = QList<Snippet>;

// Strips only spaces and tabs at both ends, unlike QString::trimmed, so line breaks stay part of a
// term or trigger.
QString trimmedBlanks(QString text)
{
    while (text.startsWith(u' ') || text.startsWith(u'\t')) text.remove(0, 1);
    while (text.endsWith(u' ') || text.endsWith(u'\t')) text.chop(1);
    return text;
}

// Longest first by grapheme count; stable_sort keeps list order among equal lengths, so "my home
// address" goes before "my address" while triggers of equal length keep their given order.
template <typename T, typename Key>
void stableLongestFirst(QList<T>& items, Key key)
{
    std::stable_sort(items.begin(), items.end(),
                     [&](const T& a, const T& b) { return graphemeCount(key(a)) > graphemeCount(key(b)); });
}

// The dictionary and snippet steps written plainly, one whole-text replace per
// variant and trigger: the cleaner's own steps must always agree with these.
QString plainDictionary(QString text, const Terms& terms)
{
    // Terms apply one after another in list order, each on the text the previous one produced.
    for (const DictionaryTerm& entry : terms) {
        const QString written = trimmedBlanks(entry.term);
        if (written.isEmpty()) continue;
        QStringList variants{written};
        for (const QString& heard : entry.heardAs)
            if (!trimmedBlanks(heard).isEmpty()) variants << trimmedBlanks(heard);
        // Longer variants go first so a shorter variant cannot claim part of a longer one.
        stableLongestFirst(variants, [](const QString& v) { return v; });
        for (const QString& v : variants)
            text = replace(text, "(?i)(?<![\\w])" + escapedPattern(v) + "(?![\\w])", escapedTemplate(written));
    }
    return text;
}

QString plainSnippets(QString text, Snippets snippets)
{
    stableLongestFirst(snippets, [](const Snippet& s) { return s.trigger; });
    for (const Snippet& entry : snippets) {
        const QString trigger = trimmedBlanks(entry.trigger);
        if (trigger.isEmpty()) continue;
        QStringList words;
        for (const QString& word : trigger.split(u' ', Qt::SkipEmptyParts)) words << escapedPattern(word);
        // Trigger words may be separated by any run of whitespace, commas, full stops or hyphens,
        // and one trailing full stop or comma is swallowed, so "my, address." matches "my address"
        // and loses its full stop.
        const QString pattern = "(?i)(?<![\\w])" + words.join("[\\s,.\\-]*") + "(?![\\w])[.,]?";
        text = replace(text, pattern, escapedTemplate(entry.expansion));
    }
    return text;
}

}  // namespace

class TestTextProcessor : public QObject {
    Q_OBJECT

    // One row of the whole pipeline: fillers and spoken commands on, language
    // "en", no dictionary or snippets unless the row says otherwise.
    struct Row {
        const char* name;
        QString text;
        QString expected;
        Terms dictionary = {};
        Snippets snippets = {};
        // An invalid QVariant means no language is set, which leaves it to detection.
        QVariant language = QStringLiteral("en");
        bool removeFillers = true;
        bool spokenCommands = true;
    };

    // Used by each _data slot whose test body is checkRow.
    static void addRows(const QList<Row>& rows)
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("removeFillers");
        QTest::addColumn<bool>("spokenCommands");
        QTest::addColumn<QVariant>("language");
        QTest::addColumn<Terms>("dictionary");
        QTest::addColumn<Snippets>("snippets");
        QTest::addColumn<QString>("expected");
        for (const Row& row : rows) {
            QTest::newRow(row.name) << row.text << row.removeFillers << row.spokenCommands << row.language
                                    << row.dictionary << row.snippets << row.expected;
        }
    }

    static void checkRow()
    {
        QFETCH(QString, text);
        QFETCH(bool, removeFillers);
        QFETCH(bool, spokenCommands);
        QFETCH(QVariant, language);
        QFETCH(Terms, dictionary);
        QFETCH(Snippets, snippets);
        QFETCH(QString, expected);
        Options options;
        options.removeFillers = removeFillers;
        options.spokenCommands = spokenCommands;
        // Only a valid variant sets the language; QVariant() rows leave it unset.
        if (language.isValid()) options.language = language.toString();
        options.dictionary = dictionary;
        options.snippets = snippets;
        QCOMPARE(process(text, options), expected);
    }

private slots:
    void workedExamples_data()
    {
        const Terms macOS{term("macOS")};
        const Terms macOSHeard{term("macOS", {"mac os", "mack o s"})};
        const Snippets address{snippet("my address", "12 Main Street")};
        const Snippets brb{snippet("brb", "be right back")};
        const Snippets addresses{snippet("my address", "12 Main Street"), snippet("my home address", "1 Elm Road")};
        // Fillers such as um, uh and hmm go away together with the commas around them. A word said
        // twice in a row collapses unless it is a number. Spoken commands become line breaks,
        // bullets, quotes and parentheses. Bracketed tags and control tokens vanish. Blanks and
        // punctuation are tidied, and each sentence starts with a capital. Fillers stay in German
        // text, whether fixed or detected, and upper-case UM and ER are kept.
        addRows({
            {"hesitation, command, repeat", "um so new line the the test", "So\nThe test"},
            {"hesitation between commas", "So, uh, I was thinking", "So I was thinking"},
            {"hesitation after a comma", "I think, um, we should go", "I think we should go"},
            {"capital acronyms stay", "UM is hiring. um, ER is busy", "UM is hiring. ER is busy"},
            {"hmm", "hmm let me see", "Let me see"},
            {"uhm", "uhm okay", "Okay"},
            {"triple repeat", "the the the cat", "The cat"},
            {"numbers repeat", "it is 2 2 apples", "It is 2 2 apples"},
            {"only a tag", "[BLANK_AUDIO]", ""},
            {"sound and control token", "hello (music) world <|endoftext|>", "Hello world"},
            {"bullet point", "first item bullet point second item", "First item\n- Second item"},
            {"new paragraph", "dear team new paragraph thanks", "Dear team\n\nThanks"},
            {"quotes", "he said open quote hello close quote", "He said \"hello\""},
            {"parentheses", "call me open paren maybe close paren", "Call me (maybe)"},
            {"opening parenthesis first", "(aside) text", "(Aside) text"},
            {"spaces before punctuation", "hello , world .how are you ?fine", "Hello, world.how are you?fine"},
            {"doubled punctuation", "wait,, what;; ok", "Wait, what; ok"},
            {"empty lines", "a\n\n\n\nb", "A\n\nB"},
            {"blanks", "  x  \t y  ", "X y"},
            {"sentence ends", "end. next! really? yes", "End. Next! Really? Yes"},
            {"decimal number", "version 2.5 is out. it works", "Version 2.5 is out. It works"},
            {"abbreviation", "e.g. this", "E.g. This"},
            {"apostrophe first", "'quoted' start", "'quoted' start"},
            {"German keeps hesitations", "um hello", "Um hello", {}, {}, QStringLiteral("de")},
            {"detected German keeps hesitations", "um hallo wie geht es dir heute", "Um hallo wie geht es dir heute",
             {}, {}, QVariant()},
            {"detected English drops them", "um I think we should go to the store today",
             "I think we should go to the store today", {}, {}, QVariant()},
            {"term restores its case", "the macos update", "The macOS update", macOS},
            {"lower-case term at a start", "macos is great", "macOS is great", macOS},
            {"heard-as forms", "update mac os and mack o s", "Update macOS and macOS", macOSHeard},
            {"snippet takes the full stop", "send it to my address.", "Send it to 12 Main Street", {}, address},
            {"snippet across a comma", "send it to my, address please", "Send it to 12 Main Street please", {},
             address},
            {"lower-case expansion at a start", "brb now", "be right back now", {}, brb},
            {"expansion after a word", "ok brb.", "Ok be right back", {}, brb},
            {"longer trigger first", "so my home address, please", "So 1 Elm Road please", {}, addresses},
            {"spoken commands off", "hello new line world", "Hello new line world", {}, {}, QStringLiteral("en"),
             true, false},
            {"fillers off", "um the the cat", "Um the the cat", {}, {}, QStringLiteral("en"), false},
            {"blank term and trigger skipped", "hello there", "Hello there", {term("  \t ")}, {snippet("   ", "x")}},
            {"empty heard-as forms ignored", "on mac os", "On macOS", {term("macOS", {"", "  ", "mac os"})}},
            {"whitespace only", " \n\t ", ""},
        });
    }
    // checkRow reads the current row's data.
    void workedExamples() { checkRow(); }

    void unicode_data()
    {
        // Repeats collapse regardless of case beyond ASCII, commands match only as whole words,
        // and capitalization keeps combining marks, handles letters outside the BMP and may
        // lengthen the text, as ß becomes SS.
        addRows({
            {"Cyrillic repeat collapses", "привет привет мир", "Привет мир"},
            {"Cyrillic repeat in another case", "Мир мир", "Мир"},
            {"command inside a word", "ünew line here", "Ünew line here"},
            {"Hindi pair", "क कि", "क कि"},
            {"decomposed pair", "cafe cafe\u0301", "Cafe cafe\u0301"},
            {"term inside a word", "éMacOS rocks", "ÉMacOS rocks", {term("macOS")}},
            {"decomposed capital", "e\u0301cole. e\u0301te\u0301", "E\u0301cole. E\u0301te\u0301"},
            {"capital outside the BMP", "𐐨 word", "𐐀 word"},
            {"upper case of a digraph", "ǆungla", "Ǆungla"},
            {"upper case longer than the letter", "ßa", "SSa"},
            {"no-break space ends a sentence", "one.\u00A0two", "One.\u00A0Two"},
            {"CR LF is whitespace, not a line break", "one\r\ntwo. three", "One\r\ntwo. Three"},
        });
    }
    void unicode() { checkRow(); }

    void capitalizeSentences_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("keepCase");
        QTest::addColumn<QString>("expected");
        // keepCase lists words whose lower-case start is kept at a sentence start. Blanks around
        // entries are ignored, and entries starting with a capital have no effect. The match must
        // cover the whole word and end on a full character, and a composed entry still matches
        // decomposed text.
        QTest::newRow("keeps a lower-case start") << "iPhone. iPad" << QStringList{" iPhone\t"} << "iPhone. IPad";
        QTest::newRow("only a whole start") << "ipa" << QStringList{"iPhone"} << "Ipa";
        QTest::newRow("upper-case entries ignored") << "macOS" << QStringList{"MacOS"} << "MacOS";
        QTest::newRow("decomposed text, composed entry") << "e\u0301clair" << QStringList{"\u00E9clair"}
                                                         << "e\u0301clair";
        QTest::newRow("start must end on a character") << "cafe\u0301" << QStringList{"cafe"} << "Cafe\u0301";
        // A sentence starting with a digit is left alone, while leading hyphens, quotes and
        // parentheses are passed over until a letter.
        QTest::newRow("digit ends the chance") << "1st place" << QStringList{} << "1st place";
        QTest::newRow("hyphen and quote pass") << "-\"(x" << QStringList{} << "-\"(X";
        QTest::newRow("line feed") << "a\nb\n\nc" << QStringList{} << "A\nB\n\nC";
        QTest::newRow("nothing lower-cased") << "ABC. DEF" << QStringList{} << "ABC. DEF";
        // A question mark ends a sentence even with a space before it.
        QTest::newRow("question after space") << "why ? because" << QStringList{} << "Why ? Because";
    }
    void capitalizeSentences()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, keepCase);
        QFETCH(QString, expected);
        QCOMPARE(TextProcessor::capitalizeSentences(text, keepCase), expected);
    }

    // User text never acts as pattern or template syntax.
    void literalInsertion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Terms>("dictionary");
        QTest::addColumn<Snippets>("snippets");
        QTest::addColumn<QString>("expected");
        // The characters + . | ( $ and backslash in terms and triggers match only themselves and
        // come out unchanged in replacements.
        QTest::newRow("C++ term") << "i write c plus plus and c++" << Terms{term("C++", {"c plus plus"})}
                                  << Snippets{} << "i write C++ and C++";
        QTest::newRow("plus is not a quantifier") << "use gg" << Terms{term("g++")} << Snippets{} << "use gg";
        QTest::newRow("dollar group in a term") << "say dollar one" << Terms{term("a$1b", {"dollar one"})}
                                                << Snippets{} << "say a$1b";
        QTest::newRow("backslash in a term") << "a backslash b" << Terms{term("back\\slash", {"backslash"})}
                                             << Snippets{} << "a back\\slash b";
        QTest::newRow("dot is not any character") << "xzy and x.y" << Terms{term("X.Y")} << Snippets{}
                                                  << "xzy and X.Y";
        QTest::newRow("parenthesis in a term") << "an open thing" << Terms{term("(paren", {"open thing"})}
                                               << Snippets{} << "an (paren";
        QTest::newRow("bar is not an alternative") << "a and b" << Terms{term("a|b")} << Snippets{} << "a and b";
        // The match ignores case but the written form is inserted, so A|B becomes a|b.
        QTest::newRow("bar written as is") << "see A|B" << Terms{term("a|b")} << Snippets{} << "see a|b";
        QTest::newRow("metacharacter trigger") << "run c++ (fast)|now." << Terms{}
                                               << Snippets{snippet("c++ (fast)|now", "ok")} << "run ok";
        // "c.. " trimmed is one word whose dots match only dots, so cxx stays.
        QTest::newRow("trigger words are literal") << "run cxx" << Terms{} << Snippets{snippet("c.. ", "ok")}
                                                   << "run cxx";
        QTest::newRow("expansion inserted exactly") << "go sig" << Terms{}
                                                    << Snippets{snippet("sig", "$1 \\ $0 (x|y)+.\n\\n")}
                                                    << "go $1 \\ $0 (x|y)+.\n\\n";
        QTest::newRow("C++ snippet") << "I like C++." << Terms{} << Snippets{snippet("c++", "C and C++")}
                                     << "I like C and C++";
    }
    void literalInsertion()
    {
        QFETCH(QString, text);
        QFETCH(Terms, dictionary);
        QFETCH(Snippets, snippets);
        QFETCH(QString, expected);
        // Snippets run on the dictionary's output, so a trigger can match a term's written form.
        QCOMPARE(applySnippets(applyDictionary(text, dictionary), snippets), expected);
    }

    // Caseless matching beyond ASCII, overlapping places, and replacements
    // that make new matches: the steps find exactly what a plain scan finds.
    void stepsAgreeWithPlainScan_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Terms>("dictionary");
        QTest::addColumn<Snippets>("snippets");
        // Rows where case folding changes length or has several forms (ß, ligatures, Kelvin, long
        // s, dotted I, final sigma), where characters lie outside the BMP or are decomposed, where
        // matches overlap, and where a replacement would make a new match.
        QTest::newRow("sharp s") << "STRASSE straße Straẞe strasse" << Terms{term("Straße"), term("xx", {"strasse"})}
                                 << Snippets{snippet("strasse", "road")};
        QTest::newRow("ligature") << "ﬁne FINE ﬁ" << Terms{term("fine", {"ﬁne"})} << Snippets{snippet("fi", "x")};
        QTest::newRow("Kelvin and long s") << "Kelvin ſun kelvin sun" << Terms{term("Kelvin"), term("Sun")}
                                           << Snippets{snippet("kelvin sun", "k")};
        QTest::newRow("dotted capital I") << "İstanbul istanbul i̇stanbul" << Terms{term("Istanbul", {"i̇stanbul"})}
                                          << Snippets{snippet("istanbul", "x")};
        QTest::newRow("Greek sigma") << "ΣΟΦΟΣ σοφος σοφοσ" << Terms{term("σοφός", {"σοφος"})}
                                     << Snippets{snippet("σοφοσ", "wise")};
        QTest::newRow("outside the BMP") << "𐐀𐐨 𐐨𐐨 x𐐨𐐨" << Terms{term("𐐨𐐨")} << Snippets{snippet("𐐀𐐀", "d")};
        QTest::newRow("combining marks") << "cafe\u0301 café cafe" << Terms{term("cafe"), term("café")}
                                         << Snippets{snippet("cafe", "c")};
        QTest::newRow("overlapping places") << "a a a a b a a" << Terms{term("a a")} << Snippets{snippet("a a", "z")};
        QTest::newRow("replacement makes a match") << "os x" << Terms{term("os x x", {"os x"}), term("x", {"os"})}
                                                   << Snippets{snippet("x", "x x"), snippet("x x", "y")};
        QTest::newRow("inside words") << "amacOS macOSx _macos macos_ 1macos" << Terms{term("macOS")}
                                      << Snippets{snippet("macos", "m")};
        QTest::newRow("separators in triggers") << "my,.- -home\taddress. my .net app, my--.net"
                                                << Terms{term(".NET")}
                                                << Snippets{snippet("my home address", "A"), snippet("my .net", "N")};
        QTest::newRow("single characters") << "a A á b" << Terms{term("A", {"á"})} << Snippets{snippet("b", "B")};
        QTest::newRow("trigger of separators") << QString(30, u'.') + " .. x" << Terms{}
                                               << Snippets{snippet(".. .. .. .. .. .. .. .. x", "!")};
        QTest::newRow("triggers sharing a first word")
            << "my a1 and my b2, my c3. mya1 my my c3" << Terms{term("my b2", {"my c3"}), term("zz", {"my my b2"})}
            << Snippets{snippet("my a1", "my b2"), snippet("my b2", "my my"), snippet("my my", "my a1 my"),
                        snippet("my c3", "my c3 my c3"), snippet("my a1 my", "")};
        QTest::newRow("empty expansion") << "drop this please" << Terms{} << Snippets{snippet("this", "")};
    }
    void stepsAgreeWithPlainScan()
    {
        QFETCH(QString, text);
        QFETCH(Terms, dictionary);
        QFETCH(Snippets, snippets);
        // Each step is checked alone against its plain version on the same input.
        QCOMPARE(applyDictionary(text, dictionary), plainDictionary(text, dictionary));
        QCOMPARE(applySnippets(text, snippets), plainSnippets(text, snippets));
    }

    void escapingCoversEveryAsciiCharacter()
    {
        QString all;
        // Every ASCII code from 1 to 127, then é and one character outside the BMP.
        for (char16_t c = 1; c < 0x80; ++c) all += QChar(c);
        all += QStringLiteral("é𐐨");
        for (qsizetype i = 0; i < all.size(); ++i) {
            // A surrogate pair is taken as one character, and its low half is skipped on the next
            // pass.
            const QString one = all.mid(i, all[i].isHighSurrogate() ? 2 : 1);
            if (all[i].isLowSurrogate()) continue;
            // Each character, escaped as a pattern, matches only itself, and escaped as a template
            // is inserted unchanged.
            QCOMPARE(replace(one, escapedPattern(one), QStringLiteral("<>")), QStringLiteral("<>"));
            QCOMPARE(replace(QStringLiteral("x"), QStringLiteral("x"), escapedTemplate(one)), one);
        }
        // The same must hold for all of them together in one string.
        QCOMPARE(replace(all, escapedPattern(all), QStringLiteral("<>")), QStringLiteral("<>"));
        QCOMPARE(replace(QStringLiteral("x"), QStringLiteral("x"), escapedTemplate(all)), all);
    }

    void isEnglish_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("fixed");
        QTest::addColumn<QVariant>("fallback");
        QTest::addColumn<bool>("expected");
        const QVariant none;
        const QVariant german(QStringLiteral("de"));
        // A fixed code decides alone, and only exactly "en" counts as English; en-US and EN do
        // not. Without one, detection decides when the text is long enough, and empty or
        // digit-only text counts as English. Short text falls to the fallback: de and de_AT are
        // not English, en-GB is, and no fallback means English.
        QTest::newRow("fixed en") << "Ich glaube, wir sollten heute gehen" << QVariant(QStringLiteral("en")) << none
                                  << true;
        QTest::newRow("fixed en-US") << "hello" << QVariant(QStringLiteral("en-US")) << none << false;
        QTest::newRow("fixed EN") << "hello" << QVariant(QStringLiteral("EN")) << none << false;
        QTest::newRow("fixed de") << "hello there" << QVariant(QStringLiteral("de")) << none << false;
        QTest::newRow("fixed beats the fallback") << "Er kommt morgen." << QVariant(QStringLiteral("en")) << german
                                                  << true;
        QTest::newRow("detected English") << "I think we should go to the store today and buy some milk"
                                          << none << none << true;
        QTest::newRow("detected English, German fallback")
            << "I think we should go to the store today and buy some milk" << none << german << true;
        QTest::newRow("detected German") << "Ich glaube, wir sollten heute in den Laden gehen und Milch kaufen"
                                         << none << none << false;
        QTest::newRow("detected French") << "Je pense que nous devrions aller au magasin aujourd'hui"
                                         << none << none << false;
        QTest::newRow("nothing to classify") << "" << none << none << true;
        QTest::newRow("numbers only") << "12 34 56" << none << none << true;
        // Too short to detect: the user's language decides.
        QTest::newRow("short, no fallback") << "Er kommt morgen." << none << none << true;
        QTest::newRow("short, German fallback") << "Er kommt morgen." << none << german << false;
        QTest::newRow("short, de_AT fallback") << "Er kommt morgen." << none << QVariant(QStringLiteral("de_AT"))
                                               << false;
        QTest::newRow("short, English fallback") << "Er kommt morgen." << none << QVariant(QStringLiteral("en-GB"))
                                                 << true;
    }
    void isEnglish()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, fixed);
        QFETCH(QVariant, fallback);
        QFETCH(bool, expected);
        std::optional<QString> code;
        // An invalid variant leaves the optional empty.
        if (fixed.isValid()) code = fixed.toString();
        std::optional<QString> fallbackCode;
        if (fallback.isValid()) fallbackCode = fallback.toString();
        QCOMPARE(TextProcessor::isEnglish(text, code, fallbackCode), expected);
    }

    // A pattern that backtracks without end gives up in time, leaves the text
    // alone and is treated as not matching.
    void runawayPatternGivesUp()
    {
        // Twenty dot words joined by blanks: separator runs between words give a run of 60 dots
        // countless ways to split, so the match has to stop at its limit.
        const Snippet dots = snippet(QStringLiteral(". . . . . . . . . . . . . . . . . . . ."), QStringLiteral("X"));
        const Snippet brb = snippet(QStringLiteral("brb"), QStringLiteral("be right back"));
        const QString dotsRun = QString(60, u'.') + QStringLiteral("a");
        QElapsedTimer clock;
        clock.start();
        // The runaway snippet counts as not matching; the others still apply.
        QCOMPARE(applySnippets(QStringLiteral("brb ") + dotsRun, {dots, brb}),
                 QStringLiteral("be right back ") + dotsRun);
        // Bounded, not a speed figure: unbounded, this takes minutes.
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    }

    // A whole cleaning run is bounded: once its time is spent the remaining
    // matches are skipped and logged once, and no text is lost.
    void wholeRunIsBounded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("budgetMs");
        QTest::addColumn<QString>("expected");  // empty: the input as it was
        // Triggers of separator words against runs of dots: each costs a
        // match attempt its whole step limit.
        QString dotsRuns;
        // Fifty pieces, each 60 dots, an "a" and then "brb"; trimmed drops the final blank.
        for (int i = 0; i < 50; ++i) dotsRuns += QString(60, u'.') + QStringLiteral("a brb ");
        // The budget runs out before any step finishes, so the text comes back as it was.
        QTest::newRow("runaway triggers, 300 ms") << dotsRuns.trimmed() << 300 << QString();
        // With zero budget the outer blanks are trimmed and the first letter capitalized, but the
        // filler, snippet and command stay and the inner double space remains.
        QTest::newRow("nothing left at the start") << QStringLiteral("  so uh brb new line  ok ") << 0
                                                   << QStringLiteral("So uh brb new line  ok");
        QTest::newRow("ordinary text, default budget") << QStringLiteral("so uh brb new line ok") << -1
                                                       << QStringLiteral("So be right back\nOk");
    }
    void wholeRunIsBounded()
    {
        QFETCH(QString, text);
        QFETCH(int, budgetMs);
        QFETCH(QString, expected);
        Options options;
        options.removeFillers = true;
        options.spokenCommands = true;
        options.language = QStringLiteral("en");
        // Many distinct runaway triggers (each its own pattern), tried before "brb" (longest first).
        for (int dots = 40; dots < 200; ++dots) {
            QStringList words(dots, QStringLiteral("."));
            options.snippets.append(snippet(words.join(u' '), QStringLiteral("X")));
        }
        options.snippets.append(snippet(QStringLiteral("brb"), QStringLiteral("be right back")));
        // A negative row value keeps the default budget.
        if (budgetMs >= 0) options.budget = std::chrono::milliseconds(budgetMs);
        LogCapture log;
        QElapsedTimer clock;
        clock.start();
        const QString cleaned = process(text, options);
        const qint64 took = clock.elapsed();
        const QStringList skips = log.linesStartingWith(QStringLiteral("Tovrin: cleaning a text"));
        if (expected.isEmpty()) {
            QCOMPARE(cleaned, text);
        } else {
            QCOMPARE(cleaned, expected);
        }
        // Exactly one skip line whenever a budget is set, zero included, and none with the
        // default.
        QCOMPARE(skips.size(), budgetMs >= 0 ? 1 : 0);
        // Bounded, not a speed figure: without the budget the first row takes many seconds.
        if (budgetMs > 0) QVERIFY2(took < 10 * budgetMs + 2000, qPrintable(QString::number(took)));
    }

    void invalidPatternLeavesTextAndIsNotCached()
    {
        // A pattern that fails to compile returns the text unchanged and is not cached, so two
        // tries leave the count as it was.
        const int before = compiledPatternCount();
        QCOMPARE(replace(QStringLiteral("a(b"), QStringLiteral("(unclosed"), QStringLiteral("x")),
                 QStringLiteral("a(b"));
        QCOMPARE(replace(QStringLiteral("a(b"), QStringLiteral("(unclosed"), QStringLiteral("x")),
                 QStringLiteral("a(b"));
        QCOMPARE(compiledPatternCount(), before);

        // In aXbX both X are replaced; in XX only the last, since the first is followed by X, not
        // b. The second call reuses the pattern, so the count rises by one.
        QCOMPARE(replace(QStringLiteral("aXbX"), QStringLiteral("X(?=b)|X$"), QStringLiteral("-")),
                 QStringLiteral("a-b-"));
        QCOMPARE(replace(QStringLiteral("XX"), QStringLiteral("X(?=b)|X$"), QStringLiteral("-")), QStringLiteral("X-"));
        QCOMPARE(compiledPatternCount(), before + 1);
    }

    void replacedTextIsNotSearchedAgain()
    {
        // Replacement text is not searched again, so aaa becomes six a. $2$1 swaps groups. The
        // empty match x* inserts once at every position, both ends included. The lookbehind after
        // the emoji lands after the whole surrogate pair.
        QCOMPARE(replace(QStringLiteral("aaa"), QStringLiteral("a"), QStringLiteral("aa")), QStringLiteral("aaaaaa"));
        QCOMPARE(replace(QStringLiteral("abab"), QStringLiteral("(a)(b)"), QStringLiteral("$2$1")),
                 QStringLiteral("baba"));
        QCOMPARE(replace(QStringLiteral("abc"), QStringLiteral("x*"), QStringLiteral("-")), QStringLiteral("-a-b-c-"));
        QCOMPARE(replace(QStringLiteral("a😀b"), QStringLiteral("(?<=😀)"), QStringLiteral("|")),
                 QStringLiteral("a😀|b"));
    }

    void emptyListsCompileNothing()
    {
        const QString text = QStringLiteral("some text that was never seen");
        const int before = compiledPatternCount();
        // Empty lists, and terms or triggers made only of blanks, return the text and compile no
        // pattern; an empty written form is skipped even with heard-as forms.
        QCOMPARE(applyDictionary(text, {}), text);
        QCOMPARE(applySnippets(text, {}), text);
        QCOMPARE(applyDictionary(text, {term(" \t "), term("", {"x"})}), text);
        QCOMPARE(applySnippets(text, {snippet(" ", "y"), snippet("\t", "z")}), text);
        QCOMPARE(compiledPatternCount(), before);
    }

    void eachPatternCompiledOnce()
    {
        Options options{true, true, std::nullopt, {term("macOS", {"mac os"})}, {snippet("brb", "be right back")}, std::nullopt, std::nullopt};
        const QString text = QStringLiteral("um so mac os new line brb the the end");
        const QString first = process(text, options);
        const int count = compiledPatternCount();
        // The second run gives the same text and adds no compiled pattern.
        QCOMPARE(process(text, options), first);
        QCOMPARE(compiledPatternCount(), count);
    }

    void concurrentReplaceAgrees()
    {
        QStringList patterns;
        // Twenty distinct case-insensitive patterns, each capturing the word after its own thread
        // number.
        for (int i = 0; i < 20; ++i) patterns << QStringLiteral("(?i)\\bthread%1\\s+(\\w+)").arg(i);
        const QString text = QStringLiteral("Thread3 one thread7 two THREAD12 three thread19 four");
        auto work = [&](int seed) {
            QStringList results;
            for (int call = 0; call < 1000; ++call) {
                // Spreads threads over the patterns in different orders; for seed 3 and call 2,
                // (14 + 3) % 20 picks pattern 17.
                const int p = (call * 7 + seed) % patterns.size();
                results << replace(text, patterns[p], QStringLiteral("[$1]"));
            }
            return results;
        };

        const int before = compiledPatternCount();
        std::vector<QStringList> results(8);
        std::vector<std::thread> threads;
        // Eight threads compile and use the shared cache at once.
        for (int t = 0; t < 8; ++t) threads.emplace_back([&, t] { results[t] = work(t); });
        for (std::thread& thread : threads) thread.join();
        // After all threads each of the 20 patterns was compiled once.
        QCOMPARE(compiledPatternCount(), before + int(patterns.size()));

        // Each thread's results must equal a run on this thread alone, which compiles nothing new.
        for (int t = 0; t < 8; ++t) QCOMPARE(results[t], work(t));
        // Only Thread3 matches pattern 3; the other words stay.
        QCOMPARE(replace(text, patterns[3], QStringLiteral("[$1]")),
                 QStringLiteral("[one] thread7 two THREAD12 three thread19 four"));
        QCOMPARE(compiledPatternCount(), before + int(patterns.size()));
    }
};

QTEST_GUILESS_MAIN(TestTextProcessor)
#include "tst_textprocessor.moc"
