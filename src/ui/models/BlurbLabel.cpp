/*
 * Paints the label's text on a single line, cut to the contents width with a trailing ellipsis,
 * and reports a minimum width of zero so layouts may shrink it freely.
 */
#include "ui/models/BlurbLabel.h"

#include <QPainter>

QSize BlurbLabel::minimumSizeHint() const
{
    return {0, Label::minimumSizeHint().height()};
}

void BlurbLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(textColor());
    painter.setFont(font());
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    painter.drawText(area, int(alignment()) | Qt::TextSingleLine, shown);
}
