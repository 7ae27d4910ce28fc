/*
 * Shows one line of plain text cut at the right with "…". The whole text stays in m_full, and
 * QLabel is given only the cut line, which is recomputed on each text change and each resize. The
 * size hints come from the whole text, so a row can offer the natural width and still shrink down
 * to the minimum.
 */
#include "ui/history/ElidedLabel.h"

#include <QFontMetrics>

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text)
{
    m_full = text;
    setAccessibleName(text);
    // The size hint depends on the text, so the layout is told again.
    updateGeometry();
    elide();
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    // The least width is "…" plus two average characters.
    return {metrics.horizontalAdvance(QStringLiteral("…")) + metrics.averageCharWidth() * 2, metrics.height()};
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    // A line is never taken as one paragraph: line breaks inside read as spaces.
    return {metrics.horizontalAdvance(QString(m_full).replace(QLatin1Char('\n'), QLatin1Char(' '))) + 1,
            metrics.height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    QString line = m_full;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // QLabel::setText is called directly, so m_full keeps the whole text; a negative width is
    // clamped to 0.
    QLabel::setText(QFontMetrics(font()).elidedText(line, Qt::ElideRight, std::max(0, width())));
}
