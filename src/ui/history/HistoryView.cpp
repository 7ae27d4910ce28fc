/*
 * Builds the History pane: a search field, an empty-state panel, a day-grouped list, and a menu
 * for export and clearing. When the library changes, each entry's day is worked out again, the
 * last search is forgotten and refresh() runs; each keystroke also runs refresh(). refresh() asks
 * the library's HistoryIndex for the matching positions, limited to the previous result when the
 * new query contains the old one. It rebuilds the model only when the set of rows differs, and
 * keeps the row at the top of the view in place. A left press on an entry's text is passed into
 * the delegate's editor, so pressing and dragging selects text.
 */
#include "ui/history/HistoryView.h"

#include "model/store/Library.h"
#include "ui/history/EntryCaption.h"
#include "ui/history/EntryTextEditor.h"
#include "ui/history/HistoryDelegate.h"
#include "ui/history/HistoryIndex.h"
#include "ui/history/HistoryModel.h"
#include "ui/kit/EmptyState.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"
#include "ui/shell/PopupAccessibility.h"
#include "ui/shell/UiEnvironment.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QFileDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <numeric>

namespace {

const QString paneTitle = QStringLiteral("History");
const QString subtitle = QStringLiteral("Everything you've dictated, stored only on this computer.");
const QString searchPlaceholder = QStringLiteral("Search dictations");
const QString emptyIcon = QStringLiteral("clock.arrow.circlepath");
const QString nothingTitle = QStringLiteral("Nothing here yet");
const QString nothingMessage = QStringLiteral("Dictate something and it will be saved here so you can find it later.");
const QString noMatchTitle = QStringLiteral("No matches");
const QString noMatchMessage = QStringLiteral("Try a different word.");

// The list as it stands under the search field: a heading or entry row and
// how far its top lies from the top of the view.
struct Anchor {
    // Null for a heading row, whose IdRole gives no value; the day is then used to find the
    // heading again.
    QUuid id;
    QDate day;
    // The row's top in viewport pixels; it is negative when the row is partly scrolled off the
    // top.
    int offset = 0;
};

}  // namespace

HistoryView::HistoryView(const UiEnvironment& env, QWidget* parent)
    : Page(paneTitle, subtitle, parent)
    , m_library(env.library)
    , m_search(new QLineEdit)
    , m_empty(new EmptyState(emptyIcon, nothingTitle, nothingMessage))
    , m_list(new QListView)
    , m_model(new HistoryModel(this))
    , m_delegate(new HistoryDelegate(m_list))
    , m_menuButton(new QToolButton)
    , m_menu(new QMenu(this))
{
    setAccessibleName(paneTitle);
    // The day list scrolls itself; the page around it stays put.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_menu->setAccessibleName(QStringLiteral("History menu"));
    // A menu of no menu bar is left out of the accessibility tree unless it is listed.
    PopupAccessibility::add(m_menu);
    QAction* markdown = m_menu->addAction(QStringLiteral("Export as Markdown…"));
    QAction* json = m_menu->addAction(QStringLiteral("Export as JSON…"));
    m_menu->addSeparator();
    QAction* clear = m_menu->addAction(QStringLiteral("Clear history…"));
    // Both export actions share one path and differ only in the format they pass.
    connect(markdown, &QAction::triggered, this, [this] { exportHistory(HistoryExport::Format::markdown); });
    connect(json, &QAction::triggered, this, [this] { exportHistory(HistoryExport::Format::json); });
    connect(clear, &QAction::triggered, this, &HistoryView::askToClear);

    m_menuButton->setAutoRaise(true);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setMenu(m_menu);
    m_menuButton->setIcon(QIcon(Symbols::icon(QStringLiteral("ellipsis.circle"), Theme::secondary(palette()), 18)));
    m_menuButton->setIconSize(QSize(18, 18));
    m_menuButton->setAccessibleName(QStringLiteral("History menu"));
    m_menuButton->setToolTip(QStringLiteral("Export or clear the history"));
    // Hides the drop-down arrow so the button shows only its icon.
    m_menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    setTrailing(m_menuButton);

    m_search->setPlaceholderText(searchPlaceholder);
    m_search->setAccessibleName(searchPlaceholder);
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumHeight(30);
    m_search->setFont(Theme::body());
    // Runs on every change of the text, with no delay; refresh stays cheap by narrowing and by
    // skipping unchanged results.
    connect(m_search, &QLineEdit::textChanged, this, &HistoryView::refresh);
    addContent(m_search);

    addContent(m_empty);

    m_list->setAccessibleName(QStringLiteral("Dictations"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // With per-pixel scrolling, this sets the step in pixels for each arrow or wheel step.
    m_list->verticalScrollBar()->setSingleStep(24);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setResizeMode(QListView::Adjust);
    // Rows are measured quickly enough to lay out the whole list before it is first painted:
    // once shown, the list does not keep changing under the pointer.
    m_list->setLayoutMode(QListView::SinglePass);
    m_list->setUniformItemSizes(false);
    // Part of an entry's text is selected in an editor over the row: a press on the text opens
    // it, and so do F2 and Return on the current row.
    m_list->setEditTriggers(QAbstractItemView::EditKeyPressed);
    // Mouse events on the list go through listViewportEvent, which is how a press on an entry's
    // text opens the editor.
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        // Heading rows are ignored, and so is the row already being edited, so Return does not
        // reopen its editor.
        if (m_model->entry(index.row()) && m_delegate->editedIndex() != index) m_list->edit(index);
    });
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMouseTracking(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    // Captions are relative to the library's clock in local time, or to the system clock when
    // there is no library.
    m_model->setNow([this] { return m_library ? m_library->now().toLocalTime() : QDateTime::currentDateTime(); });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        // From the keyboard (the menu key) the point may miss the rows: the current row counts then.
        QModelIndex index = m_list->indexAt(position);
        if (!index.isValid()) index = m_list->currentIndex();
        // Headings and empty space get no menu.
        if (!m_model->entry(index.row())) return;
        m_list->setCurrentIndex(index);
        QMenu* menu = contextMenu(index.row());
        // The menu deletes itself once closed, so opening it again does not pile up menus.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        PopupAccessibility::add(menu);
        menu->popup(m_list->viewport()->mapToGlobal(position));
    });
    // Active only while the list has focus; it copies the current entry and does nothing on a
    // heading.
    auto* copy = new QShortcut(QKeySequence::Copy, m_list, nullptr, nullptr, Qt::WidgetShortcut);
    connect(copy, &QShortcut::activated, this, [this] {
        if (m_model->entry(m_list->currentIndex().row())) m_delegate->copy(m_list->currentIndex());
    });
    addContent(m_list, 1);

    // The page's own viewport is watched so that the list's height follows resizes and layout
    // changes.
    viewport()->installEventFilter(this);
    if (m_library) {
        // The index is shared with every other user of this library; calling follow() on one that
        // already follows does nothing.
        m_index = &HistoryIndex::of(*m_library);
        m_index->follow();
        connect(m_library, &Library::historyChanged, this, &HistoryView::historyChanged);
    }
    // Runs once even without a library, so the pane opens with the empty state shown.
    historyChanged();
}

HistoryView::~HistoryView() = default;

void HistoryView::setTimeZone(const QTimeZone& zone)
{
    m_zone = zone;
    // Clearing the last search makes refresh rebuild the model: the same positions can fall on
    // other days in the new zone, and the unchanged check would otherwise keep the old grouping.
    m_days = HistoryGrouping::daysOf(m_library ? m_library->history() : QList<TranscriptEntry>{}, m_zone);
    m_lastSearch.reset();
    refresh();
}

void HistoryView::historyChanged()
{
    const QList<TranscriptEntry> history = m_library ? m_library->history() : QList<TranscriptEntry>{};
    m_days = HistoryGrouping::daysOf(history, m_zone);
    // Positions may now point at different entries even when the list of positions is the same, so
    // the next refresh must rebuild.
    m_lastSearch.reset();
    m_menuButton->setEnabled(!history.isEmpty());
    m_delegate->trimCache(history.size());
    refresh();
}

void HistoryView::refresh()
{
    const QString query = m_search->text();
    const QList<TranscriptEntry> history = m_library ? m_library->history() : QList<TranscriptEntry>{};
    const QString wanted = HistorySearch::caseless(query);
    // With no query every entry is shown, but never more positions than m_days covers, since
    // showRows indexes m_days by position.
    const qsizetype known = std::min(history.size(), m_days.size());
    // A query that holds the last one (the next letter typed) looks only among what that found.
    const bool narrower = m_lastSearch && wanted.contains(m_lastSearch->wanted);
    QList<int> shown;
    if (wanted.isEmpty()) {
        shown.resize(known);
        std::iota(shown.begin(), shown.end(), 0);
    } else if (m_index) {
        shown = m_index->matching(history, wanted, narrower ? &m_lastSearch->shown : nullptr);
    }
    // The same rows as before (a letter that every shown entry holds, or one taken back): the
    // list stays as it is, without being laid out anew.
    const bool unchanged = m_lastSearch && m_lastSearch->shown == shown;
    // Stored even when the rows are unchanged, so the next keystroke narrows from this query.
    m_lastSearch = LastSearch{wanted, shown};
    if (!unchanged) showRows(history, shown);

    const bool empty = shown.isEmpty();
    if (empty) {
        // The wording depends on the raw field text: a query whose folded form is non-empty but
        // matches nothing reads "No matches".
        m_empty->setTitle(query.isEmpty() ? nothingTitle : noMatchTitle);
        m_empty->setMessage(query.isEmpty() ? nothingMessage : noMatchMessage);
    }
    m_empty->setVisible(empty);
    m_list->setVisible(!empty);
}

// Puts these entries of the history in the list, keeping the rows in view where they were.
void HistoryView::showRows(const QList<TranscriptEntry>& history, const QList<int>& shown)
{
    QList<QDate> days;
    days.reserve(shown.size());
    // m_days is indexed by history position, so days ends up in the same order as shown, as
    // setEntries requires.
    for (int i : shown) days.append(m_days[i]);

    // Keep what is in view where it is: note the row at the top, and put it back.
    std::optional<Anchor> anchor;
    // Only worth keeping when the list is on screen and scrolled; at the top, the reset already
    // leaves it in place.
    if (m_list->isVisible() && m_list->verticalScrollBar()->value() > 0) {
        // A point just inside the top-left corner hits whatever row crosses the top edge.
        const QModelIndex top = m_list->indexAt(QPoint(4, 1));
        if (top.isValid())
            anchor = Anchor{top.data(HistoryModel::IdRole).value<QUuid>(), top.data(HistoryModel::DayRole).toDate(),
                            m_list->visualRect(top).top()};
    }

    m_model->setEntries(history, shown, days);

    if (anchor) {
        // A heading is found again by its day and an entry by its id; when either is gone, the
        // list stays where the reset left it.
        const int row = anchor->id.isNull() ? m_model->rowOfDay(anchor->day) : m_model->rowOfEntry(anchor->id);
        if (row >= 0) {
            // Forces layout now so that visualRect reflects the new rows before the scroll
            // position is worked out.
            m_list->doItemsLayout();
            const QRect place = m_list->visualRect(m_model->index(row));
            QScrollBar* bar = m_list->verticalScrollBar();
            // For example, with an anchor offset of -10, a scroll value of 500 and the row now at
            // top 230, the value becomes 740 and the row's top is back at -10.
            bar->setValue(bar->value() + place.top() - anchor->offset);
        }
    }
}

bool HistoryView::eventFilter(QObject* watched, QEvent* event)
{
    // Every event of the list's viewport is decided here; returning true keeps it from the list
    // itself.
    if (watched == m_list->viewport()) return listViewportEvent(event);
    // Resize and layout events are still passed on after the list is fitted.
    if (watched == viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) fitList();
    return Page::eventFilter(watched, event);
}

// A press on an entry's text opens the editor over it and hands the press on, and the drag
// that follows, so one press-and-drag selects as in any text.
bool HistoryView::listViewportEvent(QEvent* event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease
        && type != QEvent::MouseButtonDblClick)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    QWidget* editor = m_delegate->editor();
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        const QPoint at = mouse->position().toPoint();
        const QModelIndex index = m_list->indexAt(at);
        // A press on a heading, on empty space or beside the text is left to the list.
        if (!m_model->entry(index.row()) || !m_delegate->textRect(m_list->visualRect(index), index).contains(at))
            return false;
        // The editor is reopened only for another row, so a press inside the row already being
        // edited reaches its editor unchanged.
        if (m_delegate->editedIndex() != index) {
            m_delegate->closeTheEditor();
            m_list->setCurrentIndex(index);
            m_list->edit(index);
        }
        editor = m_delegate->editor();
        if (!editor) return false;
        // From here on, moves go to the editor until the release, so a drag that leaves the text
        // keeps selecting.
        m_forwarding = true;
    } else if (!m_forwarding || !editor) {
        return false;
    }
    // The release ends forwarding but is still passed to the editor, so the selection finishes
    // there.
    if (type == QEvent::MouseButtonRelease) m_forwarding = false;
    QWidget* target = static_cast<QAbstractScrollArea*>(editor)->viewport();
    // The point is mapped from the list's viewport into the editor's viewport, which lies over the
    // row.
    const QPointF local = target->mapFrom(m_list->viewport(), mouse->position().toPoint());
    QMouseEvent forwarded(type, local, mouse->scenePosition(), mouse->globalPosition(), mouse->button(), mouse->buttons(),
                          mouse->modifiers());
    QCoreApplication::sendEvent(target, &forwarded);
    // Focus goes to the editor after the press, so keys such as Copy act on its selection.
    if (type == QEvent::MouseButtonPress) editor->setFocus(Qt::MouseFocusReason);
    return true;
}

// The list takes the height the page has left below the search field.
void HistoryView::fitList()
{
    if (!widget()) return;
    const int above = kPadding + m_search->sizeHint().height() + kSpacing
                    + column()->itemAt(0)->sizeHint().height() + kSpacing;
    // The list is never shorter than 120 pixels, even on a page too short to fit it.
    m_list->setFixedHeight(std::max(120, viewport()->height() - above - kPadding));
}

QMenu* HistoryView::contextMenu(int row)
{
    auto* menu = new QMenu(this);
    menu->setAccessibleName(QStringLiteral("Entry menu"));
    const TranscriptEntry* entry = m_model->entry(row);
    if (!entry) return menu;
    const QUuid id = entry->id;
    // Part of the text selected in the row: copying it comes first.
    const EntryTextEditor* editor = m_delegate->editor();
    // Selected text counts only when the editor is open on this very row.
    const QString selected = editor && m_delegate->editedIndex().row() == row ? editor->selectedText() : QString();
    if (!selected.isEmpty()) {
        connect(menu->addAction(QStringLiteral("Copy")), &QAction::triggered, this,
                [selected] { EntryCaption::copy(selected); });
        menu->addSeparator();
    }
    QAction* original = menu->addAction(QStringLiteral("Copy original transcript"));
    QAction* remove = menu->addAction(QStringLiteral("Delete"));
    // The row is looked up by id when the action fires, since the rows may have changed while the
    // menu was open.
    connect(original, &QAction::triggered, this, [this, id] { copyOriginal(m_model->rowOfEntry(id)); });
    connect(remove, &QAction::triggered, this, [this, id] { deleteEntry(m_model->rowOfEntry(id)); });
    return menu;
}

void HistoryView::copyOriginal(int row)
{
    // Copies the raw transcript, not the text shown in the row.
    if (const TranscriptEntry* entry = m_model->entry(row)) EntryCaption::copy(entry->rawText);
}

void HistoryView::deleteEntry(int row)
{
    const TranscriptEntry* entry = m_model->entry(row);
    if (!entry || !m_library) return;
    const QUuid id = entry->id;
    QList<TranscriptEntry> kept = m_library->history();
    // Removes every entry with this id, then hands the library the whole new history.
    kept.removeIf([&id](const TranscriptEntry& e) { return e.id == id; });
    m_library->setHistory(kept);
}

void HistoryView::askToClear()
{
    // Ignored without a library, or while the stored dialog pointer is set.
    if (!m_library || m_clearDialog) return;
    auto* dialog = new QMessageBox(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setIcon(QMessageBox::Warning);
    dialog->setTextFormat(Qt::PlainText);
    // The count is taken when the dialog opens and does not change afterwards.
    const QString question = QStringLiteral("Delete all ") + QString::number(m_library->history().size())
                           + QStringLiteral(" dictations?");
    dialog->setWindowTitle(paneTitle);
    dialog->setText(question);
    dialog->setInformativeText(QStringLiteral("This can't be undone."));
    dialog->setAccessibleName(question);
    QPushButton* remove = dialog->addButton(QStringLiteral("Delete all"), QMessageBox::DestructiveRole);
    remove->setAccessibleName(QStringLiteral("Delete all"));
    QPushButton* cancel = dialog->addButton(QMessageBox::Cancel);
    // The ampersand is removed so that the mnemonic marker is not read aloud.
    cancel->setAccessibleName(cancel->text().remove(QLatin1Char('&')));
    // Return never deletes: the safe choice is the default.
    dialog->setDefaultButton(cancel);
    dialog->setEscapeButton(cancel);
    // Without this, focusing the destructive button could make it the Return default.
    remove->setAutoDefault(false);
    connect(dialog, &QMessageBox::finished, this, [this, dialog, remove] {
        // Only the "Delete all" button clears the history; Cancel, Escape and closing the window
        // leave it as it was.
        if (dialog->clickedButton() == remove && m_library) m_library->setHistory({});
    });
    m_clearDialog = dialog;
    dialog->open();
}

void HistoryView::exportHistory(HistoryExport::Format format)
{
    // Only one save dialog at a time; a second export request while it is held does nothing.
    if (m_saveDialog) return;
    auto* dialog = new QFileDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(HistoryExport::fileFilter(format));
    // The suffix is added when the chosen name lacks one.
    dialog->setDefaultSuffix(format == HistoryExport::Format::markdown ? QStringLiteral("md") : QStringLiteral("json"));
    dialog->setDirectory(HistoryExport::startFolder());
    dialog->selectFile(HistoryExport::defaultFileName(format));
    connect(dialog, &QFileDialog::fileSelected, this, [this, format](const QString& path) {
        if (!path.isEmpty()) exportTo(format, path);
    });
    m_saveDialog = dialog;
    dialog->open();
}

bool HistoryView::exportTo(HistoryExport::Format format, const QString& path)
{
    // When encode returns nothing, the error shown blames an entry that cannot be written as JSON.
    const std::optional<QByteArray> contents =
        HistoryExport::encode(format, m_library ? m_library->history() : QList<TranscriptEntry>{});
    if (!contents) {
        showError(QStringLiteral("An entry holds a value that cannot be written as JSON."));
        return false;
    }
    QString error;
    // Failures are logged with the path and shown in an alert built from the path and error text.
    if (!HistoryExport::save(path, *contents, &error)) {
        qWarning().noquote() << "Tovrin: history export to" << path << "failed:" << error;
        showError(HistoryExport::failureText(path, error));
        return false;
    }
    // The folder is remembered only after a successful save.
    HistoryExport::rememberFolder(path);
    return true;
}

void HistoryView::showError(const QString& description)
{
    auto* alert = new QMessageBox(this);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setIcon(QMessageBox::Critical);
    alert->setTextFormat(Qt::PlainText);
    alert->setWindowTitle(paneTitle);
    alert->setText(QStringLiteral("The history couldn't be exported."));
    alert->setInformativeText(description);
    alert->setAccessibleName(QStringLiteral("The history couldn't be exported."));
    alert->addButton(QMessageBox::Ok)->setAccessibleName(QStringLiteral("OK"));
    // Only the latest alert is kept; earlier ones stay open, each deleting itself when closed.
    m_errorAlert = alert;
    alert->open();
}
