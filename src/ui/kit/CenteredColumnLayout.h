#pragma once

#include <QLayout>

// Holds one item at most `maximumWidth` wide, centred horizontally; narrower
// space is filled. Height for width passes through, so wrapped text inside
// gets the height it needs.
class CenteredColumnLayout : public QLayout {
public:
    explicit CenteredColumnLayout(int maximumWidth, QWidget* parent = nullptr);
    ~CenteredColumnLayout() override;

    int maximumWidth() const { return m_maximumWidth; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    int innerWidth(int width) const;
    QSize margins() const;

    int m_maximumWidth;
    QLayoutItem* m_item = nullptr;
};
