#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// The text styles and small pieces the shell's windows share.
namespace ShellStyle {
enum class TextStyle { caption, callout, body, headline, title3 };

// The system font at the style's size (logical pixels).
QFont font(TextStyle style, QFont::Weight weight = QFont::Normal);
// Draws the label's text in the secondary (dimmed) colour.
void makeSecondary(QLabel* label);
void makeTertiary(QLabel* label);
// A key cap: the text on a faint rounded plate, drawn at `scale`.
QLabel* keyCap(const QString& text, double scale, QWidget* parent);
}
