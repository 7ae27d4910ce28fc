/*
 * Draws the accent focus ring. paint() strokes a given path in the accent colour at kWidth.
 * showOn() puts one shared filter on a widget. While the widget has the focus, the filter lets the
 * widget paint first, then strokes a rounded rectangle inset by half the ring width.
 */
#include "ui/kit/FocusRing.h"

#include "ui/kit/Theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace {

// Lets the widget paint itself, then draws the ring over it.
class RingPainter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        // sendEvent passes the event through this filter again. m_painting lets that inner pass
        // reach the widget instead of recursing.
        if (!widget || event->type() != QEvent::Paint || !widget->hasFocus() || m_painting) return false;
        m_painting = true;
        QCoreApplication::sendEvent(widget, event);
        m_painting = false;
        QPainter painter(widget);
        // With kWidth 2 the inset is 1, so the whole stroke stays inside the widget's rect.
        const qreal in = FocusRing::kWidth / 2;
        QPainterPath ring;
        ring.addRoundedRect(QRectF(widget->rect()).adjusted(in, in, -in, -in), 6, 6);
        FocusRing::paint(painter, ring);
        // True, so the widget does not paint a second time over the ring.
        return true;
    }

private:
    bool m_painting = false;
};

}  // namespace

QColor FocusRing::color() { return Theme::accent(); }

void FocusRing::paint(QPainter& painter, const QPainterPath& ring)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color(), kWidth));
    painter.drawPath(ring);
    painter.restore();
}

void FocusRing::showOn(QWidget* widget)
{
    static auto* painter = new RingPainter;
    widget->installEventFilter(painter);
}
