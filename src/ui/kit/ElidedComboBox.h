#pragma once

#include <QComboBox>

// A drop-down whose current choice ends in "…" when the box is narrower than
// it (a plain one cuts it off mid-letter); the whole choice is then its
// tooltip. Give it a maximum width to keep a long name from widening the row.
class ElidedComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ElidedComboBox(QWidget* parent = nullptr);

    // The current choice as drawn at the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int textRoom() const;
    void updateToolTip();
};
