#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include "ui/kit/Theme.h"

// The monochrome symbol images, tinted when drawn. A symbol is an SVG file
// found through the search prefix "icons:" (the bundled ":/icons/<name>.svg").
namespace Symbols {

// The symbol `name` tinted with `color`, `pixelSize` logical pixels square, at
// `devicePixelRatio` (the application's when 0). An unknown name gives a neutral
// placeholder and one log line per name. Results are cached.
QPixmap icon(const QString& name, const QColor& color, int pixelSize, qreal devicePixelRatio = 0);

// Whether an image for `name` exists.
bool exists(const QString& name);

// The names asked for that have no image, in the order they were first asked.
QStringList missingNames();

}  // namespace Symbols

// A widget that shows one symbol, square, in a colour of its own or in one of
// the palette's tones (primary unless set), centred in its rectangle.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    explicit SymbolView(const QString& name = {}, int pixelSize = 16, QWidget* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    int pixelSize() const { return m_pixelSize; }
    void setPixelSize(int pixelSize);
    // A fixed colour; replaces the tone.
    void setColor(const QColor& color);
    // A palette tone that follows light and dark; replaces a fixed colour.
    void setTone(Theme::Tone tone);
    QColor effectiveColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    int m_pixelSize;
    QColor m_color;  // invalid: use m_tone
    Theme::Tone m_tone = Theme::Tone::primary;
};
