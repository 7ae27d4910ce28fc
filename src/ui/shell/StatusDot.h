#pragma once

#include "ui/shell/ShellStatus.h"

#include <QWidget>

// A small filled circle in the colour of a status tone.
class StatusDot : public QWidget {
    Q_OBJECT
public:
    StatusDot(int diameter, QWidget* parent = nullptr);

    void setTone(StatusTone tone);
    StatusTone tone() const { return m_tone; }
    static QColor color(StatusTone tone, const QPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_diameter;
    StatusTone m_tone = StatusTone::accent;
};
