/*
 * Provides the widgets of one per-app rule row and the icon lookup they share. appIconOf turns a
 * desktop entry's Icon into a QIcon, AppIcon paints it at a fixed size with a symbol fallback, and
 * AppRuleRow lays out icon, name, Send box, an eliding mode picker and a remove button. setRule
 * and setModes redraw the row with signals blocked, so only user actions emit sendToggled and
 * modeChosen.
 */
#include "ui/personalize/AppRuleRow.h"

#include "ui/kit/FittedLabel.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/ReadableCheckBox.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace {
constexpr int kIconSize = 22;

// Returns a pointer into entries, valid only while that list is unchanged, or nullptr when no id
// matches.
const DesktopEntry* findEntry(const QList<DesktopEntry>& entries, const QString& id)
{
    for (const DesktopEntry& entry : entries)
        if (entry.id == id) return &entry;
    return nullptr;
}

// A drop-down whose shown choice ends in "…" when it is wider than the box.
class ElidingPicker : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    // The box is drawn first, then the label alone with its text cut to the edit field's width, so
    // a long mode name ends in an ellipsis.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width());
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

// True only when the picker holds the same ids and names in the same order.
bool sameModes(const QComboBox* picker, const QList<Mode>& modes)
{
    if (picker->count() != modes.size()) return false;
    for (int i = 0; i < picker->count(); ++i)
        if (picker->itemData(i).toString() != modes[i].id || picker->itemText(i) != modes[i].name) return false;
    return true;
}
}  // namespace

QIcon appIconOf(const DesktopEntry& entry)
{
    if (entry.icon.isEmpty()) return {};
    // An absolute path is read as an image file; anything else is a theme name.
    if (QFileInfo(entry.icon).isAbsolute()) return QFileInfo(entry.icon).isFile() ? QIcon(entry.icon) : QIcon();
    // A relative path with a slash is neither a file nor a theme name, so it gives no icon.
    if (entry.icon.contains(u'/')) return {};
    return QIcon::fromTheme(entry.icon);
}

AppIcon::AppIcon(const QString& bundleID, const QList<DesktopEntry>& installed, QWidget* parent) : QWidget(parent)
{
    setFixedSize(kIconSize, kIconSize);
    if (const DesktopEntry* entry = findEntry(installed, bundleID)) {
        m_found = true;
        m_icon = appIconOf(*entry);
    }
    // A theme name the theme lacks yields a null pixmap, which also falls back to the symbol.
    if (m_icon.isNull() || m_icon.pixmap(kIconSize).isNull())
        m_icon = QIcon(Symbols::icon(QStringLiteral("app.dashed"), Theme::secondary(), kIconSize, devicePixelRatioF()));
}

QPixmap AppIcon::shownPixmap() const
{
    // Disabled mode greys the icon while the widget is disabled.
    return m_icon.pixmap(QSize(kIconSize, kIconSize), devicePixelRatioF(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
}

void AppIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), shownPixmap());
}

void AppIcon::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The pixmap depends on isEnabled(), so an enable change needs a repaint.
    if (event->type() == QEvent::EnabledChange) update();
}

AppRuleRow::AppRuleRow(const AppRule& rule, const QList<DesktopEntry>& installed, QWidget* parent)
    : QWidget(parent), m_rule(rule), m_installed(installed)
{
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    m_icon = new AppIcon(rule.bundleID, installed, this);
    line->addWidget(m_icon);
    m_name = new FittedLabel({}, Theme::body(), Theme::Tone::primary, this);
    m_name->setMaximumLines(1);
    line->addWidget(m_name, 1, Qt::AlignVCenter);

    m_send = new QCheckBox(QStringLiteral("Send"), this);
    ReadableCheckBox::apply(m_send);
    m_send->setAccessibleName(QStringLiteral("Send"));
    m_send->setToolTip(QStringLiteral("Press Return after dictating, so the message is sent as soon as you let go "
                                      "of the key"));
    line->addWidget(m_send);

    m_picker = new ElidingPicker(this);
    m_picker->setFixedWidth(kPickerWidth);
    line->addWidget(m_picker);

    m_remove = new QPushButton(QIcon(Symbols::icon(QStringLiteral("minus.circle"), Theme::secondary(), 16)), {}, this);
    m_remove->setFlat(true);
    m_remove->setAutoDefault(false);
    m_remove->setToolTip(QStringLiteral("Remove"));
    FocusRing::showOn(m_remove);
    line->addWidget(m_remove);

    connect(m_send, &QCheckBox::toggled, this, &AppRuleRow::sendToggled);
    connect(m_picker, &QComboBox::activated, this,
            [this](int index) { emit modeChosen(m_picker->itemData(index).toString()); });
    connect(m_remove, &QPushButton::clicked, this, &AppRuleRow::removeRequested);
    // m_rule already equals rule here, so this keeps the icon made above and fills the texts,
    // check box and picker.
    setRule(rule);
}

void AppRuleRow::setRule(const AppRule& rule)
{
    if (rule.bundleID != m_rule.bundleID) {
        auto* icon = new AppIcon(rule.bundleID, m_installed, this);
        // replaceWidget hands back the layout item that held the old icon; that item and the old
        // widget are both deleted.
        delete layout()->replaceWidget(m_icon, icon);
        delete m_icon;
        m_icon = icon;
    }
    m_rule = rule;
    setAccessibleName(rule.appName);
    m_name->setText(rule.appName);
    m_send->setAccessibleDescription(rule.appName);
    m_picker->setAccessibleName(QStringLiteral("Mode for ") + rule.appName);
    m_remove->setAccessibleName(QStringLiteral("Remove ") + rule.appName);
    // Blocked so setting the box from the rule does not emit sendToggled and write the rule back.
    const QSignalBlocker blocker(m_send);
    m_send->setChecked(rule.autoSubmit);
    selectMode();
}

void AppRuleRow::setModes(const QList<Mode>& modes)
{
    // An unchanged list is not rebuilt, so the picker is not cleared.
    if (sameModes(m_picker, modes)) return;
    const QSignalBlocker blocker(m_picker);
    m_picker->clear();
    for (const Mode& mode : modes) m_picker->addItem(mode.name, mode.id);
    selectMode();
}

// An id that names no mode shows no selection; the rule keeps it until the user picks one.
void AppRuleRow::selectMode()
{
    const QSignalBlocker blocker(m_picker);
    const int index = m_picker->findData(m_rule.modeID);
    // findData gives -1 for an unknown id, and index -1 leaves the picker showing nothing.
    if (m_picker->currentIndex() != index) m_picker->setCurrentIndex(index);
}
