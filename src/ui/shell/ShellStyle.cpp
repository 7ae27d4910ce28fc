/*
 * Thin wrappers that route the shell's fonts, symbols and colours to the interface kit's Theme and
 * Symbols.
 */
#include "ui/shell/ShellStyle.h"

#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"


namespace ShellStyle {

QFont font(TextStyle style, QFont::Weight weight)
{
    switch (style) {
    case TextStyle::caption: return Theme::caption(weight);
    case TextStyle::callout: return Theme::callout(weight);
    case TextStyle::body: return Theme::body(weight);
    // The headline ignores the requested weight.
    case TextStyle::headline: return Theme::headline();
    case TextStyle::title3: return Theme::title3(weight);
    }
    // Reached only for a value outside the enum; it falls back to body text.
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

}  // namespace ShellStyle
