// The Modes page: the mode grid's order and badges, the editor's save, cancel
// and delete flows and what they write to the library's files (offscreen).
#include "app/Preferences.h"
#include "model/store/Library.h"
#include "ui/kit/FittedLabel.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Page.h"
#include "ui/kit/Pill.h"
#include "ui/kit/Theme.h"
#include "support/FocusPixels.h"
#include "ui/kit/Switch.h"
#include "ui/personalize/AppRulesCard.h"
#include "ui/personalize/ModeCard.h"
#include "ui/personalize/ModeEditor.h"
#include "ui/personalize/ModesView.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include "model/store/SettingsStore.h"
#include <QTemporaryDir>
#include <QTest>

namespace {
// A custom mode with the given id, name and optional prompt and a fixed icon and flags. The
// equality checks below compare against modes built by this same helper.
Mode custom(const QString& id, const QString& name, const QString& prompt = {})
{
    return Mode{id, name, QStringLiteral("sparkle"), {}, prompt, true, false};
}

// An app rule whose app name repeats its bundle id; the tests only read and check the modeID.
AppRule rule(const QString& bundleID, const QString& modeID)
{
    AppRule r;
    r.bundleID = bundleID;
    r.appName = bundleID;
    r.modeID = modeID;
    return r;
}

// A library and settings of their own in a temporary folder.
struct Fixture {
    // Members are built in declaration order: the folder first, then the settings and the library
    // inside it, then the preferences, and last the view that points at both. Destruction runs in
    // reverse, so the view goes before the objects it uses.
    QTemporaryDir dir;
    std::shared_ptr<SettingsStore> librarySettings{SettingsStore::forFile(dir.filePath(QStringLiteral("library.conf")))};
    Library library{Library::Setup{false, dir.path(), librarySettings.get(), {}, false, false}};
    Preferences prefs{SettingsStore::forFile(dir.filePath(QStringLiteral("prefs.conf")))};
    // The view gets null for the other environment slots and for both extra constructor arguments;
    // unlike tabGoesThroughTheCardsFirst, no app rules card is passed.
    ModesView view{UiEnvironment{nullptr, &prefs, nullptr, &library, nullptr}, nullptr, nullptr};

    // Waits for pending saves first so that the bytes reflect every change made so far. A file
    // that cannot be opened reads as an empty array.
    QByteArray file(const char* name)
    {
        library.waitForSaves();
        QFile f(dir.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The mode ids of the cards in grid order. The tests use it to locate a card by its mode id.
    QStringList cardIDs() const
    {
        QStringList ids;
        for (ModeCard* card : view.cards()) ids << card->mode().id;
        return ids;
    }
};
}  // namespace

class TestModesView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Kit::initResources(); }

    // Tab reads the page from the top: "New mode", the cards in grid order (a custom card with
    // its Edit button, also one made after the page), then the per-app card below them.
    void tabGoesThroughTheCardsFirst()
    {
        // This test builds its own setup instead of a Fixture because the view has to be given an
        // AppRulesCard when it is constructed.
        QTemporaryDir dir;
        const std::shared_ptr<SettingsStore> librarySettings =
            SettingsStore::forFile(dir.filePath(QStringLiteral("library.conf")));
        Library library(Library::Setup{false, dir.path(), librarySettings.get(), {}, false, false});
        Preferences prefs(SettingsStore::forFile(dir.filePath(QStringLiteral("prefs.conf"))));
        auto* rules = new AppRulesCard(&library, &prefs, {}, {});
        ModesView view(UiEnvironment{nullptr, &prefs, nullptr, &library, nullptr}, nullptr, rules);
        // The custom mode is added after the view exists, so the tab order must also cover cards
        // built later.
        library.setCustomModes({custom(QStringLiteral("mine"), QStringLiteral("Mine"))});
        view.resize(900, 1400);
        view.show();
        // Tab only moves focus in an active window, so the test waits until the view is active.
        QApplication::setActiveWindow(&view);
        QVERIFY(QTest::qWaitForWindowActive(&view));

        // The expected stops are each card in grid order, followed by its Edit button when it has
        // one, and after all cards the rules card's master switch.
        QList<QWidget*> expected;
        for (ModeCard* card : view.cards()) {
            expected << card;
            if (card->editButton()) expected << card->editButton();
        }
        expected << rules->masterSwitch();
        // Starts on New mode, so the first Tab lands on the first card.
        view.newModeButton()->setFocus();
        QList<QWidget*> stops;
        // Presses Tab once per expected stop and records where focus lands after each press.
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            stops << QApplication::focusWidget();
        }
        QCOMPARE(stops, expected);
    }

    // The focused card shows a ring, the default mode's accent-bordered card too.
    void aCardShowsItsFocus_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("a card") << QStringLiteral("notes");
        // "clean" is the default in a fresh Fixture, as deletingAnUnsavedModeChangesNoList checks,
        // so this card draws the accent border and its ring must still show.
        QTest::newRow("the default mode's card") << QStringLiteral("clean");
    }
    void aCardShowsItsFocus()
    {
        QFETCH(QString, mode);
        Fixture f;
        f.view.resize(900, 900);
        f.view.show();
        QApplication::setActiveWindow(&f.view);
        QVERIFY(QTest::qWaitForWindowActive(&f.view));
        ModeCard* card = f.view.cards().at(f.cardIDs().indexOf(mode));
        // Counts the pixels that differ when focus moves from New mode to the card. At least width
        // plus height must change; for a 200 by 100 card that is 300 pixels.
        const int changed = pixelsTheFocusChanges(card, f.view.newModeButton());
        QVERIFY2(changed >= card->width() + card->height(), qPrintable(QString::number(changed)));
    }

    // Badges follow a priority. The default mode always gets a filled accent "Default". Otherwise
    // a prompt with any non-space character gives an outlined "AI", whose color depends on whether
    // AI is set up. A missing prompt, or one of only spaces and line breaks, gives "On-device".
    void badge_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("aiReady");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("filled");
        const QString prompt = QStringLiteral("Rewrite politely.");
        QTest::newRow("default wins over a prompt") << prompt << true << true << "Default" << Theme::accent() << true;
        QTest::newRow("default without prompt") << QString() << true << false << "Default" << Theme::accent() << true;
        QTest::newRow("AI, not set up") << prompt << false << false << "AI" << Theme::secondary() << false;
        QTest::newRow("AI, set up") << prompt << false << true << "AI" << Theme::parakeet() << false;
        QTest::newRow("no prompt") << QString() << false << true << "On-device" << Theme::whisper() << false;
        QTest::newRow("blank prompt") << QStringLiteral(" \n\t ") << false << true << "On-device" << Theme::whisper()
                                      << false;
    }
    void badge()
    {
        QFETCH(QString, prompt);
        QFETCH(bool, selected);
        QFETCH(bool, aiReady);
        QFETCH(QString, text);
        QFETCH(QColor, color);
        QFETCH(bool, filled);
        const Mode mode = custom(QStringLiteral("x"), QStringLiteral("X"), prompt);
        // badgeFor is checked on its own first, then a real card must show the same text and
        // report the same selection.
        QCOMPARE(ModeCard::badgeFor(mode, selected, aiReady), (ModeCard::Badge{text, color, filled}));
        ModeCard card(mode, selected, aiReady, [] {});
        QCOMPARE(card.badge()->text(), text);
        QCOMPARE(card.selected(), selected);
    }

    void gridOrderDefaultAndBuiltInBadges()
    {
        Fixture f;
        // "b" is stored before "a", so the grid must follow stored order rather than sort by id or
        // name.
        f.library.setCustomModes({custom(QStringLiteral("b"), QStringLiteral("Bee")),
                                  custom(QStringLiteral("a"), QStringLiteral("Ay"), QStringLiteral("Go"))});
        // Making "email" the default puts the Default badge on the fourth card.
        f.prefs.setDefaultModeID(QStringLiteral("email"));
        // The seven built-ins come first in a fixed order, then the custom modes as stored.
        const QStringList ids{"clean", "verbatim", "polished", "email", "message", "notes", "code", "b", "a"};
        QCOMPARE(f.cardIDs(), ids);
        QStringList badges;
        for (ModeCard* card : f.view.cards()) {
            badges << card->badge()->text();
            // Only custom modes get an Edit button; every built-in card has none.
            QCOMPARE(card->editButton() != nullptr, !card->mode().builtIn);
        }
        // "clean" and "verbatim" read On-device and the other built-ins AI. Custom "b" has no
        // prompt, so On-device; "a" has the prompt "Go", so AI.
        QCOMPARE(badges, (QStringList{"On-device", "On-device", "AI", "Default", "AI", "AI", "AI", "On-device", "AI"}));

        // Clicking a card makes it the default at once.
        QTest::mouseClick(f.view.cards().at(7), Qt::LeftButton);
        // Card 7 is custom "b", the first card after the seven built-ins.
        QCOMPARE(f.prefs.defaultModeID(), QStringLiteral("b"));
        QVERIFY(f.view.cards().at(7)->selected());
        // The old default "email" loses its Default badge and falls back to AI.
        QCOMPARE(f.view.cards().at(3)->badge()->text(), QStringLiteral("AI"));
    }

    void newModeSavedAtTheEndWithItsNameAsTyped()
    {
        Fixture f;
        f.library.setCustomModes({custom(QStringLiteral("a"), QStringLiteral("Ay"))});
        // New mode opens a window-modal editor, prefilled with the sparkle icon, filler removal on
        // and a fresh UUID as its id.
        f.view.newModeButton()->click();
        ModeEditor* editor = f.view.editor();
        QVERIFY(editor);
        QCOMPARE(editor->windowModality(), Qt::WindowModal);
        QCOMPARE(editor->mode().icon, QStringLiteral("sparkle"));
        QVERIFY(editor->mode().removeFillers);
        QVERIFY(!QUuid::fromString(editor->mode().id).isNull());
        // Save starts disabled because the name field is empty.
        QVERIFY(!editor->saveButton()->isEnabled());
        // The name is typed with spaces around it to show that it is stored untrimmed.
        QTest::keyClicks(editor->nameField(), QStringLiteral("  Work  "));
        editor->promptField()->setPlainText(QStringLiteral("Be brief."));
        editor->fillersToggle()->setChecked(false);
        editor->saveButton()->click();
        // The editor closes asynchronously, so QTRY_VERIFY polls until the view no longer holds
        // it.
        QTRY_VERIFY(!f.view.editor());

        QCOMPARE(f.library.customModes().size(), 2);
        const Mode saved = f.library.customModes().last();
        QCOMPARE(saved.name, QStringLiteral("  Work  "));
        QCOMPARE(saved.prompt, QStringLiteral("Be brief."));
        QVERIFY(!saved.removeFillers);
        // The modes file holds the name with its spaces, as a quoted string.
        QVERIFY(f.file(Library::modesFile).contains("\"  Work  \""));
        // The new mode is appended after the existing custom mode, so its card comes last.
        QCOMPARE(f.cardIDs().last(), saved.id);
    }

    // A name of any length titles the sheet in two lines at most, the second
    // ending in "…"; the whole name is the title's tooltip.
    void longNameTitlesTheSheetInTwoLines()
    {
        // A 200-character name, cut from a phrase repeated five times.
        const QString name = QStringLiteral("Quarterly board report for the investors ").repeated(5).left(200);
        ModeEditor editor(custom(QStringLiteral("long"), name));
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        FittedLabel* title = editor.title();
        const QStringList lines = title->shownLines();
        // Exactly kTitleLines lines are shown, and the last one is cut with an ellipsis.
        QCOMPARE(lines.size(), ModeEditor::kTitleLines);
        QVERIFY2(lines.last().endsWith(QChar(0x2026)), qPrintable(lines.join(u'|')));
        // The label stays shorter than three line spacings, so no third line is drawn or reserved.
        QVERIFY(title->height() < 3 * title->fontMetrics().lineSpacing());
        QVERIFY(title->toolTip().contains(QStringLiteral("Quarterly board report")));
        // The label keeps the full name as its text; only the shown lines are shortened.
        QCOMPARE(title->text(), name);
    }

    void editedModeKeepsItsPlace()
    {
        Fixture f;
        f.library.setCustomModes({custom("a", "Ay"), custom("b", "Bee"), custom("c", "Sea")});
        // Card 8 is the second custom mode, "b", after the seven built-ins.
        f.view.cards().at(8)->editButton()->click();
        ModeEditor* editor = f.view.editor();
        QVERIFY(editor);
        editor->nameField()->setText(QStringLiteral("Bee two"));
        QTest::keyClick(editor->nameField(), Qt::Key_Return);  // Return saves
        QTRY_VERIFY(!f.view.editor());
        QStringList names;
        for (const Mode& m : f.library.customModes()) names << m.name;
        // Saving replaces the mode in place instead of moving it to the end.
        QCOMPARE(names, (QStringList{"Ay", "Bee two", "Sea"}));
        QVERIFY(f.file(Library::modesFile).contains("Bee two"));
    }

    void cancelChangesNothing()
    {
        Fixture f;
        f.library.setCustomModes({custom("a", "Ay")});
        // Snapshot of the modes file before any editing, for a byte-for-byte comparison at the
        // end.
        const QByteArray before = f.file(Library::modesFile);
        f.view.cards().at(7)->editButton()->click();
        f.view.editor()->nameField()->setText(QStringLiteral("Changed"));
        // Cancel on an existing mode throws away the changed name.
        f.view.editor()->cancelButton()->click();
        QTRY_VERIFY(!f.view.editor());
        f.view.newMode();
        f.view.editor()->nameField()->setText(QStringLiteral("New"));
        // Escape on a new mode closes the editor as well, saving nothing.
        QTest::keyClick(f.view.editor(), Qt::Key_Escape);
        QTRY_VERIFY(!f.view.editor());
        // Neither the stored list nor the file changed after both flows.
        QCOMPARE(f.library.customModes(), (QList<Mode>{custom("a", "Ay")}));
        QCOMPARE(f.file(Library::modesFile), before);
    }

    void blankNamesCannotBeSaved_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        // Blank means every character is a space of some kind, including no-break, ideographic and
        // other wide or narrow spaces. One visible letter enables Save, padding and all.
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("spaces") << QStringLiteral("   ") << false;
        QTest::newRow("tabs and spaces") << QStringLiteral("\t \t") << false;
        QTest::newRow("no-break spaces") << QStringLiteral("\u00A0\u00A0") << false;
        QTest::newRow("ideographic space") << QStringLiteral("\u3000") << false;
        QTest::newRow("other wide and narrow spaces") << QStringLiteral("\u2002\u2009\u202F\u205F\u1680") << false;
        QTest::newRow("padded") << QStringLiteral(" a ") << true;
        QTest::newRow("padded with no-break spaces") << QStringLiteral("\u00A0a\u3000") << true;
    }
    void blankNamesCannotBeSaved()
    {
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        Fixture f;
        f.view.newMode();
        ModeEditor* editor = f.view.editor();
        editor->nameField()->setText(name);
        QCOMPARE(editor->saveButton()->isEnabled(), enabled);
        // Return must agree with the button: it saves exactly when Save is enabled.
        QTest::keyClick(editor->nameField(), Qt::Key_Return);
        QCOMPARE(f.library.customModes().size(), enabled ? 1 : 0);
        if (enabled) QCOMPARE(f.library.customModes().first().name, name);  // stored as typed
    }

    // Choosing a card, or a change to a mode, updates the cards in place: the
    // clicked card keeps the focus and the page does not move.
    void cardsUpdateInPlace()
    {
        Fixture f;
        f.library.setCustomModes({custom("a", "Ay"), custom("b", "Bee")});
        // A small window, so the page scrolls and the last card starts out below the visible area.
        f.view.resize(700, 400);
        f.view.show();
        f.view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.view));
        const QList<ModeCard*> before = f.view.cards();
        Page* page = f.view.findChild<Page*>();
        // Scrolls the last card into view; a positive scroll value proves that the page really
        // moved.
        page->ensureWidgetVisible(before.at(8), 0, 0);
        const int scrolled = page->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);

        QTest::mouseClick(before.at(8), Qt::LeftButton);
        // Flushes pending deletions so that any card that had been replaced would be gone. cards()
        // still equal to before shows that the same card objects were kept.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(f.prefs.defaultModeID(), QStringLiteral("b"));
        QCOMPARE(f.view.cards(), before);
        QVERIFY(before.at(8)->selected());
        QVERIFY(!before.at(0)->selected());
        // "clean", the default until now, loses its Default badge and shows On-device.
        QCOMPARE(before.at(0)->badge()->text(), QStringLiteral("On-device"));
        QVERIFY(before.at(8)->hasFocus());
        // The scroll position is the same after the update.
        QCOMPARE(page->verticalScrollBar()->value(), scrolled);

        // Renaming a mode through the library updates the existing card's label and stored mode,
        // again without rebuilding the cards or moving focus.
        f.library.setCustomModes({custom("a", "Ay two"), custom("b", "Bee")});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(f.view.cards(), before);
        QCOMPARE(before.at(7)->nameLabel()->text(), QStringLiteral("Ay two"));
        QCOMPARE(before.at(7)->mode().name, QStringLiteral("Ay two"));
        QVERIFY(before.at(8)->hasFocus());
    }

    void editorSaveIsTheProminentButton()
    {
        Fixture f;
        f.view.newMode();
        ModeEditor* editor = f.view.editor();
        editor->nameField()->setText(QStringLiteral("Work"));
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        // Grabs the Save button and samples a pixel near the top of its middle, where a filled
        // background shows. Red and green close to the accent mark the button as accent-filled.
        const QImage image = editor->saveButton()->grab().toImage();
        const QColor middle = image.pixelColor(image.width() / 2, 2);
        QVERIFY2(std::abs(middle.red() - Theme::accent().red()) < 12 && std::abs(middle.green() - Theme::accent().green()) < 12,
                 qPrintable(middle.name()));
    }

    void returnOnDeleteDoesNotDelete()
    {
        Fixture f;
        f.library.setCustomModes({custom("a", "Ay")});
        f.view.cards().at(7)->editButton()->click();
        ModeEditor* editor = f.view.editor();
        editor->nameField()->setText(QString());  // Save disabled: Return does nothing at all
        editor->deleteButton()->setFocus();
        // Return on the focused Delete button must not trigger it; Delete is never the default
        // button.
        QTest::keyClick(editor->deleteButton(), Qt::Key_Return);
        QVERIFY(!editor->deleteButton()->isDefault());
        QCOMPARE(f.library.customModes().size(), 1);
        // The editor stays open, and the mode is still stored.
        QVERIFY(f.view.editor());
    }

    void deleteFallsBackToClean()
    {
        Fixture f;
        f.library.setCustomModes({custom("a", "Ay"), custom("b", "Bee")});
        // Two rules name "b", one names "a", and one names a mode id that does not exist.
        f.library.setAppRules({rule("one", "b"), rule("two", "a"), rule("three", "b"), rule("four", "gone")});
        f.prefs.setDefaultModeID(QStringLiteral("b"));
        // Card 8 is "b", which is also the default mode.
        f.view.cards().at(8)->editButton()->click();
        f.view.editor()->deleteButton()->click();
        QTRY_VERIFY(!f.view.editor());

        QCOMPARE(f.library.customModes(), (QList<Mode>{custom("a", "Ay")}));
        // Deleting the default mode makes "clean" the default.
        QCOMPARE(f.prefs.defaultModeID(), QStringLiteral("clean"));
        QStringList modeIDs;
        for (const AppRule& r : f.library.appRules()) modeIDs << r.modeID;
        // Rules that named "b" switch to "clean". The rule for "a" and the one for the missing
        // mode are left alone.
        QCOMPARE(modeIDs, (QStringList{"clean", "a", "clean", "gone"}));
        QVERIFY(!f.file(Library::modesFile).contains("Bee"));
        const QByteArray rules = f.file(Library::appRulesFile);
        // The rules file no longer holds "b" as a quoted id but still keeps "gone".
        QVERIFY(!rules.contains("\"b\""));
        QVERIFY(rules.contains("\"gone\""));
        // The seven built-ins and "a" remain.
        QCOMPARE(f.cardIDs().size(), 8);
    }

    void deletingAnUnsavedModeChangesNoList()
    {
        Fixture f;
        f.library.setCustomModes({custom("a", "Ay")});
        f.library.setAppRules({rule("one", "a")});
        // Both files are read before the editor opens so they can be compared byte for byte
        // afterwards.
        const QByteArray modes = f.file(Library::modesFile), rules = f.file(Library::appRulesFile);
        f.view.newMode();
        f.view.editor()->nameField()->setText(QStringLiteral("Draft"));
        // Deleting a mode that was never saved only closes the editor.
        f.view.editor()->deleteButton()->click();
        QTRY_VERIFY(!f.view.editor());
        QCOMPARE(f.library.customModes().size(), 1);
        QCOMPARE(f.file(Library::modesFile), modes);
        QCOMPARE(f.file(Library::appRulesFile), rules);
        // The default stays "clean", as in any fresh Fixture.
        QCOMPARE(f.prefs.defaultModeID(), QStringLiteral("clean"));
    }
};

QTEST_MAIN(TestModesView)
#include "tst_modesview.moc"
