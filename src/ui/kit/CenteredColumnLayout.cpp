/*
 * A single-slot layout: addItem replaces the held item, and the destructor deletes whatever is
 * held. Size hints cap the item's width at the maximum and add the contents margins. setGeometry
 * gives the item that capped width, centred in the contents rectangle, at full height. Height for
 * width passes the capped inner width to the item, so wrapped text is measured at the width it
 * will really get.
 */
#include "ui/kit/CenteredColumnLayout.h"

#include <algorithm>
#include <utility>

CenteredColumnLayout::CenteredColumnLayout(int maximumWidth, QWidget* parent)
    : QLayout(parent)
    , m_maximumWidth(maximumWidth)
{
    setContentsMargins(0, 0, 0, 0);
}

CenteredColumnLayout::~CenteredColumnLayout() { delete m_item; }

void CenteredColumnLayout::addItem(QLayoutItem* item)
{
    // Only one item fits: adding another deletes the earlier layout item.
    delete m_item;
    m_item = item;
}

int CenteredColumnLayout::count() const { return m_item ? 1 : 0; }
QLayoutItem* CenteredColumnLayout::itemAt(int index) const { return index == 0 ? m_item : nullptr; }

QLayoutItem* CenteredColumnLayout::takeAt(int index)
{
    if (index != 0 || !m_item) return nullptr;
    return std::exchange(m_item, nullptr);
}

QSize CenteredColumnLayout::margins() const
{
    const QMargins m = contentsMargins();
    return {m.left() + m.right(), m.top() + m.bottom()};
}

QSize CenteredColumnLayout::sizeHint() const
{
    if (!m_item) return margins();
    QSize hint = m_item->sizeHint();
    hint.setWidth(std::min(hint.width(), m_maximumWidth));
    if (m_item->hasHeightForWidth()) hint.setHeight(m_item->heightForWidth(hint.width()));
    return hint + margins();
}

QSize CenteredColumnLayout::minimumSize() const
{
    if (!m_item) return margins();
    QSize minimum = m_item->minimumSize();
    minimum.setWidth(std::min(minimum.width(), m_maximumWidth));
    return minimum + margins();
}

Qt::Orientations CenteredColumnLayout::expandingDirections() const { return Qt::Horizontal; }

bool CenteredColumnLayout::hasHeightForWidth() const { return m_item && m_item->hasHeightForWidth(); }

// The width left after the margins, capped: with no margins and a maximum of 380, a 600-wide rect
// gives 380 and a 300-wide one gives 300.
int CenteredColumnLayout::innerWidth(int width) const { return std::min(width - margins().width(), m_maximumWidth); }

int CenteredColumnLayout::heightForWidth(int width) const
{
    if (!m_item) return margins().height();
    return m_item->heightForWidth(innerWidth(width)) + margins().height();
}

void CenteredColumnLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    if (!m_item) return;
    const QRect area = contentsRect();
    const int width = std::min(area.width(), m_maximumWidth);
    // The spare width is split evenly: an area 500 wide with a maximum of 380 puts the item 60 in
    // from the left.
    m_item->setGeometry(QRect(area.x() + (area.width() - width) / 2, area.y(), width, area.height()));
}
