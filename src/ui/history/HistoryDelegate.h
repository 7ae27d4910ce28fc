#pragma once

#include <QHash>
#include <QSet>
#include <QStyledItemDelegate>
#include <QUuid>

class QAbstractItemView;

// Draws the History pane's rows: a day's heading in small capitals, and each
// entry as a row inside its day's card (the card's rounded ends on the first
// and last entry, a divider between entries): the text in full, the caption
// line, and a copy button at the right that shows a check mark for 1.2 s
// after each press.
class HistoryDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kCardPadding = 12;
    static constexpr int kRowPadding = 4;
    static constexpr int kTextSpacing = 5;
    static constexpr int kColumnSpacing = 12;
    static constexpr int kCaptionSpacing = 8;
    static constexpr int kButtonSize = 24;
    static constexpr int kDaySpacing = 20;
    static constexpr int kHeadingSpacing = 8;
    static constexpr int kCopiedMs = 1200;

    explicit HistoryDelegate(QAbstractItemView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The copy button's place in an entry row.
    QRect copyButtonRect(const QRect& rowRect, const QModelIndex& index) const;
    bool isCopied(const QUuid& id) const { return m_copied.contains(id); }
    // Copies the entry's text and shows the check mark.
    void copy(const QModelIndex& index);
    // Forgets the measured heights (after a change of font or width).
    void clearCache() { m_heights.clear(); }

signals:
    void copiedChanged(const QModelIndex& index);

private:
    int width() const;
    int textWidth() const;
    QRect textRect(const QRect& rowRect, const QModelIndex& index, int height) const;
    int textHeight(const QString& text, int width) const;

    QAbstractItemView* m_view;
    QSet<QUuid> m_copied;
    mutable QHash<QUuid, QPair<int, int>> m_heights;  // id -> (text width, text height)
};
