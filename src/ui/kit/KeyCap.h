#pragma once

#include <QWidget>

// A key symbol: callout-sized semibold text on a faint rounded key with a
// 1-pixel inner border. `scale` shrinks or grows the drawing about its left
// edge (vertically centred) without changing the size it asks the layout for.
class KeyCap : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHorizontalPadding = 9;
    static constexpr int kVerticalPadding = 4;
    static constexpr qreal kRadius = 7;
    static constexpr qreal kFillOpacity = 0.08;
    static constexpr qreal kBorderOpacity = 0.15;

    explicit KeyCap(const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    qreal scale() const { return m_scale; }
    void setScale(qreal scale);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    qreal m_scale = 1;
};
