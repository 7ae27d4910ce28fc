/*
 * Draws a panel behind its children: paintEvent fills a rounded path with the palette's base
 * colour at reduced opacity, then strokes a one-pixel border inside it whose colour follows the
 * highlighted flag. The padding lives in the widget's own contents margins, so the column layout
 * keeps zero margins and content sits inset on every side. Kit::card builds a card and places an
 * existing widget in its column.
 */
#include "ui/kit/Card.h"

#include <QPainter>
#include <QVBoxLayout>

#include "ui/kit/ContinuousShape.h"
#include "ui/kit/Theme.h"

Card::Card(bool highlighted, int padding, QWidget* parent)
    : QWidget(parent)
    , m_highlighted(highlighted)
    , m_padding(padding)
    , m_column(new QVBoxLayout(this))
{
    // The padding is the widget's margin, not the layout's, so setPadding can change it without
    // touching the column.
    setContentsMargins(padding, padding, padding, padding);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
}

void Card::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted) return;
    m_highlighted = highlighted;
    update();
}

void Card::setPadding(int padding)
{
    if (padding == m_padding) return;
    m_padding = padding;
    setContentsMargins(padding, padding, padding, padding);
}

QColor Card::backgroundColor() const { return Theme::withOpacity(palette().color(QPalette::Base), kBackgroundOpacity); }

QColor Card::borderColor() const
{
    return m_highlighted ? Theme::withOpacity(Theme::accent(), kHighlightedBorderOpacity)
                         : Theme::withOpacity(Theme::primary(palette()), kBorderOpacity);
}

void Card::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.fillPath(ContinuousShape::roundedRect(bounds, kRadius), backgroundColor());
    // The outline is inset by half the 1-pixel pen and its radius reduced by 0.5, so the stroke
    // lies inside the filled shape and follows its curve.
    const QRectF inner = ContinuousShape::strokeRect(bounds, 1);
    painter.setPen(QPen(borderColor(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ContinuousShape::roundedRect(inner, kRadius - 0.5));
}

namespace Kit {

Card* card(QWidget* content, bool highlighted, int padding, QWidget* parent)
{
    auto* card = new Card(highlighted, padding, parent);
    card->column()->addWidget(content);
    return card;
}

}  // namespace Kit
