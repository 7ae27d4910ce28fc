/*
 * Lays items out in rows of equal columns. arrange serves both for measuring (heightForWidth,
 * sizeHint, minimumSize) and for placing items (setGeometry), so measured and applied rows always
 * agree. The layout owns its items and deletes any it still holds when destroyed.
 */
#include "ui/models/AdaptiveGridLayout.h"

#include <QWidget>
#include <algorithm>

AdaptiveGridLayout::AdaptiveGridLayout(int minimumColumnWidth, int spacing, QWidget* parent)
    : QLayout(parent), m_minimumColumnWidth(minimumColumnWidth)
{
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGridLayout::~AdaptiveGridLayout()
{
    while (QLayoutItem* item = takeAt(0)) delete item;
}

int AdaptiveGridLayout::columnsFor(int width) const
{
    const int gap = spacing();
    // Adding one gap to both the width and the column lets n columns with n-1 gaps fit. For
    // example, width 500, minimum 150 and gap 10 give 510 / 160 = 3. At least one column is
    // returned, even below the minimum width.
    return std::max(1, (width + gap) / (m_minimumColumnWidth + gap));
}

void AdaptiveGridLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* AdaptiveGridLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size()) return nullptr;
    return m_items.takeAt(index);
}

QSize AdaptiveGridLayout::sizeHint() const
{
    // The preferred width fits exactly two minimum-width columns with one gap between them.
    const int width = 2 * m_minimumColumnWidth + spacing();
    return {width, heightForWidth(width)};
}

QSize AdaptiveGridLayout::minimumSize() const
{
    return {m_minimumColumnWidth, heightForWidth(m_minimumColumnWidth)};
}

int AdaptiveGridLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

void AdaptiveGridLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int AdaptiveGridLayout::arrange(const QRect& rect, bool apply) const
{
    const int gap = spacing();
    const int columns = columnsFor(rect.width());
    // Integer division can leave a few remainder pixels unused at the right edge.
    const int columnWidth = std::max(1, (rect.width() - (columns - 1) * gap) / columns);
    int y = rect.y();
    for (int first = 0; first < m_items.size(); first += columns) {
        const int last = std::min<int>(int(m_items.size()), first + columns);
        int rowHeight = 0;
        for (int i = first; i < last; ++i) {
            QLayoutItem* item = m_items.at(i);
            // Items with height-for-width are measured at the actual column width, so wrapped
            // content sets the row height correctly.
            const int height = item->hasHeightForWidth() ? item->heightForWidth(columnWidth) : item->sizeHint().height();
            rowHeight = std::max(rowHeight, height);
        }
        if (apply) {
            for (int i = first; i < last; ++i)
                m_items.at(i)->setGeometry(
                    QRect(rect.x() + (i - first) * (columnWidth + gap), y, columnWidth, rowHeight));
        }
        y += rowHeight + gap;
    }
    // The gap after the last row is removed. With no items the result is 0.
    if (!m_items.isEmpty()) y -= gap;
    return y - rect.y();
}
