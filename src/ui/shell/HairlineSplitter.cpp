/*
 * Replaces the splitter's handles with ones that paint a plain one-pixel line in the theme's
 * primary colour at 12% opacity, with no grip drawn.
 */
#include "ui/shell/HairlineSplitter.h"

#include "ui/kit/Theme.h"

#include <QPainter>

namespace {
class HairlineHandle : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::withOpacity(Theme::primary(palette()), 0.12));
    }
};
}  // namespace

HairlineSplitter::HairlineSplitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent)
{
    setHandleWidth(1);
}

QSplitterHandle* HairlineSplitter::createHandle()
{
    return new HairlineHandle(orientation(), this);
}
