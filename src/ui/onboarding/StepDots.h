#pragma once

#include <QWidget>

// Where the guide stands: one small dot per step, the current one drawn as a
// wide accent capsule.
class StepDots : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDot = 6;
    static constexpr int kCurrentWidth = 18;
    static constexpr int kSpacing = 6;

    StepDots(int count, QWidget* parent = nullptr);

    int current() const { return m_current; }
    void setCurrent(int index);

    // The capsule of dot `index`, in the widget's coordinates.
    QRectF dotRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateName();

    int m_count;
    int m_current = 0;
};
