#pragma once

#include <QSplitter>

// A splitter whose handle is a one-pixel line in the palette's separator
// colour: the columns still resize by dragging it, and no grip is drawn.
class HairlineSplitter : public QSplitter {
    Q_OBJECT
public:
    explicit HairlineSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    QSplitterHandle* createHandle() override;
};
