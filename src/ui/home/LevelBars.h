#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

// The input levels as a row of rounded bars centred on a line: 3 wide,
// 2.5 apart, at most 26 high.
class LevelBars : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kBarWidth = 3;
    static constexpr qreal kSpacing = 2.5;
    static constexpr qreal kMaxHeight = 26;
    static constexpr qreal kMinHeight = 3;

    explicit LevelBars(const QColor& color, QWidget* parent = nullptr);
    void setLevels(const QList<float>& levels);
    QList<float> levels() const { return m_levels; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    QList<float> m_levels;
};
