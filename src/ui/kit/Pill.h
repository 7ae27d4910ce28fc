#pragma once

#include <QColor>
#include <QWidget>

// A small badge: caption-sized semibold text in a capsule. Filled: black text
// on the solid colour; otherwise the text in the colour on the colour at 0.15.
// A shrinkable pill (for a name of any length) may be narrower than its text,
// which then ends in "…" and shows whole in the tooltip.
class Pill : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHorizontalPadding = 8;
    static constexpr int kVerticalPadding = 3;
    static constexpr qreal kSoftOpacity = 0.15;

    Pill(const QString& text, const QColor& color, bool filled = false, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    bool filled() const { return m_filled; }
    void setFilled(bool filled);
    void setShrinkable(bool shrinkable);
    // The text as drawn at the current width.
    QString shownText() const;

    QColor textColor() const;
    QColor fillColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_text;
    QColor m_color;
    bool m_filled;
    bool m_shrinkable = false;

    void updateToolTip();
};
