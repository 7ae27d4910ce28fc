#include "ui/kit/Label.h"

#include <QApplication>
#include <QEvent>

Label::Label(const QString& text, const QFont& font, Theme::Tone tone, QWidget* parent)
    : QLabel(parent)
    , m_tone(tone)
{
    setTextFormat(Qt::PlainText);
    setFont(font);
    setText(text);
    applyColor();
}

void Label::setText(const QString& text)
{
    QLabel::setText(text);
    setAccessibleName(text);
}

void Label::setTone(Theme::Tone tone)
{
    m_tone = tone;
    m_color = QColor();
    applyColor();
}

void Label::setColor(const QColor& color)
{
    m_color = color;
    applyColor();
}

QColor Label::textColor() const { return palette().color(QPalette::WindowText); }

bool Label::event(QEvent* event)
{
    const bool handled = QLabel::event(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange
        || event->type() == QEvent::ParentChange)
        applyColor();
    return handled;
}

// The tone is taken from the palette the label would have without its own
// text colour (its parent's, or the application's), so it follows light and dark.
void Label::applyColor()
{
    const QPalette inherited = parentWidget() ? parentWidget()->palette() : QApplication::palette(this);
    const QColor wanted = m_color.isValid() ? m_color : Theme::tone(m_tone, inherited);
    if (palette().color(QPalette::WindowText) == wanted) return;
    // Only the text roles are the label's own; every other role keeps following the parent.
    QPalette own;
    own.setResolveMask(0);
    own.setColor(QPalette::WindowText, wanted);
    own.setColor(QPalette::Text, wanted);
    setPalette(own);
}
