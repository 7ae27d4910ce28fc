#include "ui/kit/SectionTitle.h"

namespace {
QFont sectionFont()
{
    QFont font = Theme::caption(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, SectionTitle::kTracking);
    return font;
}
}  // namespace

SectionTitle::SectionTitle(const QString& text, QWidget* parent)
    : Label({}, sectionFont(), Theme::Tone::secondary, parent)
{
    setText(text);
}

void SectionTitle::setText(const QString& text)
{
    m_source = text;
    Label::setText(text.toUpper());
    setAccessibleName(text);
}
