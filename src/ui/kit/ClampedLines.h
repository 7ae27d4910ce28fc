#pragma once

#include "ui/kit/Theme.h"

#include <QStringList>
#include <QWidget>

// Plain text wrapped to the width it is given and cut after a number of
// lines, with "…" where it is cut. Lines break between words, or anywhere in
// a word too long for a line; the text's own line breaks are kept. The whole
// text is the tooltip (when cut) and the accessible description.
class ClampedLines : public QWidget {
    Q_OBJECT
public:
    explicit ClampedLines(int maxLines, Theme::Tone tone = Theme::Tone::primary, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    // The lines as shown at the current width.
    QStringList shownLines() const { return clamp(m_text, font(), width(), m_maxLines); }

    // The lines `text` takes at `width` in `font`, at most `maxLines`, the last
    // one ending in "…" when more would follow.
    static QStringList clamp(const QString& text, const QFont& font, int width, int maxLines);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshTooltip();

    int m_maxLines;
    Theme::Tone m_tone;
    QString m_text;
};
