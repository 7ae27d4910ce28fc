#include "ui/history/HistoryDelegate.h"

#include "ui/history/EntryCaption.h"
#include "ui/history/EntryTextEditor.h"
#include "ui/history/HistoryModel.h"
#include "ui/kit/Card.h"
#include "ui/kit/ContinuousShape.h"
#include "ui/kit/PlainToolTip.h"
#include "ui/kit/SectionTitle.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QtMath>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

namespace {

QFont headingFont()
{
    QFont font = Theme::caption(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, SectionTitle::kTracking);
    return font;
}

bool flag(const QModelIndex& index, int role) { return index.data(role).toBool(); }

// How far the card reaches beyond an entry row: the padding at its ends.
int cardTop(const QModelIndex& index) { return flag(index, HistoryModel::FirstInDayRole) ? HistoryDelegate::kCardPadding : 0; }
int cardBottom(const QModelIndex& index)
{
    return flag(index, HistoryModel::LastInDayRole) ? HistoryDelegate::kCardPadding : 0;
}

}  // namespace

HistoryDelegate::HistoryDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
    view->installEventFilter(this);
}

// The delegate watches the view for font changes; the view's own keys and focus are none of its
// business. (The base class's filter is meant for editors: on the view it took Tab, Backtab and
// Escape, and a focus change or Return made the view close the view itself as an editor.)
// From the editor over a row, Tab and Shift+Tab close it and go on from the list, as from any
// control, instead of opening the next row's text.
bool HistoryDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view) {
        if (event->type() == QEvent::ApplicationFontChange || event->type() == QEvent::FontChange) m_fonts.reset();
        return false;
    }
    if (event->type() == QEvent::KeyPress && m_editor && watched == m_editor.data()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            emit closeEditor(m_editor, QAbstractItemDelegate::NoHint);
            QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers());
            QCoreApplication::sendEvent(m_view, &again);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

const HistoryDelegate::Fonts& HistoryDelegate::fonts() const
{
    if (!m_fonts) {
        const QFont body = Theme::body();
        const QFontMetricsF metrics(body);
        // Lines are spaced as a plain text editor spaces its paragraphs (each rounded up to whole
        // pixels), so that the editor over a row matches the row line for line.
        const int line = qCeil(metrics.ascent() + metrics.descent() + std::max<qreal>(0, metrics.leading()));
        m_fonts = Fonts{body, line, metrics.ascent(), QFontMetrics(Theme::caption()).height(),
                        QFontMetrics(headingFont()).height()};
    }
    return *m_fonts;
}

int HistoryDelegate::width() const { return m_view->viewport()->width(); }

// The text leaves room for a scroll bar whether one shows or not: when one comes or goes, no
// row has to be measured again (a long history would be measured twice on opening).
int HistoryDelegate::textWidth() const
{
    const int bar = m_view->verticalScrollBar()->isVisible()
                      ? 0
                      : m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_view->verticalScrollBar());
    return std::max(40, width() - bar - 2 * kCardPadding - kColumnSpacing - kButtonSize);
}

const CharacterWidths& HistoryDelegate::widths() const
{
    const QFont& font = fonts().body;
    if (!m_widths || m_widths->font() != font) {
        m_widths = std::make_unique<CharacterWidths>(font);
        m_measures.clear();
        m_placed.clear();
        m_laid.clear();
        m_laidOrder.clear();
    }
    return *m_widths;
}

int HistoryDelegate::lineHeight() const { return fonts().lineHeight; }

namespace {

// The part of a text a row shows: the whole text up to the bound, never
// ending between the two halves of a character.
QStringView shownPart(const QString& text)
{
    qsizetype size = std::min<qsizetype>(text.size(), HistoryDelegate::kShownCharacters);
    if (size < text.size() && size > 0 && text[size - 1].isHighSurrogate()) --size;
    return QStringView(text).left(size);
}

WrappedText wrapShown(const QString& text, int width, const CharacterWidths& widths)
{
    const QStringView shown = shownPart(text);
    WrappedText wrapped = TextWrap::wrap(shown, width, widths, HistoryDelegate::kShownLines);
    if (shown.size() < text.size()) wrapped.cut = true;
    return wrapped;
}

}  // namespace

int HistoryDelegate::lineCount(const QModelIndex& index) const
{
    const auto* model = qobject_cast<const HistoryModel*>(index.model());
    const TranscriptEntry* entry = model ? model->entry(index.row()) : nullptr;
    return entry ? lineCount(*entry) : 1;
}

int HistoryDelegate::lineCount(const TranscriptEntry& entry, int position) const
{
    const CharacterWidths& characters = widths();
    const int wide = textWidth();
    const auto fits = [&](const Measure& measure) {
        return measure.width == wide && measure.textSize == entry.text.size();
    };
    Placed* placed = nullptr;
    if (position >= 0) {
        if (position >= m_placed.size()) m_placed.resize(position + 1);
        placed = &m_placed[position];
        if (placed->id == entry.id && fits(placed->measure)) return placed->measure.lines;
    }
    auto known = m_measures.constFind(entry.id);
    Measure measure;
    if (known != m_measures.constEnd() && fits(*known)) {
        measure = *known;
    } else {
        measure = Measure{wide, entry.text.size(), int(wrapShown(entry.text, wide, characters).lines.size())};
        m_measures.insert(entry.id, measure);
    }
    if (placed) *placed = Placed{entry.id, measure};
    return measure.lines;
}

const HistoryDelegate::Laid& HistoryDelegate::laidOut(const QModelIndex& index) const
{
    const CharacterWidths& characters = widths();
    const QUuid id = index.data(HistoryModel::IdRole).value<QUuid>();
    const QString text = index.data(Qt::DisplayRole).toString();
    const int wide = textWidth();
    auto found = m_laid.find(id);
    if (found != m_laid.end() && found->width == wide && found->text.size() == std::min(text.size(), qsizetype(kShownCharacters))
        && found->text == shownPart(text))
        return *found;
    if (found == m_laid.end()) {
        // Only the rows in view are kept laid out.
        constexpr int kept = 64;
        if (m_laidOrder.size() >= kept) m_laid.remove(m_laidOrder.takeFirst());
        m_laidOrder.append(id);
    }
    Laid laid{wide, shownPart(text).toString(), {}};
    laid.wrapped = wrapShown(text, wide, characters);
    return *m_laid.insert(id, std::move(laid));
}

WrappedText HistoryDelegate::lines(const QModelIndex& index) const { return laidOut(index).wrapped; }

void HistoryDelegate::trimCache(qsizetype entries)
{
    if (m_measures.size() > 2 * entries + 1000) m_measures.clear();
    if (m_placed.size() > entries) m_placed.resize(entries);
}

QSize HistoryDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const HistoryModel*>(index.model());
    if (!model) return {};
    const HistoryModel::Facts row = model->facts(index.row());
    const Fonts& sizes = fonts();
    if (!row.entry) return {width(), (row.firstDay ? 0 : kDaySpacing) + sizes.headingHeight + kHeadingSpacing};
    const int text = lineCount(*row.entry, row.position) * sizes.lineHeight;
    const int content = std::max(kButtonSize, text + kTextSpacing + sizes.captionHeight);
    const int card = (row.firstInDay ? kCardPadding : 0) + (row.lastInDay ? kCardPadding : 0);
    return {width(), card + kRowPadding + content + kRowPadding};
}

QRect HistoryDelegate::textRect(const QRect& rowRect, const QModelIndex& index) const
{
    const int top = rowRect.top() + cardTop(index) + kRowPadding;
    return {rowRect.left() + kCardPadding, top, textWidth(), lineCount(index) * lineHeight()};
}

QRect HistoryDelegate::copyButtonRect(const QRect& rowRect, const QModelIndex& index) const
{
    const int top = rowRect.top() + cardTop(index) + kRowPadding;
    return {rowRect.right() - kCardPadding - kButtonSize + 1, top, kButtonSize, kButtonSize};
}

void HistoryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect rect = option.rect;
    // The page's colours: the list itself draws no background of its own.
    const QPalette palette = m_view->parentWidget() ? m_view->parentWidget()->palette() : option.palette;

    if (flag(index, HistoryModel::IsHeadingRole)) {
        const int above = flag(index, HistoryModel::FirstDayRole) ? 0 : kDaySpacing;
        painter->setFont(headingFont());
        painter->setPen(Theme::secondary(palette));
        const QRect line(rect.left(), rect.top() + above, rect.width(), QFontMetrics(headingFont()).height());
        const QString heading = index.data(Qt::DisplayRole).toString().toUpper();
        // The list's keyboard focus can rest on a day's heading (the first row): it shows there as
        // on an entry, in a soft accent behind the heading.
        if (option.state & QStyle::State_HasFocus && m_view->hasFocus()) {
            const int wide = QFontMetrics(headingFont()).horizontalAdvance(heading);
            const QRectF behind(line.left(), line.top() - 2, std::min(wide + 8, line.width()), line.height() + 4);
            painter->fillPath(ContinuousShape::roundedRect(behind, 5), Theme::withOpacity(Theme::accent(), 0.18));
        }
        painter->drawText(line.adjusted(option.state & QStyle::State_HasFocus && m_view->hasFocus() ? 4 : 0, 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, heading);
        painter->restore();
        return;
    }

    // The card: one rounded shape around the whole day, of which this row draws its slice.
    const bool first = flag(index, HistoryModel::FirstInDayRole);
    const bool last = flag(index, HistoryModel::LastInDayRole);
    const int reach = int(Card::kRadius) * 3;
    QRectF card(rect.left(), rect.top() - (first ? 0 : reach), rect.width(),
                rect.height() + (first ? 0 : reach) + (last ? 0 : reach));
    painter->setClipRect(rect);
    painter->fillPath(ContinuousShape::roundedRect(card, Card::kRadius),
                      Theme::withOpacity(palette.color(QPalette::Base), Card::kBackgroundOpacity));
    painter->setPen(QPen(Theme::withOpacity(Theme::primary(palette), Card::kBorderOpacity), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(ContinuousShape::roundedRect(ContinuousShape::strokeRect(card, 1), Card::kRadius - 0.5));

    const bool selected = option.state & QStyle::State_HasFocus && m_view->hasFocus();
    if (selected) {
        const QRectF inner = QRectF(rect).adjusted(3, first ? 3 : 0, -3, last ? -3 : 0);
        painter->fillPath(ContinuousShape::roundedRect(inner, 8), Theme::withOpacity(Theme::accent(), 0.10));
    }

    const int left = rect.left() + kCardPadding;
    const int wide = textWidth();
    const QRect textPlace = textRect(rect, index);
    painter->setPen(Theme::primary(palette));
    // Under the editor the editor shows the text.
    if (index != m_edited || !m_editor) paintText(painter, index, textPlace);
    const int top = textPlace.bottom() + 1 + kTextSpacing;

    // The caption: the parts with separators, the app name and the mode name sharing what is left.
    const QFont captionFont = Theme::caption();
    const QFontMetrics metrics(captionFont);
    painter->setFont(captionFont);
    painter->setPen(Theme::secondary(palette));
    const QStringList parts =
        EntryCaption::fitted(index.data(HistoryModel::CaptionPartsRole).toStringList(), metrics, wide, kCaptionSpacing);
    int x = left;
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            x += kCaptionSpacing;
            painter->drawText(QPoint(x, top + metrics.ascent()), EntryCaption::separator);
            x += metrics.horizontalAdvance(EntryCaption::separator) + kCaptionSpacing;
        }
        const QString part = metrics.elidedText(parts[i], Qt::ElideRight, std::max(0, left + wide - x));
        painter->drawText(QPoint(x, top + metrics.ascent()), part);
        x += metrics.horizontalAdvance(part);
    }

    // The copy button.
    const QUuid id = index.data(HistoryModel::IdRole).value<QUuid>();
    const QRect button = copyButtonRect(rect, index);
    if (option.state & QStyle::State_MouseOver && button.contains(m_view->viewport()->mapFromGlobal(QCursor::pos())))
        painter->fillPath(ContinuousShape::roundedRect(button, 6), Theme::withOpacity(Theme::primary(palette), 0.08));
    const QPixmap icon = Symbols::icon(m_copied.contains(id) ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"),
                                       Theme::secondary(palette), 16);
    painter->drawPixmap(button.center() - QPoint(7, 7), icon);

    if (!last) {
        painter->setPen(QPen(Theme::withOpacity(Theme::primary(palette), 0.1), 1));
        const qreal y = rect.bottom() + 0.5;
        painter->drawLine(QPointF(left, y), QPointF(rect.right() - kCardPadding + 1, y));
    }
    painter->restore();
}

// Only the lines in view: a row of thousands of lines costs what a short one does.
void HistoryDelegate::paintText(QPainter* painter, const QModelIndex& index, const QRect& place) const
{
    const Laid& laid = laidOut(index);
    const QList<TextLine>& lines = laid.wrapped.lines;
    const int step = lineHeight();
    QRect visible = m_view->viewport()->rect();
    if (painter->hasClipping()) visible &= painter->clipBoundingRect().toAlignedRect();
    const qsizetype first = std::max(0, (visible.top() - place.top()) / step);
    const qsizetype last = std::min<qsizetype>(lines.size() - 1, (visible.bottom() - place.top()) / step);
    const qreal ascent = fonts().ascent;
    painter->setFont(fonts().body);
    for (qsizetype i = first; i <= last; ++i) {
        QString line = laid.text.mid(lines[i].start, lines[i].length);
        if (laid.wrapped.cut && i == lines.size() - 1) line += QStringLiteral("…");
        painter->drawText(QPointF(place.left(), place.top() + qreal(i) * step + ascent), line);
    }
}

QWidget* HistoryDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    if (flag(index, HistoryModel::IsHeadingRole)) return nullptr;
    auto* editor = new EntryTextEditor(parent);
    editor->setFont(Theme::body());
    QPalette palette = editor->palette();
    const QPalette page = m_view->parentWidget() ? m_view->parentWidget()->palette() : m_view->palette();
    palette.setColor(QPalette::Text, Theme::primary(page));
    editor->setPalette(palette);
    m_editor = editor;
    m_edited = index;
    return editor;
}

void HistoryDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* text = qobject_cast<EntryTextEditor*>(editor)) {
        const Laid& laid = laidOut(index);
        text->setLines(laid.text, laid.wrapped);
    }
}

void HistoryDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    const QRect place = textRect(option.rect, index);
    // The last line's "…" may reach a little past the text's width.
    editor->setGeometry(place.adjusted(0, 0, kColumnSpacing / 2, 0));
}

void HistoryDelegate::closeTheEditor()
{
    if (m_editor) emit closeEditor(m_editor, QAbstractItemDelegate::NoHint);
}

void HistoryDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // Released by the view (a focus change closes it before its deletion): it is no longer ours to close.
    if (editor == m_editor) {
        m_edited = QPersistentModelIndex();
        m_editor = nullptr;
    }
    QStyledItemDelegate::destroyEditor(editor, index);
    m_view->viewport()->update();
}

bool HistoryDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    if (flag(index, HistoryModel::IsHeadingRole)) return false;
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && copyButtonRect(option.rect, index).contains(mouse->position().toPoint())) {
            copy(index);
            return true;
        }
    }
    return false;
}

void HistoryDelegate::copy(const QModelIndex& index)
{
    const QUuid id = index.data(HistoryModel::IdRole).value<QUuid>();
    if (id.isNull()) return;
    EntryCaption::copy(index.data(Qt::DisplayRole).toString());
    m_copied.insert(id);
    m_view->viewport()->update();
    // Each press schedules its own reset, so the first one ends the check mark.
    QPointer<QAbstractItemView> view = m_view;
    QTimer::singleShot(kCopiedMs, this, [this, id, view] {
        m_copied.remove(id);
        if (view) view->viewport()->update();
    });
}

bool HistoryDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip && !flag(index, HistoryModel::IsHeadingRole)
        && copyButtonRect(option.rect, index).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), QStringLiteral("Copy"), view);
        return true;
    }
    // Under the text, over a caption that is cut: the whole caption.
    if (event->type() == QEvent::ToolTip && !flag(index, HistoryModel::IsHeadingRole)
        && event->pos().y() > textRect(option.rect, index).bottom() && event->pos().x() <= textRect(option.rect, index).right()) {
        const QStringList parts = index.data(HistoryModel::CaptionPartsRole).toStringList();
        if (EntryCaption::fitted(parts, QFontMetrics(Theme::caption()), textWidth(), kCaptionSpacing) != parts) {
            QToolTip::showText(event->globalPos(), Kit::plainToolTip(EntryCaption::join(parts)), view);
            return true;
        }
    }
    QToolTip::hideText();
    return true;
}
