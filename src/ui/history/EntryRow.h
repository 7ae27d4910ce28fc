#pragma once

#include "model/TranscriptEntry.h"

#include <QDateTime>
#include <QLabel>
#include <QWidget>

class QToolButton;
class ElidedLabel;

// Plain text that wraps and, with a line limit, is cut after that many lines
// with a trailing ellipsis. The text stays selectable; the accessible name
// is always the whole text.
class ClampedText : public QLabel {
    Q_OBJECT
public:
    explicit ClampedText(const QString& text, int maximumLines = 0, QWidget* parent = nullptr);

    QString fullText() const { return m_full; }
    // What fits in `width` within the line limit.
    QString clamped(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_full;
    int m_maximumLines;
};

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
    ClampedText* textLabel() const { return m_text; }
    QToolButton* copyButton() const { return m_copy; }
    QStringList captionParts() const;  // the caption's texts, separators included

    void copy();

private:
    void setCopied(bool copied);

    TranscriptEntry m_entry;
    bool m_copied = false;
    ClampedText* m_text;
    QWidget* m_caption;
    QToolButton* m_copy;
};
