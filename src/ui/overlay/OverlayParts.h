#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class FrameClock;

// A small indeterminate spinner for a dark background: twelve spokes, the
// brightest one turning once a second.
class Spinner : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 16;
    explicit Spinner(QWidget* parent = nullptr, FrameClock* clock = nullptr);
    int step() const { return m_step; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_step = 0;
};

// A monochrome symbol image (resources/icons/<name>.svg) painted in one colour.
class OverlaySymbol : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 16;
    explicit OverlaySymbol(QWidget* parent = nullptr);

    // `meaning` is what a screen reader says for it.
    void setSymbol(const QString& name, const QColor& color, const QString& meaning);
    QString name() const { return m_name; }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    QColor m_color;
};
