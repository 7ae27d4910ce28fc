/*
 * A flat menu entry painted by hand: a 14 px icon centred in an 18 px column, the title 10 px
 * after that column, and an optional shortcut at the right. Hovering the pointer or giving the row
 * focus draws a faint rounded highlight behind it.
 */
#include "ui/shell/MenuRow.h"

#include "ui/shell/ShellStyle.h"
#include "ui/kit/Theme.h"

#include <QPainter>
#include <QPainterPath>

MenuRow::MenuRow(const QString& title, const QString& icon, const QString& shortcut, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_shortcut(shortcut)
{
    setText(title);
    setAccessibleName(title);
    // Assistive tools also hear the shortcut, as the row's description.
    if (!shortcut.isEmpty()) setAccessibleDescription(shortcut);
    setFont(ShellStyle::font(ShellStyle::TextStyle::body));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // WA_Hover enables the hover tracking that the pointer highlight depends on.
    setAttribute(Qt::WA_Hover);
}

QSize MenuRow::sizeHint() const
{
    // The height is the font's line height plus the 6 px top and bottom insets that paintEvent
    // uses.
    return {296, fontMetrics().height() + 12};
}

void MenuRow::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void MenuRow::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void MenuRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = Theme::primary(palette());
    if (m_hovering || hasFocus()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 7, 7);
        QColor fill = primary;
        fill.setAlphaF(0.08f);
        painter.fillPath(shape, fill);
    }
    const QRect area = rect().adjusted(10, 6, -10, -6);
    const QColor secondary = Theme::secondary(palette());
    const int iconSize = 14;
    // The icon sits (18 − 14) / 2 = 2 px into its column and 1 px below the vertical centre.
    painter.drawPixmap(QRect(area.left() + (18 - iconSize) / 2, area.center().y() - iconSize / 2 + 1, iconSize, iconSize),
                       ShellStyle::symbol(m_icon, secondary, iconSize));
    painter.setPen(primary);
    painter.setFont(font());
    painter.drawText(area.adjusted(18 + 10, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (m_shortcut.isEmpty()) return;
    painter.setPen(Theme::tertiary(palette()));
    // The shortcut is right-aligned in the same padded area as the title, in the tertiary tone.
    painter.drawText(area, Qt::AlignVCenter | Qt::AlignRight, m_shortcut);
}
