/*
 * Gives screen readers a read-only text interface over EntryTextEditor. Every offset they pass
 * goes through inside(), which clamps it to the range 0 to characterCount(). Pieces of text
 * before, at or after an offset come from cuts(), which lists the boundaries, and from piece(),
 * which finds the offset among them. The factory create() answers only for EntryTextEditor
 * widgets, and install() registers it once.
 */
#include "ui/history/EntryTextAccessible.h"

#include "ui/history/EntryTextEditor.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace {

class Interface : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit Interface(EntryTextEditor* editor) : QAccessibleWidget(editor, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // This is how a screen reader finds the text interface; every other type is left to the
        // widget interface.
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Read-only to match the editor, which takes no typing.
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        // The Value is the whole plain text the editor holds.
        return t == QAccessible::Value ? editor()->toPlainText() : QAccessibleWidget::text(t);
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        const QTextCursor cursor = editor()->textCursor();
        // A text cursor holds at most one selection, so only index 0 can report one.
        const bool selected = selectionIndex == 0 && cursor.hasSelection();
        *startOffset = selected ? cursor.selectionStart() : 0;
        *endOffset = selected ? cursor.selectionEnd() : 0;
    }
    int selectionCount() const override { return editor()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex != 0) return;
        QTextCursor cursor = editor()->textCursor();
        cursor.clearSelection();
        editor()->setTextCursor(cursor);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0) return;
        QTextCursor cursor = editor()->textCursor();
        // The anchor is set at the start and the position at the end, so the caret lands on
        // endOffset.
        cursor.setPosition(inside(startOffset));
        cursor.setPosition(inside(endOffset), QTextCursor::KeepAnchor);
        editor()->setTextCursor(cursor);
    }

    int cursorPosition() const override { return editor()->textCursor().position(); }
    void setCursorPosition(int position) override
    {
        QTextCursor cursor = editor()->textCursor();
        cursor.setPosition(inside(position));
        editor()->setTextCursor(cursor);
    }

    QString text(int startOffset, int endOffset) const override
    {
        const int from = inside(startOffset);
        const int to = inside(endOffset);
        // An empty or reversed range gives an empty string.
        return to > from ? editor()->toPlainText().mid(from, to - from) : QString();
    }
    // The document counts one more character than its plain text holds, so 1 is taken off; "ab"
    // gives 3 - 1 = 2.
    int characterCount() const override { return std::max(0, editor()->document()->characterCount() - 1); }

    // Qt's general answers to these loop for ever at the text's end: the text is cut into pieces
    // here, and the piece before, at or after an offset is looked up.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                             int* endOffset) const override
    {
        return piece(offset, type, -1, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                         int* endOffset) const override
    {
        return piece(offset, type, 0, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                            int* endOffset) const override
    {
        return piece(offset, type, 1, startOffset, endOffset);
    }

    // The place of a character on the screen; past the last one, the caret's place at the end.
    QRect characterRect(int offset) const override
    {
        const int at = inside(offset);
        QTextCursor cursor(editor()->document());
        cursor.setPosition(at);
        QRect place = editor()->cursorRect(cursor);
        const QString all = editor()->toPlainText();
        // A character is given its own advance, at least 1 px; a line break and the end keep the
        // caret's rectangle.
        if (at < all.size() && all.at(at) != QLatin1Char('\n'))
            place.setWidth(std::max(1, QFontMetrics(editor()->font()).horizontalAdvance(all.at(at))));
        // The rectangle is mapped to global screen coordinates.
        return QRect(editor()->viewport()->mapToGlobal(place.topLeft()), place.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint local = editor()->viewport()->mapFromGlobal(point);
        // A point outside the viewport has no offset.
        if (!editor()->viewport()->rect().contains(local)) return -1;
        return editor()->cursorForPosition(local).position();
    }

    // The editor shows the row's text whole: there is nothing to scroll.
    void scrollToSubstring(int, int) override {}
    // Plain text, one run without attributes.
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    EntryTextEditor* editor() const { return static_cast<EntryTextEditor*>(widget()); }

    // Where the text is cut into pieces of `type`: 0, the cuts between, and the text's length.
    static QList<int> cuts(const QString& all, QAccessible::TextBoundaryType type)
    {
        QList<int> at{0};
        // The editor's lines are separated by '\n', so lines and paragraphs both start just after
        // each break; "ab\ncd" gives 0, 3, 5.
        if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary) {
            for (qsizetype i = 0; i < all.size(); ++i)
                if (all.at(i) == QLatin1Char('\n')) at.append(int(i + 1));
        } else if (type != QAccessible::NoBoundary) {
            // Characters go by grapheme and words by word; sentences, and any other type except
            // NoBoundary, go by sentence.
            const auto kind = type == QAccessible::CharBoundary   ? QTextBoundaryFinder::Grapheme
                            : type == QAccessible::WordBoundary   ? QTextBoundaryFinder::Word
                                                                  : QTextBoundaryFinder::Sentence;
            QTextBoundaryFinder finder(kind, all);
            // The loop ends when the finder runs out and returns -1, or when it stops moving
            // forward.
            for (qsizetype next = finder.toNextBoundary(); next > at.last(); next = finder.toNextBoundary())
                at.append(int(next));
        }
        // The text's length closes the last piece. NoBoundary gives one piece, the whole text; an
        // empty text gives only 0, so no pieces.
        if (at.last() != all.size()) at.append(int(all.size()));
        return at;
    }

    // The piece holding `offset` (step 0), or the one before (-1) or after (1) it.
    QString piece(int offset, QAccessible::TextBoundaryType type, int step, int* startOffset, int* endOffset) const
    {
        const QString all = editor()->toPlainText();
        const QList<int> at = cuts(all, type);
        const int pieces = int(at.size()) - 1;
        const int place = inside(offset);
        // At the very end no piece holds the offset: the last one lies before it.
        const int holding = place >= all.size() ? pieces
                                                : int(std::upper_bound(at.cbegin(), at.cend(), place) - at.cbegin()) - 1;
        const int wanted = holding + step;
        // With no such piece, both ends are set to 0 when looking back and to the length
        // otherwise, and the text is empty.
        if (wanted < 0 || wanted >= pieces) {
            *startOffset = *endOffset = step < 0 ? 0 : int(all.size());
            return {};
        }
        *startOffset = at[wanted];
        *endOffset = at[wanted + 1];
        return all.mid(*startOffset, *endOffset - *startOffset);
    }
    int inside(int offset) const { return std::clamp(offset, 0, characterCount()); }
};

QAccessibleInterface* create(const QString& className, QObject* object)
{
    // The factory is asked about every class: any other class, or a non-widget, gets null, so Qt's
    // other factories answer it.
    if (className != QLatin1String(EntryTextEditor::staticMetaObject.className()) || !object
        || !object->isWidgetType())
        return nullptr;
    return new Interface(static_cast<EntryTextEditor*>(object));
}

}  // namespace

void EntryTextAccessible::install()
{
    // A function-local static runs its initializer once, so repeated calls never install the
    // factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(create);
        return true;
    }();
    Q_UNUSED(installed);
}
