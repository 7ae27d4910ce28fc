#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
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
// A symbol image tinted with `color`, `size` pixels square.
QPixmap symbol(const QString& name, const QColor& color, int size);
// The brand colours.
QColor accent();
QColor green();
// The tray's duck, at rest or quacking.
QIcon trayIcon(bool recording);
// A key cap: the text on a faint rounded plate, drawn at `scale`.
QLabel* keyCap(const QString& text, double scale, QWidget* parent);
// `content` on the panel look (rounded, faint border), padded on all sides.
QWidget* card(QWidget* content, int padding, QWidget* parent);
// A small heading in capitals.
QLabel* sectionTitle(const QString& text, QWidget* parent);
}
