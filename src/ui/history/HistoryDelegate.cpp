#include "ui/history/HistoryDelegate.h"

#include "ui/history/EntryCaption.h"
#include "ui/history/HistoryModel.h"
#include "ui/kit/Card.h"
#include "ui/kit/ContinuousShape.h"
#include "ui/kit/SectionTitle.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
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
}

int HistoryDelegate::width() const { return m_view->viewport()->width(); }

int HistoryDelegate::textWidth() const
{
    return std::max(40, width() - 2 * kCardPadding - kColumnSpacing - kButtonSize);
}

int HistoryDelegate::textHeight(const QString& text, int width) const
{
    const QFontMetrics metrics(Theme::body());
    return metrics.boundingRect(QRect(0, 0, width, 1 << 24), Qt::TextWordWrap, text).height();
}

QSize HistoryDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    if (flag(index, HistoryModel::IsHeadingRole)) {
        const int above = flag(index, HistoryModel::FirstDayRole) ? 0 : kDaySpacing;
        return {width(), above + QFontMetrics(headingFont()).height() + kHeadingSpacing};
    }
    const QUuid id = index.data(HistoryModel::IdRole).value<QUuid>();
    const int wide = textWidth();
    auto cached = m_heights.constFind(id);
    int text = 0;
    if (cached != m_heights.constEnd() && cached->first == wide) {
        text = cached->second;
    } else {
        text = textHeight(index.data(Qt::DisplayRole).toString(), wide);
        m_heights.insert(id, {wide, text});
    }
    const int caption = QFontMetrics(Theme::caption()).height();
    const int content = std::max(kButtonSize, text + kTextSpacing + caption);
    return {width(), cardTop(index) + kRowPadding + content + kRowPadding + cardBottom(index)};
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
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString().toUpper());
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
    int top = rect.top() + cardTop(index) + kRowPadding;
    const int wide = textWidth();
    const QString text = index.data(Qt::DisplayRole).toString();
    const int height = textHeight(text, wide);
    painter->setFont(Theme::body());
    painter->setPen(Theme::primary(palette));
    painter->drawText(QRect(left, top, wide, height), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    top += height + kTextSpacing;

    // The caption: the parts with separators, the app name (the second of five) cut to what is left.
    const QFont captionFont = Theme::caption();
    const QFontMetrics metrics(captionFont);
    painter->setFont(captionFont);
    painter->setPen(Theme::secondary(palette));
    QStringList parts = index.data(HistoryModel::CaptionPartsRole).toStringList();
    const int separator = metrics.horizontalAdvance(EntryCaption::separator) + 2 * kCaptionSpacing;
    if (parts.size() == 4) {
        int fixed = separator * 3;
        for (int i : {0, 2, 3}) fixed += metrics.horizontalAdvance(parts[i]);
        QString app = parts[1];
        app.replace(QLatin1Char('\n'), QLatin1Char(' '));
        parts[1] = metrics.elidedText(app, Qt::ElideRight, std::max(metrics.horizontalAdvance(QStringLiteral("…")), wide - fixed));
    }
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
    QToolTip::hideText();
    return true;
}
