#include "ui/kit/FittedLabel.h"

#include "ui/kit/PlainToolTip.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

const QChar kEllipsis(0x2026);
// Disabled text is the same colour, faded, so that it reads as off in any palette.
constexpr qreal kDisabledOpacity = 0.45;
// Beyond the preferred width a line's width no longer matters: only this much of it is measured.
constexpr qsizetype kMeasuredCharacters = FittedLabel::kPreferredCharacters * 8;

bool isBreak(QChar c) { return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator; }

// Hard line breaks of every kind become the layout's own line separator.
QString withLineSeparators(QString text)
{
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    for (const QChar breakChar : {QChar(u'\n'), QChar(u'\r'), QChar(0x2029)})
        text.replace(breakChar, QChar::LineSeparator);
    return text;
}

// The start of a text that holds its first `lines` lines whatever the width:
// up to its `lines`-th line break, and no longer than such lines can be, so
// that a huge text costs no more to lay out than a short one.
QStringView firstLines(QStringView text, int lines, int width, const QFontMetrics& metrics)
{
    qsizetype end = 0;
    for (int i = 0; i < lines && end < text.size(); ++i) {
        const qsizetype next = text.indexOf(u'\n', end);
        end = next < 0 ? text.size() : next + 1;
    }
    // A line holds at most as many characters as the narrowest one fits in the width (and some to spare).
    const qsizetype most = qsizetype(lines) * (qsizetype(width) / std::max(1, metrics.horizontalAdvance(u'.')) + 64);
    qsizetype length = std::min(end, most);
    if (length < text.size() && length > 0 && text[length - 1].isHighSurrogate()) --length;  // never half a character
    return text.left(length);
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

// A line as laid out, with the blanks it ends with (they keep the words apart
// when the lines are selected and copied) but without its line break.
QString lineText(const QString& text, const LineRange& range)
{
    QString line = text.mid(range.start, range.length);
    while (line.endsWith(QChar::LineSeparator)) line.chop(1);
    return line;
}

// Blanks at the end of a line take no room on screen.
QString withoutTrailingBlanks(QString line)
{
    while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
    return line;
}

QStringList visibleLines(QStringList lines)
{
    for (QString& line : lines) line = withoutTrailingBlanks(line);
    return lines;
}

}  // namespace

FittedLabel::FittedLabel(const QString& text, const QFont& font, Theme::Tone tone, QWidget* parent)
    : Label(text, font, tone, parent)
    , m_text(text)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    textChanged();
}

void FittedLabel::setText(const QString& text)
{
    if (text == m_text) return;
    m_text = text;
    // Selectable, the label itself holds only the shown lines (see updateCut).
    if (m_selectable) setAccessibleName(text);
    else Label::setText(text);
    textChanged();
}

void FittedLabel::setMaximumLines(int lines)
{
    m_maximumLines = std::max(0, lines);
    textChanged();
}

void FittedLabel::setSelectable(bool selectable)
{
    if (selectable == m_selectable) return;
    m_selectable = selectable;
    // What can be selected is what QLabel holds and paints: the shown lines while selectable.
    QLabel::setText(selectable ? QString() : m_text);
    setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                       : Qt::NoTextInteraction);
    setAlignment((alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
    textChanged();
}

QStringList FittedLabel::clamp(const QString& text, const QFont& font, int width, int maximumLines)
{
    return visibleLines(fit(text, font, width, std::max(0, maximumLines)).lines);
}

FittedLabel::Shown FittedLabel::fit(const QString& whole, const QFont& font, int width, int maximumLines)
{
    Shown shown;
    // Trailing blanks and line breaks make no lines of their own.
    qsizetype end = whole.size();
    while (end > 0 && whole[end - 1].isSpace()) --end;
    if (width <= 0 || end == 0) return shown;
    const QStringView trimmed = QStringView(whole).left(end);
    // One line more than the limit tells whether anything is left over.
    const int probe = maximumLines > 0 ? maximumLines + 1 : 0;
    const QStringView start = probe > 0 ? firstLines(trimmed, probe, width, QFontMetrics(font)) : trimmed;
    const QString text = withLineSeparators(start.toString());
    const QList<LineRange> lines = breakLines(text, font, width, probe);
    const qsizetype kept = maximumLines > 0 ? std::min<qsizetype>(lines.size(), maximumLines) : lines.size();
    for (qsizetype i = 0; i < kept; ++i) shown.lines.append(lineText(text, lines[i]));
    if (kept == 0 || (kept == lines.size() && start.size() == trimmed.size())) return shown;

    // Cut: the last line shown runs on to the end of its paragraph and is elided there.
    shown.cut = true;
    const LineRange& last = lines[kept - 1];
    qsizetype paragraphEnd = text.indexOf(QChar::LineSeparator, last.start);
    if (paragraphEnd < 0) paragraphEnd = text.size();
    const QString rest = text.mid(last.start, paragraphEnd - last.start);
    const QFontMetricsF metrics(font);
    QString elided = metrics.elidedText(rest, Qt::ElideRight, width);
    if (elided == rest) elided = metrics.elidedText(withoutTrailingBlanks(rest) + kEllipsis, Qt::ElideRight, width);
    if (!elided.endsWith(kEllipsis)) elided = kEllipsis;  // not even one letter fits beside it
    shown.lines.last() = elided;
    return shown;
}

QStringList FittedLabel::shownLines(int width) const { return visibleLines(shownAt(width).lines); }

// Painted here, lines lie a line spacing apart; selectable, QLabel lays them
// out itself, each line a whole number of pixels high.
int FittedLabel::heightForLines(const QStringList& lines) const
{
    const QMargins margins = contentsMargins();
    int height = 0;
    if (m_selectable) {
        QString laidOut = lines.join(u'\n');
        if (laidOut.isEmpty()) laidOut = QStringLiteral(" ");  // an empty line is as high as any
        height = fontMetrics().boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), Qt::AlignLeft | Qt::AlignTop,
                                            laidOut).height();
    } else {
        height = int(std::ceil(QFontMetricsF(font()).lineSpacing() * std::max<qsizetype>(1, lines.size())));
    }
    return height + margins.top() + margins.bottom();
}

int FittedLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    return heightForLines(shownAt(width - margins.left() - margins.right()).lines);
}

// The widest of the text's own lines; with a line limit, of those that can show.
qreal FittedLabel::naturalWidth() const
{
    const QFontMetricsF metrics(font());
    const QStringView text(m_text);
    qreal widest = 0;
    qsizetype start = 0;
    for (int paragraph = 0; start <= text.size(); ++paragraph) {
        if (m_maximumLines > 0 && paragraph > m_maximumLines) break;
        qsizetype end = start;
        while (end < text.size() && !isBreak(text[end])) ++end;
        const QStringView line = text.mid(start, std::min(end - start, kMeasuredCharacters));
        widest = std::max(widest, metrics.horizontalAdvance(line.toString()));
        if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ++end;
        start = end + 1;
    }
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
    return {width + margins.left() + margins.right(), heightForLines({})};
}

void FittedLabel::paintEvent(QPaintEvent* event)
{
    // Selectable, QLabel paints the shown lines itself, with the selection.
    if (m_selectable) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    if (!isEnabled()) painter.setOpacity(kDisabledOpacity);
    const QRect area = contentsRect();
    const QFontMetricsF metrics(font());
    const Qt::Alignment horizontal = QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask;
    qreal y = area.top();
    for (const QString& line : shownLines(area.width())) {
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
    const Shown shown = shownAt(contentsRect().width());
    m_cut = shown.cut;
    if (m_selectable) {
        const QString lines = shown.lines.join(u'\n');
        if (QLabel::text() != lines) QLabel::setText(lines);
    }
    const QString whole = m_cut ? m_text.left(kMostDescribedCharacters) : QString();
    // Over selectable text a tooltip would cover what the user is selecting.
    const QString tip = m_selectable ? QString() : Kit::plainToolTip(whole);
    if (toolTip() != tip) setToolTip(tip);
    if (accessibleDescription() != whole) setAccessibleDescription(whole);
}
