#pragma once

#include <QAbstractButton>

// An on/off switch: a capsule track, accent-coloured while on, with a white
// knob at the end of the state. A checkable button, so clicks, Space and
// assistive technology toggle it; its accessible name is set by the user of it.
// Around the track lies room for the focus ring, which shows on either state.
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kWidth = 34;
    static constexpr int kHeight = 20;
    static constexpr int kKnobInset = 2;

    explicit Switch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The track's colour in the current state and palette.
    QColor trackColor() const;
    // Where the track lies in the widget.
    QRectF trackRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};
