#pragma once

#include "ui/kit/Label.h"

#include <QStringList>

// Plain text that always fits the width it is given: it wraps at word
// boundaries, breaks a word longer than the line anywhere, keeps the text's
// own line breaks and, with a line limit, ends its last line with "…" where
// the text is cut. While anything is cut, the whole text is its tooltip and
// accessible description (its accessible name is always the whole text).
// Disabled, it fades (unless selectable). Selectable, the user can select and
// copy what it shows, and no tooltip covers it. Use it for text the user typed
// or that comes from outside, which may be of any length: with a line limit,
// only the start of a huge text is ever laid out.
//
//   auto* name = new FittedLabel(rule.appName, Theme::body());
//   name->setMaximumLines(1);   // one line, elided
//
// For a plain QLabel that must hold a text of a few lines at most:
//   label->setText(FittedLabel::clamp(text, label->font(), width, 2).join(u'\n'));
class FittedLabel : public Label {
    Q_OBJECT
public:
    // The width asked for, and the least width taken, in average letters.
    static constexpr int kPreferredCharacters = 40;
    static constexpr int kLeastCharacters = 6;
    // The tooltip and accessible description hold no more of the text than this.
    static constexpr int kMostDescribedCharacters = 100000;

    explicit FittedLabel(const QString& text = {}, const QFont& font = Theme::body(),
                         Theme::Tone tone = Theme::Tone::primary, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    // At most this many lines; 0 (the default) shows every line.
    void setMaximumLines(int lines);
    int maximumLines() const { return m_maximumLines; }
    // Lets the user select and copy the shown lines with mouse and keyboard.
    void setSelectable(bool selectable);
    bool isSelectable() const { return m_selectable; }
    // True while the text does not show in full at the current width.
    bool isCut() const { return m_cut; }
    // The lines as shown at `width` (or the current width), the last one ending
    // in "…" when cut, without the blanks that end a wrapped line.
    QStringList shownLines(int width) const;
    QStringList shownLines() const { return shownLines(contentsRect().width()); }

    // The lines `text` takes at `width` in `font`, at most `maximumLines`
    // (0: all), the last one ending in "…" when more would follow.
    static QStringList clamp(const QString& text, const QFont& font, int width, int maximumLines);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Shown {
        QStringList lines;
        bool cut = false;
    };
    static Shown fit(const QString& text, const QFont& font, int width, int maximumLines);
    Shown shownAt(int width) const { return fit(m_text, font(), width, m_maximumLines); }
    int heightForLines(const QStringList& lines) const;
    qreal naturalWidth() const;
    void textChanged();
    void updateCut();

    QString m_text;
    int m_maximumLines = 0;
    bool m_selectable = false;
    bool m_cut = false;
};
