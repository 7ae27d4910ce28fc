// The Snippets page: the form's rules, what it stores, the list's order and removal.
#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include "model/store/SettingsStore.h"
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "model/store/Library.h"
#include "ui/kit/EmptyState.h"
#include "ui/kit/Kit.h"
#include "ui/kit/FittedLabel.h"
#include "ui/kit/Label.h"
#include "ui/personalize/SnippetsView.h"

using namespace Qt::StringLiterals;

namespace {

// The cards on show (new widgets in a shown window appear from the event loop).
QList<QWidget*> cards(const SnippetsView& view)
{
    // Flushes pending events so that cards created since the last check are in place; hidden cards
    // are left out of the result.
    QCoreApplication::processEvents();
    QList<QWidget*> result;
    for (QWidget* card : view.findChildren<QWidget*>(u"snippetCard"_s))
        if (!card->isHidden()) result.append(card);
    return result;
}

// The trigger label's text as displayed; the tests expect it wrapped in curly quotes.
QString triggerShown(QWidget* card) { return card->findChild<Label*>(u"trigger"_s)->text(); }

// The button's state is checked right after this call, so setting the two fields must be enough to
// update it.
void fill(SnippetsView& view, const QString& trigger, const QString& expansion)
{
    view.triggerField()->setText(trigger);
    view.expansionEditor()->setPlainText(expansion);
}

}  // namespace

class TestSnippetsView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Kit::initResources(); }

    void addButtonFollowsTheFields_data()
    {
        // The trigger must not be blank once spaces and tabs are counted out, and the expansion
        // only has to be non-empty, so spaces or line breaks alone count. A trigger made only of a
        // line break still enables the button.
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("expansion");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("both empty") << u""_s << u""_s << false;
        QTest::newRow("trigger only spaces") << u"   "_s << u"text"_s << false;
        QTest::newRow("trigger spaces and tabs") << u" \t "_s << u"text"_s << false;
        QTest::newRow("expansion empty") << u"brb"_s << u""_s << false;
        QTest::newRow("expansion only spaces") << u"brb"_s << u"   "_s << true;
        QTest::newRow("expansion only line breaks") << u"brb"_s << u"\n\n"_s << true;
        QTest::newRow("trigger a line break") << u"\n"_s << u"text"_s << true;
        QTest::newRow("complete") << u"brb"_s << u"be right back"_s << true;
    }
    void addButtonFollowsTheFields()
    {
        QFETCH(QString, trigger);
        QFETCH(QString, expansion);
        QFETCH(bool, enabled);
        Library library(true);
        SnippetsView view({.library = &library});
        view.show();
        fill(view, trigger, expansion);
        QCOMPARE(view.addButton()->isEnabled(), enabled);

        // When the button is enabled, the click adds and clears the fields, so the direct add()
        // finds empty fields and adds nothing. The count therefore stays at 1.
        view.addButton()->click();
        view.add();  // also when called directly
        QCOMPARE(library.snippets().size(), enabled ? 1 : 0);
        // An add that does not happen leaves the fields alone.
        if (!enabled) {
            QCOMPARE(view.triggerField()->text(), trigger);
            QCOMPARE(view.expansionEditor()->toPlainText(), expansion);
        }
    }

    void addStoresTrimmedTriggerAndExpansionAsTyped_data()
    {
        // Only spaces and tabs are trimmed from the trigger; inner spaces and line breaks stay,
        // and the expansion is stored exactly, even when it is only whitespace. Example: " \nsign
        // off\n " loses its outer spaces and keeps both line breaks.
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("expansion");
        QTest::addColumn<QString>("storedTrigger");
        QTest::newRow("plain") << u"my address"_s << u"12 Main Street"_s << u"my address"_s;
        QTest::newRow("spaces around trigger") << u"  my address \t"_s << u"12 Main Street"_s << u"my address"_s;
        QTest::newRow("inner spaces kept") << u"my  address"_s << u"x"_s << u"my  address"_s;
        QTest::newRow("line breaks in trigger kept") << u" \nsign off\n "_s << u"x"_s << u"\nsign off\n"_s;
        QTest::newRow("expansion with spaces and lines") << u"sign off"_s << u"  Thanks,\n\nJonas  \n"_s << u"sign off"_s;
        QTest::newRow("expansion only spaces") << u"gap"_s << u"   "_s << u"gap"_s;
        QTest::newRow("expansion only line breaks") << u"gap"_s << u"\n\n"_s << u"gap"_s;
    }
    void addStoresTrimmedTriggerAndExpansionAsTyped()
    {
        QFETCH(QString, trigger);
        QFETCH(QString, expansion);
        QFETCH(QString, storedTrigger);
        // A temporary folder and settings file of this test's own, so the reopen reads only this
        // test's snippet.
        QTemporaryDir dir;
        const std::shared_ptr<SettingsStore> settings = SettingsStore::forFile(dir.filePath(u"settings.conf"_s));
        Library::Setup setup;
        setup.folder = dir.filePath(u"data"_s);
        setup.settings = settings.get();
        {
            // The first library and view are destroyed at the end of this scope, before the same
            // folder is reopened.
            Library library(setup);
            SnippetsView view({.library = &library});
        view.show();
            fill(view, trigger, expansion);
            view.addButton()->click();
            QCOMPARE(library.snippets().size(), 1);
            QCOMPARE(library.snippets().first().trigger, storedTrigger);
            QCOMPARE(library.snippets().first().expansion, expansion);
            // A successful add clears both fields.
            QCOMPARE(view.triggerField()->text(), QString());
            QCOMPARE(view.expansionEditor()->toPlainText(), QString());
            // With both fields empty again, the button disables.
            QVERIFY(!view.addButton()->isEnabled());
            // Waits for the write so that the reopened library finds the snippet on disk.
            library.waitForSaves();
        }
        // What was written to the file reads back exactly.
        Library reopened(setup);
        QCOMPARE(reopened.snippets().size(), 1);
        QCOMPARE(reopened.snippets().first().trigger, storedTrigger);
        QCOMPARE(reopened.snippets().first().expansion, expansion);
    }

    void newestFirstAndDuplicatesKept()
    {
        Library library(true);
        library.setSnippets({Snippet{QUuid::createUuid(), u"old"_s, u"older text"_s}});
        SnippetsView view({.library = &library});
        view.show();
        // Each add goes to the top, and the repeated trigger is stored twice rather than merged.
        for (const QString& trigger : {u"same"_s, u"same"_s, u"newest"_s}) {
            fill(view, trigger, trigger + u" text"_s);
            view.add();
        }
        QStringList stored;
        for (const Snippet& snippet : library.snippets()) stored.append(snippet.trigger);
        QCOMPARE(stored, (QStringList{u"newest"_s, u"same"_s, u"same"_s, u"old"_s}));
        QStringList shown;
        for (QWidget* card : cards(view)) shown.append(triggerShown(card));
        // The cards show the same order as storage, each trigger in curly quotes.
        QCOMPARE(shown, (QStringList{u"“newest”"_s, u"“same”"_s, u"“same”"_s, u"“old”"_s}));
        QVERIFY(view.emptyState()->isHidden());
    }

    void removingTakesOnlyThatSnippetAndEmptiesToThePlaceholder()
    {
        Library library(true);
        // Both snippets share one trigger but differ in id and expansion, so a removal must go by
        // the card's own entry.
        const Snippet first{QUuid::createUuid(), u"same"_s, u"first"_s};
        const Snippet second{QUuid::createUuid(), u"same"_s, u"second"_s};
        library.setSnippets({first, second});
        SnippetsView view({.library = &library});
        view.show();
        QVERIFY(view.emptyState()->isHidden());

        // Two snippets with one trigger: the button removes its own.
        cards(view).at(1)->findChild<QToolButton*>()->click();
        QCOMPARE(library.snippets(), QList<Snippet>{first});
        QCOMPARE(cards(view).size(), 1);

        auto* trash = cards(view).at(0)->findChild<QToolButton*>();
        // The accessible name quotes the trigger of the card it removes.
        QCOMPARE(trash->accessibleName(), u"Remove snippet “same”"_s);
        trash->click();
        QVERIFY(library.snippets().isEmpty());
        QVERIFY(cards(view).isEmpty());
        // With no snippets left, no card remains and the empty state shows its title instead.
        QVERIFY(!view.emptyState()->isHidden());
        QCOMPARE(view.emptyState()->titleLabel()->text(), u"No snippets yet"_s);
    }

    // At most three lines, the third with its descenders whole and "…" where
    // the text goes on; a word longer than the card breaks anywhere, and the
    // trash button stays inside the card.
    void longExpansionShowsItsFirstThreeLines_data()
    {
        QTest::addColumn<QString>("expansion");
        QTest::addColumn<QStringList>("lines");  // empty: three lines, checked against the width only
        // Five lines are cut after the third, which ends in an ellipsis because the text goes on.
        QTest::newRow("five short lines") << u"one\ntwo\nthree\nfour\nfive"_s
                                          << QStringList{u"one"_s, u"two"_s, u"three…"_s};
        // Exactly three lines are all shown with no ellipsis; their letters have descenders, which
        // the height checks below depend on.
        QTest::newRow("three lines exactly") << u"gypsy\njpg\nquickly"_s
                                             << QStringList{u"gypsy"_s, u"jpg"_s, u"quickly"_s};
        // With no space to break at, the text must break anywhere and be cut on its third line.
        QTest::newRow("600 letters without a space") << QString(600, u'x') << QStringList{};
    }
    void longExpansionShowsItsFirstThreeLines()
    {
        QFETCH(QString, expansion);
        QFETCH(QStringList, lines);
        Library library(true);
        // A 120-character trigger crowds the card as well, so the width left for the expansion is
        // tested under pressure.
        library.setSnippets({Snippet{QUuid::createUuid(), QString(120, u'w'), expansion}});
        SnippetsView view({.library = &library});
        view.resize(560, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QWidget* card = cards(view).at(0);
        auto* label = card->findChild<FittedLabel*>(u"expansion"_s);
        // shownLines at the label's current width gives the lines as they are actually drawn.
        const QStringList shown = label->shownLines(label->width());
        QCOMPARE(shown.size(), 3);
        if (!lines.isEmpty()) QCOMPARE(shown, lines);
        else QVERIFY(shown.last().endsWith(u"…"_s));
        const QFontMetricsF metrics(label->font());
        // Each shown line fits within the label's width, ellipsis included.
        for (const QString& line : shown) QVERIFY(metrics.horizontalAdvance(line) <= label->width());
        // At least two line spacings plus one full font height keeps the third line's descenders
        // whole; staying under four line spacings means no fourth line is shown.
        QVERIFY(label->height() >= 2 * metrics.lineSpacing() + metrics.height());
        QVERIFY(label->height() < 4 * metrics.lineSpacing());
        auto* trash = card->findChild<QToolButton*>();
        // The trash button's geometry is mapped into the card's coordinates, since findChild also
        // finds buttons nested below the card; the card's rect must contain it.
        QVERIFY(card->rect().contains(QRect(trash->mapTo(card, QPoint()), trash->size())));
    }
};

QTEST_MAIN(TestSnippetsView)
#include "tst_snippetsview.moc"
