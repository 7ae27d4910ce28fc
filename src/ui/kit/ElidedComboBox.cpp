/*
 * Paints the combo box frame as usual, then draws the label with the current text elided to the
 * room left in the edit field. The same elided text decides the tooltip. It is set only when the
 * text was cut, and updated on text changes and resizes.
 */
#include "ui/kit/ElidedComboBox.h"

#include "ui/kit/PlainToolTip.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

ElidedComboBox::ElidedComboBox(QWidget* parent)
    : QComboBox(parent)
{
    connect(this, &QComboBox::currentTextChanged, this, &ElidedComboBox::updateToolTip);
}

int ElidedComboBox::textRoom() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // An icon takes its width plus 4 pixels of the field; 2 more pixels are kept free, and the
    // room is never negative.
    const int icon = option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4;
    return std::max(0, field.width() - icon - 2);
}

QString ElidedComboBox::shownText() const
{
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, textRoom());
}

void ElidedComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void ElidedComboBox::resizeEvent(QResizeEvent* event)
{
    QComboBox::resizeEvent(event);
    updateToolTip();
}

void ElidedComboBox::updateToolTip()
{
    const QString tip = shownText() != currentText() ? Kit::plainToolTip(currentText()) : QString();
    if (toolTip() != tip) setToolTip(tip);
}
