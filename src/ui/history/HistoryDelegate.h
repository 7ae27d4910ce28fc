#pragma once

#include "model/TranscriptEntry.h"
#include "ui/history/HistoryModel.h"
#include "ui/history/TextWrap.h"

#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QUuid>
#include <memory>
#include <optional>

#include "ui/history/EntryTextEditor.h"
class QAbstractItemView;

// Draws the History pane's rows: a day's heading in small capitals, and each
// entry as a row inside its day's card (the card's rounded ends on the first
// and last entry, a divider between entries): the text, the caption line, and
// a copy button at the right that shows a check mark for 1.2 s after each
// press.
//
// A row shows its text as it is, up to a bound that no real dictation
// reaches (an hour's speech is about 55,000 characters); past it the text is
// cut with "…". Texts are broken into lines from a table of character widths
// and only the lines in view are painted, so a history with a few huge
// entries scrolls as smoothly as any other. The row being selected gets a
// read-only editor over its text (see EntryTextEditor).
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
    static constexpr int kShownCharacters = HistoryModel::kSpokenCharacters;
    static constexpr int kShownLines = 2000;

    explicit HistoryDelegate(QAbstractItemView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

    // The copy button's and the text's places in an entry row.
    QRect copyButtonRect(const QRect& rowRect, const QModelIndex& index) const;
    QRect textRect(const QRect& rowRect, const QModelIndex& index) const;
    // The editor over the row being selected, while there is one.
    EntryTextEditor* editor() const { return m_editor; }
    QModelIndex editedIndex() const { return m_edited; }
    // Closes the editor (the view opens no other while one is open).
    void closeTheEditor();
    int lineHeight() const;
    // The lines an entry row shows at the view's current width.
    WrappedText lines(const QModelIndex& index) const;
    bool isCopied(const QUuid& id) const { return m_copied.contains(id); }
    // Copies the entry's text and shows the check mark.
    void copy(const QModelIndex& index);
    // Forgets what was measured once it is mostly of entries no longer there.
    void trimCache(qsizetype entries);

signals:
    void copiedChanged(const QModelIndex& index);

private:
    // The fonts' figures, read once (fonts are slow to build) and again after a font change.
    struct Fonts {
        QFont body;
        int lineHeight = 0;
        qreal ascent = 0;
        int captionHeight = 0;
        int headingHeight = 0;
    };
    const Fonts& fonts() const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    struct Measure {
        int width = 0;
        qsizetype textSize = 0;
        int lines = 0;
    };
    // A measure kept where the entry stood in the history when it was last laid out: the list
    // reads them in order at each layout, which a lookup by id cannot match at 100,000 rows.
    struct Placed {
        QUuid id;
        Measure measure;
    };
    struct Laid {
        int width = 0;
        QString text;
        WrappedText wrapped;
    };
    int width() const;
    int textWidth() const;
    int lineCount(const QModelIndex& index) const;
    int lineCount(const TranscriptEntry& entry, int position = -1) const;
    const Laid& laidOut(const QModelIndex& index) const;
    const CharacterWidths& widths() const;
    void paintText(QPainter* painter, const QModelIndex& index, const QRect& rowRect) const;

    QAbstractItemView* m_view;
    QSet<QUuid> m_copied;
    mutable std::unique_ptr<CharacterWidths> m_widths;
    mutable std::optional<Fonts> m_fonts;
    mutable QHash<QUuid, Measure> m_measures;
    mutable QList<Placed> m_placed;  // by position in the history
    mutable QHash<QUuid, Laid> m_laid;  // the rows painted last, a few at most
    mutable QList<QUuid> m_laidOrder;
    mutable QPointer<EntryTextEditor> m_editor;
    mutable QPersistentModelIndex m_edited;
};
