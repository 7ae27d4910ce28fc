#pragma once

#include "model/TranscriptEntry.h"

#include <QDateTime>
#include <QWidget>

class CaptionLine;
class FittedLabel;
class QToolButton;

// One stored dictation as a row: its text (two lines at most when compact),
// a caption of when, where, how long and in which mode, and a button that
// copies the text. The button shows a check mark for 1.2 s after each press.
class EntryRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCopiedMs = 1200;

    EntryRow(const TranscriptEntry& entry, bool compact, QWidget* parent = nullptr,
             const QDateTime& now = QDateTime::currentDateTime());

    const TranscriptEntry& entry() const { return m_entry; }
    bool copied() const { return m_copied; }
    FittedLabel* textLabel() const { return m_text; }
    QToolButton* copyButton() const { return m_copy; }
    QStringList captionParts() const;  // the caption's texts, separators included
    CaptionLine* captionLine() const { return m_caption; }

    void copy();

private:
    void setCopied(bool copied);

    TranscriptEntry m_entry;
    bool m_copied = false;
    FittedLabel* m_text;
    CaptionLine* m_caption;
    QToolButton* m_copy;
};
