// The Dictionary page: the form's rules, how variants are read, the rows and removal.
#include <QAccessible>
#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include "model/store/SettingsStore.h"
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "model/store/Library.h"
#include "ui/kit/EmptyState.h"
#include "ui/kit/FittedLabel.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Label.h"
#include "ui/kit/Symbols.h"
#include "ui/personalize/DictionaryView.h"

using namespace Qt::StringLiterals;

namespace {

// The rows and dividers in the list card, in their order, as "row" / "divider".
// (New widgets in a shown window appear from the event loop.)
QStringList listShape(const DictionaryView& view)
{
    // Flushes pending events first so that rows created since the last check are in place before
    // the layout is read; the tests call this right after adds and removals.
    QCoreApplication::processEvents();
    QStringList shape;
    const QLayout* layout = view.listCard()->layout();
    for (int i = 0; i < layout->count(); ++i) {
        const QWidget* widget = layout->itemAt(i)->widget();
        // Hidden widgets are skipped so the shape matches what is on screen. Any widget that is
        // not a term row is reported by its own object name, which is how dividers show up as
        // "divider" in the expected lists.
        if (widget && !widget->isHidden()) shape.append(widget->objectName() == u"termRow"_s ? u"row"_s : widget->objectName());
    }
    return shape;
}

// Unlike listShape, this neither processes events nor skips hidden widgets. Index 0 is the row at
// the top of the list card, and callers index into the result to reach a row's trash button or
// labels.
QList<QWidget*> rows(const DictionaryView& view)
{
    QList<QWidget*> result;
    const QLayout* layout = view.listCard()->layout();
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* widget = layout->itemAt(i)->widget();
        if (widget && widget->objectName() == u"termRow"_s) result.append(widget);
    }
    return result;
}

// The library's stored spellings in its own order, so a test can compare the storage order with
// the order the rows show.
QStringList terms(const Library& library)
{
    QStringList result;
    for (const DictionaryTerm& term : library.dictionary()) result.append(term.term);
    return result;
}

}  // namespace

class TestDictionaryView : public QObject {
    Q_OBJECT
private slots:
    // Loads the kit's resources once, before any test builds a view that needs them.
    void initTestCase() { Kit::initResources(); }

    // In every row the spelling is blank once whitespace is trimmed, whether or not variants are
    // given, so no term may be added.
    void emptySpellingAddsNothing_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("heardAs");
        QTest::newRow("both empty") << u""_s << u""_s;
        QTest::newRow("spaces") << u"   "_s << u""_s;
        QTest::newRow("tabs and spaces") << u"\t \t"_s << u""_s;
        QTest::newRow("variants alone") << u""_s << u"snag frog"_s;
        QTest::newRow("spaces with variants") << u"  "_s << u"snag frog, snack frog"_s;
    }
    void emptySpellingAddsNothing()
    {
        QFETCH(QString, term);
        QFETCH(QString, heardAs);
        Library library(true);
        DictionaryView view({.library = &library});
        view.show();
        view.termField()->setText(term);
        view.heardAsField()->setText(heardAs);
        // The button is already disabled right after the fields are set, before any attempt to
        // add.
        QVERIFY(!view.addButton()->isEnabled());

        // Tries every route to an add: Return in either field, a click on the disabled button and
        // a direct add(). None of them may add, so add() itself must check the spelling rather
        // than rely on the button's state.
        QTest::keyClick(view.termField(), Qt::Key_Return);
        QTest::keyClick(view.heardAsField(), Qt::Key_Return);
        view.addButton()->click();
        view.add();
        // A refused add leaves both fields exactly as typed, so the user can correct them instead
        // of retyping.
        QVERIFY(library.dictionary().isEmpty());
        QCOMPARE(view.termField()->text(), term);
        QCOMPARE(view.heardAsField()->text(), heardAs);
    }

    // Each row pairs typed input with what must be stored. The spelling is trimmed; the variants
    // are split at commas, each piece is trimmed and blank pieces are dropped, while case and
    // duplicates stay. Example: " mac os , mack o s, , mac o s " splits into four pieces, the
    // third is empty after trimming, so three variants remain.
    void addStoresTrimmedTermAndVariants_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("heardAs");
        QTest::addColumn<QString>("storedTerm");
        QTest::addColumn<QStringList>("storedVariants");
        QTest::newRow("no variants") << u"macOS"_s << u""_s << u"macOS"_s << QStringList{};
        QTest::newRow("term trimmed") << u"  SnagFrog\t"_s << u"snag frog"_s << u"SnagFrog"_s << QStringList{u"snag frog"_s};
        QTest::newRow("space-only piece dropped")
            << u"macOS"_s << u" mac os , mack o s, , mac o s "_s << u"macOS"_s
            << QStringList{u"mac os"_s, u"mack o s"_s, u"mac o s"_s};
        QTest::newRow("two commas in a row") << u"Wi-Fi"_s << u"wifi,,why fi"_s << u"Wi-Fi"_s
                                             << QStringList{u"wifi"_s, u"why fi"_s};
        QTest::newRow("only commas and spaces") << u"Wi-Fi"_s << u" , ,"_s << u"Wi-Fi"_s << QStringList{};
        QTest::newRow("case and duplicates kept") << u"Supabase"_s << u"Super Base, super base, super base"_s
                                                  << u"Supabase"_s
                                                  << QStringList{u"Super Base"_s, u"super base"_s, u"super base"_s};
    }
    void addStoresTrimmedTermAndVariants()
    {
        QFETCH(QString, term);
        QFETCH(QString, heardAs);
        QFETCH(QString, storedTerm);
        QFETCH(QStringList, storedVariants);
        // A temporary folder and settings file of this test's own, so the reopen below can only
        // read what this test wrote.
        QTemporaryDir dir;
        const std::shared_ptr<SettingsStore> settings = SettingsStore::forFile(dir.filePath(u"settings.conf"_s));
        Library::Setup setup;
        setup.folder = dir.filePath(u"data"_s);
        setup.settings = settings.get();
        {
            // This library and view live in an inner scope and are destroyed before a second
            // library opens the same folder.
            Library library(setup);
            DictionaryView view({.library = &library});
            view.show();
            view.termField()->setText(term);
            view.heardAsField()->setText(heardAs);
            QVERIFY(view.addButton()->isEnabled());
            // Return in the variants field adds as well, not only Return in the spelling field.
            QTest::keyClick(view.heardAsField(), Qt::Key_Return);
            QCOMPARE(library.dictionary().size(), 1);
            QCOMPARE(library.dictionary().first().term, storedTerm);
            QCOMPARE(library.dictionary().first().heardAs, storedVariants);
            // A successful add clears both fields, unlike a refused one.
            QCOMPARE(view.termField()->text(), QString());
            QCOMPARE(view.heardAsField()->text(), QString());
            // Waits for the pending write so that the reopened library finds the term on disk;
            // without this the reopen could read the folder before the save lands.
            library.waitForSaves();
        }
        // Reopening from the same setup shows that the trimmed spelling and the split variants
        // survive the round trip through the stored file unchanged.
        Library reopened(setup);
        QCOMPARE(reopened.dictionary().size(), 1);
        QCOMPARE(reopened.dictionary().first().term, storedTerm);
        QCOMPARE(reopened.dictionary().first().heardAs, storedVariants);
    }

    void returnInTheSpellingFieldAdds()
    {
        // Return in the spelling field adds even while the variants field is left empty.
        Library library(true);
        DictionaryView view({.library = &library});
        view.show();
        view.termField()->setText(u"Orvelstrand"_s);
        QTest::keyClick(view.termField(), Qt::Key_Return);
        QCOMPARE(terms(library), QStringList{u"Orvelstrand"_s});
    }

    void newestFirstWithDividersBetweenRows()
    {
        Library library(true);
        // One term is seeded before the view is built, so the view starts with exactly one row and
        // no divider.
        library.setDictionary({DictionaryTerm{QUuid::createUuid(), u"old"_s, {}}});
        DictionaryView view({.library = &library});
        // The view is never shown here, yet the row is already there: the view builds its rows
        // from the library when it is constructed.
        QCOMPARE(listShape(view), QStringList{u"row"_s});
        // Two identical spellings are both kept, and each add puts its term at the top.
        for (const QString& term : {u"same"_s, u"same"_s, u"newest"_s}) {
            view.termField()->setText(term);
            view.add();
        }
        // Newest first: "newest", added last, comes first, and the seeded "old" comes last.
        QCOMPARE(terms(library), (QStringList{u"newest"_s, u"same"_s, u"same"_s, u"old"_s}));
        QStringList shown;
        // Reads each row's "term" label so that the shown order can be checked against the stored
        // order.
        for (QWidget* row : rows(view)) shown.append(row->findChild<Label*>(u"term"_s)->text());
        QCOMPARE(shown, terms(library));
        // Dividers sit only between rows: four rows give three dividers, with none before the
        // first row or after the last.
        QCOMPARE(listShape(view),
                 (QStringList{u"row"_s, u"divider"_s, u"row"_s, u"divider"_s, u"row"_s, u"divider"_s, u"row"_s}));
    }

    void variantsShowOnlyWhenThereAreSome()
    {
        Library library(true);
        library.setDictionary({DictionaryTerm{QUuid::createUuid(), u"macOS"_s, {u"mac os"_s, u"mack o s"_s}},
                               DictionaryTerm{QUuid::createUuid(), u"Wi-Fi"_s, {}}});
        DictionaryView view({.library = &library});
        // The first row is "macOS" with two variants, the second "Wi-Fi" with none, in the order
        // they were set.
        const QList<QWidget*> shown = rows(view);
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown[0]->findChild<SymbolView*>(u"arrow"_s));
        // The variants are shown joined by ", " in stored order.
        QCOMPARE(shown[0]->findChild<Label*>(u"variants"_s)->text(), u"mac os, mack o s"_s);
        // A term without variants has no arrow and no variants label at all, not merely hidden
        // ones.
        QVERIFY(!shown[1]->findChild<SymbolView*>(u"arrow"_s));
        QVERIFY(!shown[1]->findChild<Label*>(u"variants"_s));
    }

    // Long terms and long lists of variants wrap (anywhere, for a word longer
    // than the row) and keep the short term whole and the trash button in the row.
    void longTextsWrapInsideTheRow_data()
    {
        // The rows cover ten short variants, one 90-character word with no break, and that word
        // together with a 200-character variant.
        QTest::addColumn<QString>("term");
        QTest::addColumn<QStringList>("heardAs");
        QStringList ten;
        for (int n = 1; n <= 10; ++n) ten << u"variant number %1"_s.arg(n);
        QTest::newRow("ten variants") << u"SnagFrog"_s << ten;
        QTest::newRow("one very long word") << QString(90, u'w') << QStringList{};
        QTest::newRow("long word and long variant") << QString(90, u'w') << QStringList{QString(200, u'v')};
    }
    void longTextsWrapInsideTheRow()
    {
        QFETCH(QString, term);
        QFETCH(QStringList, heardAs);
        Library library(true);
        library.setDictionary({DictionaryTerm{QUuid::createUuid(), term, heardAs}});
        DictionaryView view({.library = &library});
        // A fixed width narrower than the long words forces wrapping. Waiting for exposure and
        // then processing events settles the geometry before it is measured.
        view.resize(560, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();
        QWidget* row = rows(view).at(0);
        // The row must not run past the right edge of the list card.
        QVERIFY(row->geometry().right() <= view.listCard()->width());
        auto* trash = row->findChild<QToolButton*>();
        // The trash button stays wholly inside the row, however long the texts are.
        QVERIFY(row->rect().contains(trash->geometry()));
        auto* spelling = row->findChild<FittedLabel*>(u"term"_s);
        // shownLines at the label's current width gives the lines as wrapped. Joined back together
        // they must equal the whole term, so wrapping never drops or elides a character.
        const QStringList shown = spelling->shownLines(spelling->width());
        QCOMPARE(shown.join(QString()), term);
        if (term.size() < 20) QCOMPARE(shown.size(), 1);  // a short term is never squeezed by its variants
        // The shown text joins variants with ", " and a break may fall at a space, so both sides
        // drop every space before they are compared.
        if (auto* variants = row->findChild<FittedLabel*>(u"variants"_s))
            QCOMPARE(variants->shownLines(variants->width()).join(QString()).remove(u' '),
                     heardAs.join(u","_s).remove(u' '));
    }

    void removingTakesOnlyThatTermAndEmptiesToThePlaceholder()
    {
        Library library(true);
        // The two terms share one spelling but differ in id and variants, so a removal must go by
        // the row's own entry, not by its spelling.
        const DictionaryTerm first{QUuid::createUuid(), u"SnagFrog"_s, {}};
        const DictionaryTerm second{QUuid::createUuid(), u"SnagFrog"_s, {u"snag frog"_s}};
        library.setDictionary({first, second});
        DictionaryView view({.library = &library});
        view.show();
        QVERIFY(view.emptyState()->isHidden());

        // The second row's trash button removes only the second term; the first, with the same
        // spelling, stays.
        rows(view).at(1)->findChild<QToolButton*>()->click();
        QCOMPARE(library.dictionary(), QList<DictionaryTerm>{first});
        // With one row left, no divider remains.
        QCOMPARE(listShape(view), QStringList{u"row"_s});

        auto* trash = rows(view).at(0)->findChild<QToolButton*>();
        // The accessible name quotes the spelling in curly quotes.
        QCOMPARE(trash->accessibleName(), u"Remove “SnagFrog”"_s);
        // A screen reader describes it in plain words, not in the tooltip's markup.
        QCOMPARE(QAccessible::queryAccessibleInterface(trash)->text(QAccessible::Description), u"Remove “SnagFrog”"_s);
        trash->click();
        QVERIFY(library.dictionary().isEmpty());
        // When the last term goes, the list card hides and the empty state takes its place with
        // its own title.
        QVERIFY(view.listCard()->isHidden());
        QVERIFY(!view.emptyState()->isHidden());
        QCOMPARE(view.emptyState()->titleLabel()->text(), u"No words yet"_s);
    }
};

QTEST_MAIN(TestDictionaryView)
#include "tst_dictionaryview.moc"
