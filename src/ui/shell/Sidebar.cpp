/*
 * Builds the sidebar list from Panes::all, adding a header row each time the section changes, and
 * tags each pane row with its enum value under a custom role; a header row is known by lacking
 * that data. User changes of the selection are reported through chosen, while select() sets the
 * selection with m_selecting raised so nothing is emitted. m_shown remembers the last pane so a
 * click on a header can be undone, and a key filter steers the arrow keys past headers.
 */
#include "ui/shell/Sidebar.h"

#include "ui/shell/ShellStyle.h"
#include "ui/shell/SidebarFooter.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

namespace {
// Holds the pane's integer value. Header items leave it unset, which is how every method here
// tells headers from panes.
constexpr int paneRole = Qt::UserRole + 1;

QIcon symbolIcon(const QString& symbol)
{
    const QPixmap image = Symbols::icon(symbol, Theme::accent(), 16);
    QIcon icon(image);
    // The same image for the selected state keeps the accent symbol in place of a style-tinted one
    // while the row is highlighted.
    icon.addPixmap(image, QIcon::Selected);
    return icon;
}

// The selected row in a soft accent, so its accent symbol stays visible.
void applySelectionColors(QListWidget* list)
{
    QPalette palette = QApplication::palette(list);
    palette.setColor(QPalette::Highlight, Theme::withOpacity(Theme::accent(), 0.22));
    // Selected text keeps the normal text colour, readable on the pale 22% accent.
    palette.setColor(QPalette::HighlightedText, palette.color(QPalette::Text));
    list->setPalette(palette);
}

void addHeader(QListWidget* list, const QString& text)
{
    auto* item = new QListWidgetItem(text, list);
    // Enabled but not selectable: a click can make it the current item but never selects it.
    item->setFlags(Qt::ItemIsEnabled);
    item->setFont(ShellStyle::font(ShellStyle::TextStyle::caption, QFont::DemiBold));
    item->setForeground(Theme::secondary(list->palette()));
    item->setData(Qt::AccessibleTextRole, text);
    item->setSizeHint(QSize(0, 28));
}
}  // namespace

Sidebar::Sidebar(const UiEnvironment& env, QWidget* parent)
    : QWidget(parent), m_list(new QListWidget(this)), m_footer(new SidebarFooter(env, this))
{
    setAccessibleName(QStringLiteral("Sidebar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_list->setAccessibleName(QStringLiteral("Panes"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setIconSize(QSize(16, 16));
    m_list->setFont(ShellStyle::font(ShellStyle::TextStyle::body));
    m_list->setSpacing(1);
    m_list->viewport()->setAutoFillBackground(false);
    applySelectionColors(m_list);
    // Reapplied on each appearance change, since the palette holds the theme's colours as they
    // were when it was set.
    connect(Theme::Appearance::instance(), &Theme::Appearance::changed, m_list, [this] { applySelectionColors(m_list); });
    QString section;
    for (Pane pane : Panes::all()) {
        // Home, History and Files have an empty section, equal to the starting empty string, so
        // they get no header; Dictionary's "Personalize" differs and adds a header before it.
        if (Panes::section(pane) != section) {
            section = Panes::section(pane);
            addHeader(m_list, section);
        }
        auto* item = new QListWidgetItem(symbolIcon(Panes::symbol(pane)), Panes::title(pane), m_list);
        item->setData(paneRole, static_cast<int>(pane));
        item->setData(Qt::AccessibleTextRole, Panes::title(pane));
        item->setSizeHint(QSize(0, 28));
    }
    column->addWidget(m_list, 1);
    column->addWidget(m_footer);

    m_list->installEventFilter(this);
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        // Raised by select(), so selection set from code is not echoed back as a user choice.
        if (m_selecting) return;
        const std::optional<Pane> pane = selected();
        // A click on a section header is no choice: the pane stays selected.
        const QListWidgetItem* current = m_list->currentItem();
        // select(m_shown) restores the previous row with m_selecting raised, so no chosen signal
        // fires for the header click.
        if (!pane && current && !current->data(paneRole).isValid()) return select(m_shown);
        m_shown = pane;
        emit chosen(pane);
    });
}

std::optional<Pane> Sidebar::selected() const
{
    const QList<QListWidgetItem*> items = m_list->selectedItems();
    if (items.isEmpty()) return std::nullopt;
    const QVariant pane = items.first()->data(paneRole);
    if (!pane.isValid()) return std::nullopt;
    return static_cast<Pane>(pane.toInt());
}

void Sidebar::select(std::optional<Pane> pane)
{
    m_shown = pane;
    m_selecting = true;
    // Clearing first means nullopt, or a pane with no row, leaves nothing selected; the loop runs
    // only when a pane is given.
    m_list->clearSelection();
    for (int row = 0; pane && row < m_list->count(); ++row) {
        QListWidgetItem* item = m_list->item(row);
        if (item->data(paneRole).isValid() && static_cast<Pane>(item->data(paneRole).toInt()) == *pane) {
            m_list->setCurrentItem(item);
            item->setSelected(true);
        }
    }
    m_selecting = false;
}

// The arrow keys go from pane to pane over the section headers: a header is never the current
// row, so the detail keeps its pane while the keys move.
bool Sidebar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_list || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keys held with any modifier other than the keypad go to the list's own handling.
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    int step = 0;
    int from = m_list->currentRow();
    switch (key->key()) {
    case Qt::Key_Down: step = 1; break;
    case Qt::Key_Up: step = -1; break;
    // Home and PageUp search downward from before the first row, End and PageDown upward from past
    // the last, so they land on the first or last pane row.
    case Qt::Key_Home: case Qt::Key_PageUp: step = 1; from = -1; break;
    case Qt::Key_End: case Qt::Key_PageDown: step = -1; from = m_list->count(); break;
    default: return false;
    }
    // Header rows are skipped; if no pane row lies that way the current row stays and the key is
    // still consumed.
    for (int row = from + step; row >= 0 && row < m_list->count(); row += step) {
        if (!m_list->item(row)->data(paneRole).isValid()) continue;
        // In single-selection mode this also selects the row, so the move reaches chosen through
        // itemSelectionChanged.
        m_list->setCurrentRow(row);
        break;
    }
    return true;
}
