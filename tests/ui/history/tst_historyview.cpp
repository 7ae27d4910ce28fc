// The History pane: its states, search, rows, delete, clear and export.
#include "support/LogCapture.h"
#include "support/PaneRig.h"
#include "support/SmallTmpfs.h"
#include "model/store/Library.h"
#include "ui/history/EntryTextEditor.h"
#include "ui/history/HistoryDelegate.h"
#include "ui/history/HistoryIndex.h"
#include "ui/history/HistorySearch.h"
#include "ui/history/HistoryModel.h"
#include "ui/history/HistoryView.h"
#include "ui/kit/EmptyState.h"
#include "ui/kit/Label.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include "model/store/SettingsStore.h"
#include <QStandardPaths>
#include <QThreadPool>
#include <QToolButton>
#include <QtTest>
#include <unistd.h>

namespace {

// No zone is given, so this is local time. The rig's clock returns it, which keeps texts such as
// "10 minutes ago" stable.
const QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(9, 30));

// rawText gets a "raw: " prefix so that copying the original transcript can be told apart from
// copying the text. The date is stored in UTC.
TranscriptEntry entry(const QString& text, const QDateTime& date, std::optional<QString> app = std::nullopt)
{
    TranscriptEntry e;
    e.text = text;
    e.rawText = QStringLiteral("raw: ") + text;
    e.date = date.toUTC();
    e.appName = app;
    e.modeName = QStringLiteral("Clean");
    e.modelName = QStringLiteral("Parakeet v3");
    return e;
}

// Two entries fall on the same day (10 minutes and an hour before now) and one on the day before,
// giving two day groups. Only the second has an app name, which a search for "mail" matches.
QList<TranscriptEntry> threeEntries()
{
    return {entry("Check the mail server", now.addSecs(-600)), entry("Lunch at noon", now.addSecs(-3600), "Mail"),
            entry("Yesterday's note", now.addDays(-1))};
}

// Members are built in declaration order, so rig exists before the constructor body sets the
// history and creates the view. They are destroyed in reverse order, so the view goes before the
// rig it was built from.
struct Pane {
    explicit Pane(const QList<TranscriptEntry>& history)
    {
        rig.library->setHistory(history);
        view = std::make_unique<HistoryView>(rig.env());
        view->resize(800, 700);
        view->show();
    }
    // Rows for which entry() gives null, such as day headings, are skipped, so only entry texts
    // are listed, in row order.
    QStringList shownTexts() const
    {
        QStringList texts;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            if (const TranscriptEntry* e = view->model()->entry(row)) texts.append(e->text);
        return texts;
    }
    PaneRig rig{PaneRig::Options{.micGranted = true, .keyboardAccess = true, .demoHistory = false, .now = now}};
    std::unique_ptr<HistoryView> view;
};

// The same listing as Pane::shownTexts, for a view that is not held in a Pane.
QStringList shownTexts(const HistoryView& view)
{
    QStringList texts;
    for (int row = 0; row < view.model()->rowCount(); ++row)
        if (const TranscriptEntry* e = view.model()->entry(row)) texts.append(e->text);
    return texts;
}

// Button texts may carry '&' mnemonic markers, which are removed before comparing. Returns null
// when no button has that text.
QPushButton* buttonNamed(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons())
        if (button->text().remove(QLatin1Char('&')) == text) return qobject_cast<QPushButton*>(button);
    return nullptr;
}

// A folder nobody may write in, even root (which ignores file modes).
class LockedFolder {
public:
    // The constructor tries one way of locking: the immutable attribute for root, or read and
    // execute only for anyone else. locked() reports whether that worked.
    explicit LockedFolder(const QString& path)
        : m_path(path)
    {
        if (geteuid() == 0)
            m_locked = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
        else
            m_locked = QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
    }
    // Undoes the lock that fits the same user, and gives the owner write access back, so the
    // temporary folder can be removed afterwards.
    ~LockedFolder()
    {
        if (geteuid() == 0)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
        else
            QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool locked() const { return m_locked; }

private:
    QString m_path;
    bool m_locked = false;
};

// Holds back the folds an index queues until released, so that a search meanwhile
// meets entries without keys. (Filling the shared pool with blocked tasks instead
// can wait for ever on a loaded machine, where a pool thread may be slow to take
// its task.)
class HeldFolds {
public:
    // The runner decides how the index starts each fold job. The state is shared with the lambda,
    // so the index can still call it after this object is gone.
    explicit HeldFolds(HistoryIndex& index)
        : m_state(std::make_shared<State>())
    {
        index.setRunner([state = m_state](std::function<void()> job) {
            if (state->holding) state->jobs.append(std::move(job));
            else QThreadPool::globalInstance()->start(std::move(job));
        });
    }
    // holding is cleared before the queued jobs are started, so any job the index hands over from
    // now on goes straight to the global pool.
    void release()
    {
        m_state->holding = false;
        for (std::function<void()>& job : m_state->jobs) QThreadPool::globalInstance()->start(std::move(job));
        m_state->jobs.clear();
    }

private:
    struct State {
        bool holding = true;
        QList<std::function<void()>> jobs;
    };
    std::shared_ptr<State> m_state;
};

// Six entries, each reachable by one kind of search: "mail" in the text, an app name, a sharp s
// needing full folding, accented letters, another app name, and "EMAIL" in capitals.
QList<TranscriptEntry> foldingFixture()
{
    return {entry("Check the mail server", now.addSecs(-600)), entry("Lunch at noon", now.addSecs(-3600), "Mail"),
            entry("Die Straße ist lang", now.addSecs(-7200)), entry("Un été chaud", now.addDays(-1)),
            entry("Yesterday's note", now.addDays(-1).addSecs(-60), "Thunderbird"), entry("EMAIL the team", now.addDays(-2))};
}

// The list's pixels inside `rect` (of its viewport).
QImage grab(QListView* list, const QRect& rect)
{
    return list->viewport()->grab(rect).toImage().convertToFormat(QImage::Format_RGB32);
}

// Returns an empty array when the file can't be opened, so a missing file never equals expected
// non-empty contents.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestHistoryView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Columns: whether the history has entries, the search typed, the expected empty-state title,
    // and whether the menu button is enabled. The menu follows whether there is any history, not
    // whether the search finds anything.
    void emptyAndNoMatch_data()
    {
        QTest::addColumn<bool>("filled");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("title");  // empty: the list is shown
        QTest::addColumn<bool>("menuEnabled");
        QTest::newRow("empty history") << false << "" << "Nothing here yet" << false;
        QTest::newRow("empty history, search") << false << "mail" << "No matches" << false;
        QTest::newRow("no match") << true << "zebra" << "No matches" << true;
        QTest::newRow("filled") << true << "" << "" << true;
    }
    void emptyAndNoMatch()
    {
        QFETCH(bool, filled);
        QFETCH(QString, query);
        QFETCH(QString, title);
        QFETCH(bool, menuEnabled);
        Pane pane(filled ? threeEntries() : QList<TranscriptEntry>{});
        pane.view->searchField()->setText(query);
        // The empty state and the list are shown in turn, never both.
        QCOMPARE(pane.view->emptyState()->isVisible(), !title.isEmpty());
        QCOMPARE(pane.view->list()->isVisible(), title.isEmpty());
        if (!title.isEmpty()) {
            QCOMPARE(pane.view->emptyState()->titleLabel()->text(), title);
            // The message depends only on whether a search is typed.
            QCOMPARE(pane.view->emptyState()->messageLabel()->text(),
                     query.isEmpty() ? QStringLiteral("Dictate something and it will be saved here so you can find it later.")
                                     : QStringLiteral("Try a different word."));
        }
        QCOMPARE(pane.view->menuButton()->isEnabled(), menuEnabled);
    }

    void searchNarrowsTheDays()
    {
        Pane pane(threeEntries());
        QCOMPARE(pane.view->model()->groups().size(), 2);
        pane.view->searchField()->setText(QStringLiteral("MAIL"));
        // The text match and the entry of the application "Mail".
        QCOMPARE(pane.shownTexts(), (QStringList{"Check the mail server", "Lunch at noon"}));
        QCOMPARE(pane.view->model()->groups().size(), 1);
        // Row 0 is now the heading of the one remaining day. 2026-03-02 is a Monday.
        QCOMPARE(pane.view->model()->data(pane.view->model()->index(0), Qt::DisplayRole).toString(),
                 QStringLiteral("Monday, March 2"));
        pane.view->searchField()->clear();
        QCOMPARE(pane.shownTexts().size(), 3);
    }

    void rowsSpeakTheirText()
    {
        Pane pane(threeEntries());
        HistoryModel* model = pane.view->model();
        const QModelIndex heading = model->index(0);
        // rowOfEntry maps an entry id to its model row. Row 0 is the day heading, so the newest
        // entry lies below it.
        const QModelIndex first = model->index(model->rowOfEntry(pane.rig.library->history()[0].id));
        QCOMPARE(heading.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Monday, March 2"));
        QCOMPARE(first.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Check the mail server"));
        // The description joins the relative time, the word count and the mode name with middle
        // dots. The entry is 600 seconds before now and has four words.
        QCOMPARE(first.data(Qt::AccessibleDescriptionRole).toString(),
                 QStringLiteral("10 minutes ago · 4 words · Clean"));
    }

    // The editor that lets the user select part of a text shows it exactly as the row paints it:
    // opening it moves no letter, whatever the line breaks.
    void theEditorLiesOverThePaintedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("wrapped words") << QStringLiteral("The quick brown fox jumps over the lazy dog. ").repeated(12);
        QTest::newRow("line breaks and an empty line") << QStringLiteral("First line\n\nThird line\nFourth");
        QTest::newRow("one long word") << QString(600, QLatin1Char('w'));
    }
    // There is one entry, so row 0 is its day heading and row 1 the entry. The text must wrap into
    // more than one line so that line breaking is part of the comparison.
    void theEditorLiesOverThePaintedText()
    {
        QFETCH(QString, text);
        Pane pane({entry(text, now.addSecs(-60))});
        QListView* list = pane.view->list();
        QTRY_VERIFY(list->isVisible());
        const QModelIndex index = pane.view->model()->index(1);
        // textRect gives where the delegate paints the text inside the row's rectangle. Both grabs
        // take exactly that area.
        const QRect place = pane.view->delegate()->textRect(list->visualRect(index), index);
        QVERIFY(pane.view->delegate()->lines(index).lines.size() > 1);
        const QImage painted = grab(list, place);
        list->edit(index);
        EntryTextEditor* editor = pane.view->delegate()->editor();
        QVERIFY(editor);
        QCOMPARE(editor->geometry().topLeft(), place.topLeft());
        const QImage edited = grab(list, place);
        QCOMPARE(edited, painted);
    }

    // A press-and-drag over an entry's text selects part of it, and copying gives the entry's own
    // text: its spaces where the row wrapped, its own line breaks.
    void dragSelectsPartOfAnEntry()
    {
        const QString text = QStringLiteral("Alpha bravo charlie delta echo foxtrot golf hotel india juliett kilo lima "
                                            "mike november oscar papa quebec romeo sierra tango uniform victor\nwhiskey");
        LogCapture log;
        // Row 1 is "Newer" and row 2 is the long text. Narrowing the pane to 500 pixels makes the
        // long text wrap into at least three lines.
        Pane pane({entry(QStringLiteral("Newer"), now.addSecs(-30)), entry(text, now.addSecs(-60))});
        QListView* list = pane.view->list();
        QTRY_VERIFY(list->isVisible());
        pane.view->resize(500, 600);
        QApplication::setActiveWindow(pane.view.get());
        QVERIFY(QTest::qWaitForWindowActive(pane.view.get()));
        // An editor open over another row first, with the keys: the press moves it to the row
        // pressed (the click's focus change has closed it already).
        list->edit(pane.view->model()->index(1));
        QVERIFY(pane.view->delegate()->editor());
        pane.view->delegate()->editor()->setFocus();
        QTRY_VERIFY(pane.view->delegate()->editor()->hasFocus());
        QTRY_VERIFY(pane.view->delegate()->lines(pane.view->model()->index(2)).lines.size() >= 3);
        const QModelIndex index = pane.view->model()->index(2);
        const QRect place = pane.view->delegate()->textRect(list->visualRect(index), index);
        const int line = pane.view->delegate()->lineHeight();
        // From the start of the first line to the end of the last one.
        const QPoint from(place.left() + 1, place.top() + line / 2);
        const QPoint to(place.right() - 2, place.bottom() - line / 2);
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(list->viewport(), (from + to) / 2);
        QTest::mouseMove(list->viewport(), to);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, to);
        EntryTextEditor* editor = pane.view->delegate()->editor();
        QVERIFY(editor);
        QCOMPARE(pane.view->delegate()->editedIndex(), index);
        // Selecting across wrapped lines must give back the exact text: the spaces where the row
        // wrapped, and the '\n' before the last word.
        QCOMPARE(editor->selectedText(), text);
        editor->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        // The row's menu offers the selection first.
        std::unique_ptr<QMenu> menu(pane.view->contextMenu(2));
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Copy"));
        QGuiApplication::clipboard()->clear();
        menu->actions().first()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        // The test expects no log lines captured while all this happened.
        QCOMPARE(log.lines().join(u'\n'), QString());
    }

    void keysSelectPartOfAnEntry()
    {
        LogCapture log;
        const QString text = QStringLiteral("Send the draft to Maren\nand ask about Friday");
        Pane pane({entry(text, now.addSecs(-60)), entry(QStringLiteral("Older"), now.addSecs(-120))});
        QListView* list = pane.view->list();
        QTRY_VERIFY(list->isVisible());
        list->setFocus();
        list->setCurrentIndex(pane.view->model()->index(1));
        // Return on the current entry row opens the editor over it.
        QTest::keyClick(list, Qt::Key_Return);
        EntryTextEditor* editor = pane.view->delegate()->editor();
        QVERIFY(editor);
        QTRY_VERIFY(editor->hasFocus());
        // The caret starts at the beginning. Shift+Down reaches the second line, Shift+End its
        // end, and Shift+Left drops the last letter, so the copy ends in "Frida".
        QTest::keyClick(editor, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(editor, Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClick(editor, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Send the draft to Maren\nand ask about Frida"));
        // Escape puts the keys back on the list.
        QTest::keyClick(editor, Qt::Key_Escape);
        QTRY_VERIFY(!pane.view->delegate()->editor());
        // The list itself was never taken for an editor, nor a position past the text asked for.
        QCoreApplication::processEvents();
        QCOMPARE(log.lines().join(u'\n'), QString());
    }

    // What a screen reader asks of the selectable text as the selection moves, at both ends of the
    // text too, is answered without a position past the text.
    void theOpenTextAnswersAScreenReader()
    {
        const QString text = QStringLiteral("Hi Maren,\n\nThanks for the contract. I read it through.");
        Pane pane({entry(text, now.addSecs(-60))});
        QListView* list = pane.view->list();
        QTRY_VERIFY(list->isVisible());
        list->edit(pane.view->model()->index(1));
        EntryTextEditor* editor = pane.view->delegate()->editor();
        QVERIFY(editor);
        QAccessibleTextInterface* reader = QAccessible::queryAccessibleInterface(editor)->textInterface();
        QVERIFY(reader);
        const int count = reader->characterCount();
        QCOMPARE(reader->text(0, count), editor->toPlainText());
        // Capture starts only after the editor is open, so only the screen-reader queries below
        // are checked for log lines.
        LogCapture log;
        int start = -1;
        int end = -1;
        for (auto boundary : {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
                              QAccessible::LineBoundary}) {
            // Offsets 0 and count are the two ends of the text, and count − 1 is its last letter.
            // Each is asked before, at and after, for every boundary kind.
            for (int offset : {0, 4, count - 1, count}) {
                reader->textBeforeOffset(offset, boundary, &start, &end);
                reader->textAtOffset(offset, boundary, &start, &end);
                reader->textAfterOffset(offset, boundary, &start, &end);
            }
        }
        QVERIFY(reader->textAtOffset(0, QAccessible::WordBoundary, &start, &end).startsWith(QStringLiteral("Hi")));
        QCOMPARE(reader->textAtOffset(0, QAccessible::LineBoundary, &start, &end), QStringLiteral("Hi Maren,\n"));
        // The caret after a selection to the end: the last line lies before it.
        QCOMPARE(reader->textBeforeOffset(count, QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("Thanks for the contract. I read it through."));
        // The line before the caret must reach right up to the end of the text.
        QCOMPARE(end, count);
        for (int offset : {0, count - 1, count}) {
            QVERIFY(reader->characterRect(offset).isValid());
            reader->attributes(offset, &start, &end);
        }
        // Selects from offset 3 to the end, so count − 3 letters are selected and the caret ends
        // at count.
        reader->setSelection(0, 3, count);
        QCOMPARE(editor->textCursor().selectedText().size(), count - 3);
        QCOMPARE(reader->cursorPosition(), count);
        QCOMPARE(log.lines().join(u'\n'), QString());
    }

    // Tab and Shift+Tab leave the day list, with or without an entry's text open for selecting.
    void theListIsNoKeyboardTrap_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("textOpen");
        QTest::newRow("Tab") << int(Qt::Key_Tab) << false;
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << false;
        QTest::newRow("Tab from an open text") << int(Qt::Key_Tab) << true;
        QTest::newRow("Shift+Tab from an open text") << int(Qt::Key_Backtab) << true;
    }
    void theListIsNoKeyboardTrap()
    {
        QFETCH(int, key);
        QFETCH(bool, textOpen);
        LogCapture log;
        Pane pane(threeEntries());
        QListView* list = pane.view->list();
        QTRY_VERIFY(list->isVisible());
        QApplication::setActiveWindow(pane.view.get());
        QVERIFY(QTest::qWaitForWindowActive(pane.view.get()));
        list->setFocus();
        list->setCurrentIndex(pane.view->model()->index(1));
        QTRY_VERIFY(list->hasFocus());
        QWidget* from = list;
        if (textOpen) {
            QTest::keyClick(list, Qt::Key_Return);
            QTRY_VERIFY(pane.view->delegate()->editor() && pane.view->delegate()->editor()->hasFocus());
            from = pane.view->delegate()->editor();
        }
        // Key_Backtab is sent with Shift held, as a real Shift+Tab press arrives.
        QTest::keyClick(from, Qt::Key(key), key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        // The editor lies inside the list, so isAncestorOf rules out focus staying in the editor
        // as well as on the list itself.
        QTRY_VERIFY(QApplication::focusWidget() && !list->isAncestorOf(QApplication::focusWidget())
                    && QApplication::focusWidget() != list);
        QCoreApplication::processEvents();
        QCOMPARE(log.lines().join(u'\n'), QString());
    }

    // Entries far past any dictation's length: a row shows a bounded part of them, cut with "…",
    // and the text a search or a copy uses is still the whole.
    void aHugeEntryShowsABoundedPart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cut");
        // 1 << 20 is 1,048,576 letters. 20000 lines of "line\n" make 100,000 letters, and 3000
        // repeats of "words of an hour " make 51,000, which the row expects to be shown uncut.
        QTest::newRow("a million letters") << QString(1 << 20, QLatin1Char('a')) << true;
        QTest::newRow("twenty thousand lines") << QStringLiteral("line\n").repeated(20000) << true;
        QTest::newRow("an hour of speech") << QStringLiteral("words of an hour ").repeated(3000) << false;
    }
    void aHugeEntryShowsABoundedPart()
    {
        QFETCH(QString, text);
        QFETCH(bool, cut);
        // " zebra" is appended at the very end, so only a search that reads the whole text finds
        // it. The copied size is text.size() + 6 for those six letters.
        Pane pane({entry(text + QStringLiteral(" zebra"), now.addSecs(-60)), entry(QStringLiteral("Short"), now.addSecs(-120))});
        QListView* list = pane.view->list();
        QTRY_VERIFY(list->isVisible());
        const QModelIndex index = pane.view->model()->index(1);
        const WrappedText lines = pane.view->delegate()->lines(index);
        QCOMPARE(lines.cut, cut);
        QVERIFY(lines.lines.size() <= HistoryDelegate::kShownLines);
        // The laid-out row must be exactly as high as the delegate's size hint for it.
        QCOMPARE(list->visualRect(index).height(), list->itemDelegate()->sizeHint({}, index).height());
        pane.view->searchField()->setText(QStringLiteral("ZEBRA"));
        QCOMPARE(pane.shownTexts().size(), 1);
        pane.view->delegate()->copy(pane.view->model()->index(1));
        QCOMPARE(QGuiApplication::clipboard()->text().size(), text.size() + 6);
    }

    void deleteRemovesTheEntryAndWritesOnce()
    {
        // This test uses a Library writing to a temporary folder instead of the rig, so the
        // history can be read back from disk afterwards.
        QTemporaryDir dir;
        const std::shared_ptr<SettingsStore> settings = SettingsStore::forFile(dir.filePath("settings.ini"));
        const QList<TranscriptEntry> history = threeEntries();
        {
            Library library(Library::Setup{false, dir.path(), settings.get(), [] { return now; }});
            library.setHistory(history);
            UiEnvironment env;
            env.library = &library;
            HistoryView view(env);
            QSignalSpy changes(&library, &Library::historyChanged);
            // The only entry of yesterday: its heading goes with it.
            view.deleteEntry(view.model()->rowOfEntry(history[2].id));
            // The historyChanged spy must count exactly one change for the delete.
            QCOMPARE(changes.size(), 1);
            QCOMPARE(library.history(), history.mid(0, 2));
            QCOMPARE(view.model()->groups().size(), 1);
            // One heading plus two entries.
            QCOMPARE(view.model()->rowCount(), 3);
        }
        // The first library and its view are destroyed at the end of the block above. A second
        // library on the same folder and settings must read the shortened history.
        Library reread(Library::Setup{false, dir.path(), settings.get(), [] { return now; }});
        QCOMPARE(reread.history(), history.mid(0, 2));
    }

    void copyTextAndOriginal()
    {
        Pane pane(threeEntries());
        // history[1] is the entry with an app name. With no text selected, its menu has just two
        // actions.
        const int row = pane.view->model()->rowOfEntry(pane.rig.library->history()[1].id);
        QMenu* menu = pane.view->contextMenu(row);
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Copy original transcript"));
        QCOMPARE(menu->actions()[1]->text(), QStringLiteral("Delete"));
        menu->actions()[0]->trigger();
        // "Copy original transcript" copies rawText, which the helper prefixed with "raw: ".
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("raw: Lunch at noon"));
        pane.view->delegate()->copy(pane.view->model()->index(row));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Lunch at noon"));
        QVERIFY(pane.view->delegate()->isCopied(pane.rig.library->history()[1].id));
        // The copied mark must clear by itself within three seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!pane.view->delegate()->isCopied(pane.rig.library->history()[1].id), 3000);
        // contextMenu hands the menu to the caller, which frees it here.
        delete menu;
    }

    void clearAsksFirst_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("one, cancelled") << 1 << false;
        QTest::newRow("250, confirmed") << 250 << true;
    }
    void clearAsksFirst()
    {
        QFETCH(int, count);
        QFETCH(bool, confirm);
        QList<TranscriptEntry> history;
        // count entries one minute apart, numbered from 0.
        for (int i = 0; i < count; ++i) history.append(entry(QStringLiteral("Entry %1").arg(i), now.addSecs(-60 * i)));
        Pane pane(history);
        // A search does not narrow what is cleared.
        pane.view->searchField()->setText(QStringLiteral("Entry 0"));
        pane.view->askToClear();
        QMessageBox* dialog = pane.view->clearDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->text(), QStringLiteral("Delete all %1 dictations?").arg(count));
        QCOMPARE(dialog->informativeText(), QStringLiteral("This can't be undone."));
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QPushButton* remove = buttonNamed(dialog, QStringLiteral("Delete all"));
        QVERIFY(remove);
        // Cancel, not the destructive button, is the default, so pressing Return cancels.
        QVERIFY(dialog->defaultButton() != remove);
        QCOMPARE(dialog->defaultButton(), dialog->button(QMessageBox::Cancel));
        (confirm ? remove : dialog->button(QMessageBox::Cancel))->click();
        QTRY_VERIFY(!pane.view->clearDialog());
        QCOMPARE(pane.rig.library->history().size(), confirm ? 0 : count);
        if (confirm) {
            QVERIFY(!pane.view->menuButton()->isEnabled());
            // The search "Entry 0" is still typed, so the empty history shows "No matches" rather
            // than the first-visit title.
            QCOMPARE(pane.view->emptyState()->titleLabel()->text(), QStringLiteral("No matches"));
        }
    }

    // A search typed while the history's fold is held back returns at once and finds
    // every match: the entries not folded yet are compared on the spot.
    void aSearchWhileFoldingFindsEveryMatch_data()
    {
        QTest::addColumn<QString>("change");  // made to the history after a first fold
        QTest::addColumn<QString>("query");
        QTest::newRow("first visit, nothing folded") << "none" << "MAIL";
        QTest::newRow("a new entry") << "add" << "mail";
        QTest::newRow("a new entry, full folding") << "add" << "STRASSE";
        QTest::newRow("an entry's text changed") << "edit" << "ÉTÉ";
        QTest::newRow("an entry removed") << "remove" << "mail";
    }
    // With "none", folds are held before the view opens, so no entry has a key. The other changes
    // first wait for a complete fold, then hold further folds and change the history, leaving only
    // the changed entries without keys.
    void aSearchWhileFoldingFindsEveryMatch()
    {
        QFETCH(QString, change);
        QFETCH(QString, query);
        PaneRig rig{PaneRig::Options{.micGranted = true, .keyboardAccess = true, .demoHistory = false, .now = now}};
        Library& library = *rig.library;
        library.setHistory(foldingFixture());
        HistoryIndex& index = HistoryIndex::of(library);
        std::optional<HeldFolds> held;
        // Holding must start before the view is built, so that the folds it queues stay held.
        if (change == "none") held.emplace(index);
        HistoryView view(rig.env());
        view.resize(800, 700);
        view.show();
        if (change != "none") {
            QTRY_VERIFY(index.caughtUp());
            held.emplace(index);
            QList<TranscriptEntry> history = library.history();
            if (change == "add") {
                // The new entry holds "Mail" and "Strasse", so both "add" rows find it. STRASSE
                // also needs full folding to find the sharp-s entry.
                history.prepend(entry("Mail from the Strasse office", now.addSecs(-60)));
            } else if (change == "edit") {
                // history[3] is the accented entry. The edit adds capitals and "mail", so its old
                // key would no longer fit it.
                history[3].text = QStringLiteral("Un ÉTÉ chaud, mail");
            } else {
                history.removeAt(0);
            }
            library.setHistory(history);
        }
        // Some entries must still lack keys here, or the search below would test nothing.
        QVERIFY(!index.caughtUp());

        view.searchField()->setText(query);
        QStringList expected;
        for (const TranscriptEntry& e : HistorySearch::filter(library.history(), query)) expected.append(e.text);
        // Each row's query must match at least one entry for the comparison to mean anything.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(shownTexts(view), expected);

        // After release, the same search must give the same list once every entry is folded.
        held->release();
        QTRY_VERIFY(index.caughtUp());
        view.searchField()->clear();
        view.searchField()->setText(query);
        QCOMPARE(shownTexts(view), expected);
    }

    // The folded keys belong to the library, not to one visit of the pane: coming back after
    // a dictation folds that one entry alone.
    void foldedKeysOutlastAVisit()
    {
        PaneRig rig{PaneRig::Options{.micGranted = true, .keyboardAccess = true, .demoHistory = false, .now = now}};
        Library& library = *rig.library;
        library.setHistory(foldingFixture());
        HistoryIndex& index = HistoryIndex::of(library);
        {
            HistoryView view(rig.env());
            // The view exists only inside this block, so the keys checked below must have outlived
            // it.
            QTRY_VERIFY(index.caughtUp());
        }
        const qsizetype folded = index.foldedEntries();
        // Every fixture entry was folded during that first visit.
        QCOMPARE(folded, foldingFixture().size());

        library.add(entry(QStringLiteral("A new mail"), now), HistoryRetention::forever);
        HistoryView view(rig.env());
        QTRY_VERIFY(index.caughtUp());
        // Opening the pane again folds just the one added entry.
        QCOMPARE(index.foldedEntries(), folded + 1);
        view.searchField()->setText(QStringLiteral("new mail"));
        QCOMPARE(shownTexts(view), QStringList{QStringLiteral("A new mail")});
    }

    // A row's height is measured once and kept by the entry's place in the history as well as
    // by the entry: after the history changes, every row is as high as in a pane opened afresh.
    void rowHeightsFollowTheHistory_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a new entry on top") << "add";
        QTest::newRow("the first entry removed") << "remove";
        QTest::newRow("an entry's text changed") << "edit";
    }
    void rowHeightsFollowTheHistory()
    {
        QFETCH(QString, change);
        // Texts of one length in one line or in four, side by side.
        const QString oneLine = QStringLiteral("One two three four");
        const QString fourLines = QStringLiteral("One\ntwo\nthree\nfour");
        const QString wraps = QStringLiteral("A longer dictation that wraps over several lines of its row. ");
        QList<TranscriptEntry> history;
        // 40 entries half an hour apart. The oldest is 19.5 hours before 09:30, so the list spans
        // two days. Four-line and one-line texts alternate, so each row's height differs from its
        // neighbours'.
        for (int i = 0; i < 40; ++i)
            history.append(entry(i % 2 ? oneLine : fourLines, now.addSecs(-1800 * i)));
        Pane pane(history);
        QListView* list = pane.view->list();
        // Waits for layout until the list can scroll.
        QTRY_VERIFY(list->verticalScrollBar()->maximum() > 0);
        // Adding or removing the first entry moves every other entry one place. The edit changes
        // row 4's text.
        if (change == "add") history.prepend(entry(wraps.repeated(3), now));
        else if (change == "remove") history.removeFirst();
        else history[4].text = wraps.repeated(4);
        pane.rig.library->setHistory(history);
        HistoryView fresh(pane.rig.env());
        fresh.resize(800, 700);
        fresh.show();
        // The fresh view lays out after showing, so this waits for its scroll range to match.
        QTRY_COMPARE(fresh.list()->verticalScrollBar()->maximum(), list->verticalScrollBar()->maximum());
        QCOMPARE(pane.view->model()->rowCount(), fresh.model()->rowCount());
        for (int row = 0; row < fresh.model()->rowCount(); ++row)
            QCOMPARE(list->visualRect(pane.view->model()->index(row)).height(),
                     fresh.list()->visualRect(fresh.model()->index(row)).height());
    }

    void aNewEntryDoesNotMoveTheView()
    {
        QList<TranscriptEntry> history;
        // 300 entries half an hour apart, enough for a scroll range over 2000.
        for (int i = 0; i < 300; ++i)
            history.append(entry(QStringLiteral("Entry number %1 with a few words in it").arg(i), now.addSecs(-1800 * i)));
        Pane pane(history);
        QListView* list = pane.view->list();
        QTRY_VERIFY(list->verticalScrollBar()->maximum() > 2000);
        list->verticalScrollBar()->setValue(1500);
        // Records which row is at the top of the viewport and where its top edge lies.
        const QModelIndex top = list->indexAt(QPoint(4, 1));
        const QString topText = top.data(Qt::DisplayRole).toString();
        const int offset = list->visualRect(top).top();

        pane.rig.library->add(entry(QStringLiteral("Just now"), now), HistoryRetention::forever);
        const QModelIndex after = list->indexAt(QPoint(4, 1));
        QCOMPARE(after.data(Qt::DisplayRole).toString(), topText);
        QCOMPARE(list->visualRect(after).top(), offset);
        // The new entry comes first in the model, yet the row at the top and its offset stay the
        // same.
        QCOMPARE(pane.shownTexts().first(), QStringLiteral("Just now"));
    }

    void exportWritesTheChosenFile_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("Markdown") << int(HistoryExport::Format::markdown) << "Tovrin history.md";
        QTest::newRow("JSON") << int(HistoryExport::Format::json) << "Tovrin history.json";
    }
    void exportWritesTheChosenFile()
    {
        QFETCH(int, format);
        QFETCH(QString, name);
        // The format travels through the test data as an int and is cast back here.
        const auto chosen = HistoryExport::Format(format);
        Pane pane(threeEntries());
        QTemporaryDir dir;
        pane.view->searchField()->setText(QStringLiteral("lunch"));  // the export ignores the search
        pane.view->exportHistory(chosen);
        QFileDialog* dialog = pane.view->saveDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        // The dialog suggests a file name that depends on the format.
        QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).fileName(), name);
        const QString path = dir.filePath(name);
        dialog->setDirectory(dir.path());
        dialog->selectFile(path);
        // QFileDialog declares accept() protected, so it is called through QDialog*. The call is
        // virtual and still runs QFileDialog's accept.
        static_cast<QDialog*>(dialog)->accept();
        // The file must hold exactly the encoding of the whole history, not of the search results.
        QCOMPARE(contents(path), *HistoryExport::encode(chosen, pane.rig.library->history()));
    }

    // The save dialog opens in the documents folder, then wherever the last export went.
    void exportStartsInDocumentsThenTheLastFolder()
    {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // The documents folder is created so the dialog has it to open in.
        QVERIFY(QDir().mkpath(documents));
        Pane pane(threeEntries());
        pane.view->exportHistory(HistoryExport::Format::markdown);
        QFileDialog* dialog = pane.view->saveDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->directory().absolutePath(), QDir(documents).absolutePath());
        QTemporaryDir elsewhere;
        dialog->selectFile(elsewhere.filePath("Tovrin history.md"));
        static_cast<QDialog*>(dialog)->accept();
        // Waits until the dialog has closed after accepting.
        QTRY_VERIFY(!pane.view->saveDialog());
        QVERIFY(QFile::exists(elsewhere.filePath("Tovrin history.md")));
        pane.view->exportHistory(HistoryExport::Format::json);
        QVERIFY(pane.view->saveDialog());
        QCOMPARE(pane.view->saveDialog()->directory().absolutePath(), QDir(elsewhere.path()).absolutePath());
        pane.view->saveDialog()->reject();
    }

    void cancelWritesNothing()
    {
        Pane pane(threeEntries());
        QTemporaryDir dir;
        const QString path = dir.filePath("Tovrin history.md");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents");
        old.close();
        pane.view->exportHistory(HistoryExport::Format::markdown);
        QFileDialog* dialog = pane.view->saveDialog();
        QVERIFY(dialog);
        dialog->setDirectory(dir.path());
        dialog->selectFile(path);
        // reject() closes the dialog without a save.
        dialog->reject();
        QCOMPARE(contents(path), QByteArray("old contents"));
        // Only the old file is in the folder, so nothing was written beside it either.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Tovrin history.md"});
        QVERIFY(!pane.view->errorAlert());
    }

    void aFailedExportKeepsTheOldFileAndSays_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::addColumn<QString>("reason");
        // Root ignores file modes: the folder is made immutable for it instead.
        QTest::newRow("read-only folder") << false << (geteuid() == 0 ? "Operation not permitted" : "Permission denied");
        QTest::newRow("full disk") << true << "No space left on device";
    }
    void aFailedExportKeepsTheOldFileAndSays()
    {
        QFETCH(bool, fullDisk);
        QFETCH(QString, reason);
        Pane pane(threeEntries());
        QTemporaryDir dir;
        std::unique_ptr<SmallTmpfs> disk;
        QString folder = dir.path();
        if (fullDisk) {
            disk = std::make_unique<SmallTmpfs>();
            TOVRIN_REQUIRE_TMPFS(*disk);
            folder = disk->path();
        }
        const QString path = QDir(folder).filePath("Tovrin history.json");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents");
        old.close();
        if (fullDisk) {
            // The old file already exists before the disk is filled, so only the export itself
            // runs out of space.
            QVERIFY(disk->fill());
            QVERIFY(!pane.view->exportTo(HistoryExport::Format::json, path));
            // Room is made again as soon as the export has failed.
            disk->makeRoom();
        } else {
            // The lock lasts only for this block, so the folder is unlocked again before the
            // checks and the temporary folder's removal.
            LockedFolder locked(folder);
            QVERIFY2(locked.locked(), "could not make the folder read-only");
            QVERIFY(!pane.view->exportTo(HistoryExport::Format::json, path));
        }
        QCOMPARE(contents(path), QByteArray("old contents"));
        // No other file is left next to the old one.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"Tovrin history.json"});
        QMessageBox* alert = pane.view->errorAlert();
        QVERIFY(alert);
        QCOMPARE(alert->text(), QStringLiteral("The history couldn't be exported."));
        // Which file, where, and why.
        QCOMPARE(alert->informativeText(), QStringLiteral("“Tovrin history.json” in %1: %2").arg(folder, reason));
        // Plain text, so a path or a reason is shown exactly as written.
        QCOMPARE(alert->textFormat(), Qt::PlainText);
    }

    void anExportIntoAFolderThatIsGoneSaysWhich()
    {
        Pane pane(threeEntries());
        QTemporaryDir dir;
        const QString folder = dir.filePath("gone");
        // The "gone" folder was never created, so the export fails with the system's text for
        // ENOENT.
        QVERIFY(!pane.view->exportTo(HistoryExport::Format::markdown, folder + QStringLiteral("/Notes.md")));
        QVERIFY(pane.view->errorAlert());
        QCOMPARE(pane.view->errorAlert()->informativeText(),
                 QStringLiteral("“Notes.md” in %1: No such file or directory").arg(folder));
    }
};

QTEST_MAIN(TestHistoryView)
#include "tst_historyview.moc"
