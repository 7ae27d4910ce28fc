#include "ui/shell/ShellStyle.h"

#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"

#include <QPainter>

namespace ShellStyle {

QFont font(TextStyle style, QFont::Weight weight)
{
    switch (style) {
    case TextStyle::caption: return Theme::caption(weight);
    case TextStyle::callout: return Theme::callout(weight);
    case TextStyle::body: return Theme::body(weight);
    case TextStyle::headline: return Theme::headline();
    case TextStyle::title3: return Theme::title3(weight);
    }
    return Theme::body(weight);
}

QPixmap symbol(const QString& name, const QColor& color, int size)
{
    return Symbols::icon(name, color, size);
}

QColor accent()
{
    return Theme::accent();
}

QColor green()
{
    return Theme::whisper();
}

QIcon trayIcon(bool recording)
{
    QPixmap image(44, 36);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(recording ? accent() : QColor(Qt::white));
    painter.drawEllipse(QRectF(8, 3, 28, 28));
    return QIcon(image);
}

}  // namespace ShellStyle
