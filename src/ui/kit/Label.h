#pragma once

#include <QLabel>

#include "ui/kit/Theme.h"

// A plain-text label in one of the kit's text styles and tones. Its colour
// follows the palette (light or dark) unless a fixed colour is set. Its
// accessible name is its text.
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(const QString& text = {}, const QFont& font = Theme::body(), Theme::Tone tone = Theme::Tone::primary,
                   QWidget* parent = nullptr);

    void setText(const QString& text);
    void setTone(Theme::Tone tone);
    // A fixed colour; an invalid colour returns to the tone.
    void setColor(const QColor& color);
    QColor textColor() const;

protected:
    bool event(QEvent* event) override;

private:
    void applyColor();

    Theme::Tone m_tone;
    QColor m_color;
};
