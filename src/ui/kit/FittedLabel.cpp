#include "ui/kit/FittedLabel.h"

#include "ui/kit/PlainToolTip.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <cmath>

namespace {

const QChar kEllipsis(0x2026);
// Disabled text is the same colour, faded, so that it reads as off in any palette.
constexpr qreal kDisabledOpacity = 0.45;

// Hard line breaks of every kind become the layout's own line separator.
QString withLineSeparators(QString text)
{
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    for (const QChar breakChar : {QChar(u'\n'), QChar(u'\r'), QChar(0x2029)})
        text.replace(breakChar, QChar::LineSeparator);
    return text;
}

struct LineRange {
    qsizetype start;
    qsizetype length;
};

// The lines of `text` at `width`, at most `limit` of them (0: all).
QList<LineRange> breakLines(const QString& text, const QFont& font, qreal width, int limit)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<LineRange> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append({line.textStart(), line.textLength()});
        if (limit > 0 && lines.size() >= limit) break;
    }
    layout.endLayout();
    return lines;
}

QString lineText(const QString& text, const LineRange& range)
{
    QString line = text.mid(range.start, range.length);
    while (line.endsWith(QChar::LineSeparator)) line.chop(1);
    return line;
}

}  // namespace

FittedLabel::FittedLabel(const QString& text, const QFont& font, Theme::Tone tone, QWidget* parent)
    : Label(text, font, tone, parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    textChanged();
}

void FittedLabel::setText(const QString& text)
{
    if (text == this->text()) return;
    Label::setText(text);
    textChanged();
}

void FittedLabel::setMaximumLines(int lines)
{
    m_maximumLines = std::max(0, lines);
    textChanged();
}

FittedLabel::Shown FittedLabel::shownAt(int width) const
{
    Shown shown;
    if (width <= 0 || text().isEmpty()) return shown;
    const QString text = withLineSeparators(this->text());
    // One line more than the limit tells whether anything is left over.
    const int probe = m_maximumLines > 0 ? m_maximumLines + 1 : 0;
    const QList<LineRange> lines = breakLines(text, font(), width, probe);
    const qsizetype kept = m_maximumLines > 0 ? std::min<qsizetype>(lines.size(), m_maximumLines) : lines.size();
    for (qsizetype i = 0; i < kept; ++i) shown.lines.append(lineText(text, lines[i]));
    if (kept == lines.size()) return shown;

    // Cut: the last line shown runs on to the end of its paragraph and is elided there.
    shown.cut = true;
    const LineRange& last = lines[kept - 1];
    qsizetype end = text.indexOf(QChar::LineSeparator, last.start);
    const bool paragraphEnds = end >= 0;
    if (!paragraphEnds) end = text.size();
    const QString rest = text.mid(last.start, end - last.start);
    const QFontMetricsF metrics(font());
    QString elided = metrics.elidedText(rest, Qt::ElideRight, width);
    if (elided == rest) elided = metrics.elidedText(rest + kEllipsis, Qt::ElideRight, width);
    if (!elided.endsWith(kEllipsis)) elided = kEllipsis;  // not even one letter fits beside it
    shown.lines.last() = elided;
    return shown;
}

QStringList FittedLabel::shownLines(int width) const { return shownAt(width).lines; }

int FittedLabel::heightForLines(int lines) const
{
    const QMargins margins = contentsMargins();
    return int(std::ceil(QFontMetricsF(font()).lineSpacing() * std::max(1, lines))) + margins.top() + margins.bottom();
}

int FittedLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    return heightForLines(int(shownAt(width - margins.left() - margins.right()).lines.size()));
}

qreal FittedLabel::naturalWidth() const
{
    const QFontMetricsF metrics(font());
    qreal widest = 0;
    for (const QString& line : withLineSeparators(text()).split(QChar::LineSeparator))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// Long text asks for a moderate width only, so that it does not crowd out
// its neighbours in a row; given more, it takes it.
QSize FittedLabel::sizeHint() const
{
    const qreal preferred = QFontMetricsF(font()).averageCharWidth() * kPreferredCharacters;
    const QMargins margins = contentsMargins();
    const int width = int(std::ceil(std::min(naturalWidth(), preferred))) + 1 + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

// Short text keeps its width; anything longer may be squeezed to a few letters.
QSize FittedLabel::minimumSizeHint() const
{
    const qreal least = QFontMetricsF(font()).averageCharWidth() * kLeastCharacters;
    const QMargins margins = contentsMargins();
    const int width = int(std::ceil(std::min(naturalWidth(), least))) + 1;
    return {width + margins.left() + margins.right(), heightForLines(1)};
}

void FittedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    if (!isEnabled()) painter.setOpacity(kDisabledOpacity);
    const QRect area = contentsRect();
    const QFontMetricsF metrics(font());
    const Qt::Alignment horizontal = QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask;
    qreal y = area.top();
    for (const QString& line : shownAt(area.width()).lines) {
        const qreal advance = metrics.horizontalAdvance(line);
        qreal x = area.left();
        if (horizontal & Qt::AlignRight) x = area.right() + 1 - advance;
        else if (horizontal & Qt::AlignHCenter) x = area.left() + (area.width() - advance) / 2;
        painter.drawText(QPointF(x, y + metrics.ascent()), line);
        y += metrics.lineSpacing();
    }
}

void FittedLabel::resizeEvent(QResizeEvent* event)
{
    Label::resizeEvent(event);
    updateCut();
}

void FittedLabel::changeEvent(QEvent* event)
{
    Label::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ContentsRectChange) textChanged();
}

void FittedLabel::textChanged()
{
    updateGeometry();
    updateCut();
    update();
}

void FittedLabel::updateCut()
{
    m_cut = shownAt(contentsRect().width()).cut;
    const QString tip = m_cut ? Kit::plainToolTip(text()) : QString();
    if (toolTip() != tip) setToolTip(tip);
    const QString description = m_cut ? text() : QString();
    if (accessibleDescription() != description) setAccessibleDescription(description);
}
