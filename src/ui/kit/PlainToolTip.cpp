/*
 * Wraps the text, HTML-escaped, in a pre-wrap paragraph; empty text gives no tooltip.
 */
#include "ui/kit/PlainToolTip.h"

QString Kit::plainToolTip(const QString& text)
{
    if (text.isEmpty()) return {};
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}
