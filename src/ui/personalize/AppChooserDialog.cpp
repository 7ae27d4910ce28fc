/*
 * Lists the installed applications that have a name and are not hidden, sorted by name, and lets
 * the user narrow them by substring and pick one with the mouse or the keyboard. match() is the
 * single rule for which row a choice means, used by the Add button's state, by Return and Down in
 * the search field and by chosen().
 */
#include "ui/personalize/AppChooserDialog.h"

#include "ui/kit/PlainToolTip.h"
#include "ui/personalize/AppRuleRow.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int kIconSize = 22;
}  // namespace

AppChooserDialog::AppChooserDialog(const QList<DesktopEntry>& installed, QWidget* parent)
    : QDialog(parent), m_search(new QLineEdit(this)), m_list(new QListWidget(this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    // Entries marked noDisplay or without a name are left out.
    for (const DesktopEntry& entry : installed)
        if (!entry.noDisplay && !entry.name.isEmpty()) m_apps << entry;
    // localeAwareCompare orders names the way the user's locale sorts them.
    std::sort(m_apps.begin(), m_apps.end(), [](const DesktopEntry& a, const DesktopEntry& b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });

    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Add app"));
    setAccessibleName(QStringLiteral("Add app"));
    resize(380, 460);
    auto* column = new QVBoxLayout(this);
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setAccessibleName(QStringLiteral("Search"));
    m_search->installEventFilter(this);
    column->addWidget(m_search);
    m_list->setAccessibleName(QStringLiteral("Applications"));
    m_list->setIconSize(QSize(kIconSize, kIconSize));
    for (qsizetype i = 0; i < m_apps.size(); ++i) {
        auto* item = new QListWidgetItem(appIconOf(m_apps[i]), m_apps[i].name, m_list);
        // Rows are added in m_apps order and never reordered, so the stored index finds the entry
        // in chosen() even while rows are hidden.
        item->setData(Qt::UserRole, int(i));
        item->setToolTip(Kit::plainToolTip(m_apps[i].id));
    }
    column->addWidget(m_list, 1);
    QPushButton* add = m_buttons->button(QDialogButtonBox::Ok);
    add->setText(QStringLiteral("Add"));
    add->setAccessibleName(QStringLiteral("Add"));
    m_buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Cancel"));
    column->addWidget(m_buttons);

    // "Add" takes the match that Return in the search field would take.
    const auto updateAdd = [this, add] { add->setEnabled(match() != nullptr); };
    connect(m_search, &QLineEdit::textChanged, this, [this, updateAdd](const QString& text) {
        narrow(text);
        updateAdd();
    });
    connect(m_list, &QListWidget::itemSelectionChanged, this, updateAdd);
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Run once so Add starts disabled when no application is listed.
    updateAdd();
}

void AppChooserDialog::narrow(const QString& text)
{
    // Case-insensitive substring match; an empty search matches every name and shows all rows.
    for (int row = 0; row < m_list->count(); ++row)
        m_list->item(row)->setHidden(!m_list->item(row)->text().contains(text, Qt::CaseInsensitive));
    // A selection the search hid is no longer the user's choice.
    if (QListWidgetItem* current = m_list->currentItem(); current && current->isHidden()) m_list->clearSelection();
}

QListWidgetItem* AppChooserDialog::match() const
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    // A selection counts only while its row is visible.
    if (!selected.isEmpty() && !selected.first()->isHidden()) return selected.first();
    for (int row = 0; row < m_list->count(); ++row)
        if (!m_list->item(row)->isHidden()) return m_list->item(row);
    return nullptr;
}

std::optional<DesktopEntry> AppChooserDialog::chosen() const
{
    // A rejected or still open dialog gives no choice.
    if (result() != QDialog::Accepted) return std::nullopt;
    const QListWidgetItem* item = match();
    if (!item) return std::nullopt;
    // value() gives an empty entry rather than failing if the index were out of range.
    return m_apps.value(item->data(Qt::UserRole).toInt());
}

// Down in the search field goes on into the list, at the selected match or the first one;
// Return adds that match.
bool AppChooserDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_search || event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (match()) accept();
        // Return is consumed even without a match, so it never reaches the dialog as a press of
        // its default button.
        return true;
    }
    if (key == Qt::Key_Down) {
        if (QListWidgetItem* item = match()) {
            m_list->setCurrentItem(item);
            item->setSelected(true);
            m_list->scrollToItem(item);
        }
        m_list->setFocus(Qt::TabFocusReason);
        return true;
    }
    // Other keys reach the search field as usual.
    return false;
}
