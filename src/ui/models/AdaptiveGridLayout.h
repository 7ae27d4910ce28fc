#pragma once

#include <QLayout>
#include <QList>

// A grid that fits as many equal columns of at least `minimumColumnWidth` as
// the width allows, `spacing` apart, filling rows left to right. Each row is
// as tall as its tallest item.
class AdaptiveGridLayout : public QLayout {
public:
    explicit AdaptiveGridLayout(int minimumColumnWidth, int spacing, QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;

    // The number of columns at `width`.
    int columnsFor(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    int m_minimumColumnWidth;
    QList<QLayoutItem*> m_items;
};
