#include "ui/shell/ShellStyle.h"

#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"
#include "ui/mascot/MenuBarIcon.h"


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
    // The duck in the text colour of the desktop's theme, at 1x and 2x.
    const QColor color = Theme::primary();
    QIcon icon;
    for (qreal ratio : {1.0, 2.0}) icon.addPixmap(QPixmap::fromImage(MenuBarIcon::image(recording, ratio, color)));
    return icon;
}

}  // namespace ShellStyle
