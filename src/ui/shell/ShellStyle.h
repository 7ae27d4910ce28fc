#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QWidget;

// The text styles, colours and symbols the shell's windows draw with, taken
// from the interface kit.
namespace ShellStyle {
enum class TextStyle { caption, callout, body, headline, title3 };

// The system font at the style's size (logical pixels).
QFont font(TextStyle style, QFont::Weight weight = QFont::Normal);
// A symbol image tinted with `color`, `size` pixels square.
QPixmap symbol(const QString& name, const QColor& color, int size);
// The brand colours.
QColor accent();
QColor green();
}
