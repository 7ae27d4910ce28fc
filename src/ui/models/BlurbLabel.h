#pragma once

#include "ui/kit/Label.h"

// A one-line label that ends in "…" when it is narrower than its text; the
// whole text stays its accessible name and tooltip.
class BlurbLabel : public Label {
    Q_OBJECT
public:
    using Label::Label;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
