#pragma once

#include "ui/history/TextWrap.h"

#include <QPlainTextEdit>

// A read-only editor laid over a History row's text, so that part of it can
// be selected with the mouse or the keyboard and copied. It shows the lines
// exactly as the row paints them; what it copies is the entry's own text
// (its line breaks, none of the row's wrapping).
class EntryTextEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit EntryTextEditor(QWidget* parent = nullptr);

    // `shown` is the part of the entry's text the row shows, `wrapped` its
    // lines; `cut` adds "…" to the last line.
    void setLines(const QString& shown, const WrappedText& wrapped);
    // The selection as the entry's own text.
    QString selectedText() const;

protected:
    QMimeData* createMimeDataFromSelection() const override;

private:
    // Where a position of the editor's text lies in the entry's text.
    qsizetype entryPosition(int position) const;

    QString m_shown;
    QList<TextLine> m_lines;
    QList<int> m_lineStarts;  // where each line starts in the editor's text
};
