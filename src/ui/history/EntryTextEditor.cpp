/*
 * Shows an entry's text already wrapped into lines, joined by '\n', in a read-only editor with no
 * frame, scroll bars or background, and ends it with "…" when the text was cut. m_lineStarts
 * records where each line starts in the editor's text. entryPosition() maps editor positions back
 * into the shown string, so a copy or a drag gives that string's text and not the inserted breaks.
 * A selection yields nothing until setLines() has run.
 */
#include "ui/history/EntryTextEditor.h"

#include "ui/history/EntryTextAccessible.h"

#include <QMimeData>
#include <QTextBlock>

EntryTextEditor::EntryTextEditor(QWidget* parent)
    : QPlainTextEdit(parent)
{
    // This must run before the first accessible query; later calls do nothing.
    EntryTextAccessible::install();
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The lines come already wrapped; wrapping them again here would break the position mapping.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row's own menu serves: it offers Copy for a selection beside the entry's actions.
    setContextMenuPolicy(Qt::NoContextMenu);
    setViewportMargins(0, 0, 0, 0);
    document()->setDocumentMargin(0);
    // The row's card shows through: the editor draws only the text and the selection.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; }"));
    setAccessibleName(QStringLiteral("Dictation text"));
}

void EntryTextEditor::setLines(const QString& shown, const WrappedText& wrapped)
{
    m_shown = shown;
    m_lines = wrapped.lines;
    m_lineStarts.clear();
    QString text;
    for (const TextLine& line : m_lines) {
        if (!m_lineStarts.isEmpty()) text += QLatin1Char('\n');
        m_lineStarts.append(int(text.size()));
        // Each line's start and length index into `shown`.
        text += QStringView(shown).mid(line.start, line.length);
    }
    // The "…" belongs to no line of the entry, so entryPosition clamps it to the end of the last
    // line and a copy leaves it out.
    if (wrapped.cut) text += QStringLiteral("…");
    setPlainText(text);
}

qsizetype EntryTextEditor::entryPosition(int position) const
{
    if (m_lines.isEmpty()) return 0;
    // Example: lines "hello" (0, 5) and "world" (6, 5) become "hello\nworld" with starts 0 and 6.
    // Position 8 maps to 6 + 2 = 8, the break at 5 maps to 5, and 12 (past "…") maps to 11.
    const auto after = std::upper_bound(m_lineStarts.cbegin(), m_lineStarts.cend(), position);
    const qsizetype line = std::max<qsizetype>(0, (after - m_lineStarts.cbegin()) - 1);
    const qsizetype offset = std::min<qsizetype>(position - m_lineStarts[line], m_lines[line].length);
    return m_lines[line].start + offset;
}

QString EntryTextEditor::selectedText() const
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) return {};
    const qsizetype from = entryPosition(cursor.selectionStart());
    const qsizetype to = entryPosition(cursor.selectionEnd());
    // The range is taken from `shown`, so a selection across a wrap includes the space the wrap
    // left out, for example "lo wo".
    return m_shown.mid(from, to - from);
}

QMimeData* EntryTextEditor::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    // Copying and dragging both take their text from here, so they use the mapped text and not the
    // editor's own.
    data->setText(selectedText());
    return data;
}
