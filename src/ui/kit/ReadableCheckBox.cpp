#include "ui/kit/ReadableCheckBox.h"

#include "ui/kit/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>

namespace {

// The application's style, with the box of a check box outlined in dark palettes.
class OutlinedIndicatorStyle final : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element != PE_IndicatorCheckBox || !Theme::isDark(option->palette)) return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(Theme::withOpacity(option->palette.color(QPalette::WindowText), 0.5), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        painter->restore();
    }
};

}  // namespace

namespace ReadableCheckBox {

void apply(QCheckBox* box)
{
    // One style for every check box, following the application's style; it
    // goes with the application, after the widgets.
    static QPointer<OutlinedIndicatorStyle> style;
    if (!style) {
        style = new OutlinedIndicatorStyle;
        style->setParent(qApp);
    }
    box->setStyle(style);
}

}  // namespace ReadableCheckBox
