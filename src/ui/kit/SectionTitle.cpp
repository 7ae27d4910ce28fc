/*
 * Makes a heading label that shows its text in capitals. It keeps the text as given for
 * sourceText() and the accessible name.
 */
#include "ui/kit/SectionTitle.h"

QFont SectionTitle::titleFont()
{
    QFont font = Theme::caption(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, SectionTitle::kTracking);
    return font;
}

SectionTitle::SectionTitle(const QString& text, QWidget* parent)
    : Label({}, titleFont(), Theme::Tone::secondary, parent)
{
    // The base label starts empty; this setText also records the source text and the accessible
    // name.
    setText(text);
}

void SectionTitle::setText(const QString& text)
{
    m_source = text;
    Label::setText(text.toUpper());
    setAccessibleName(text);
}
