#pragma once

#include "app/DictationPhase.h"

#include <QImage>
#include <QList>
#include <QWidget>

class FrameClock;
class LiveDuck;
class QLabel;
class QuackWave;
class Spinner;
class SymbolView;

// The overlay's capsule: a dark pill as wide as its content, showing the
// dictation phase left to right: the duck with the live level arcs while
// recording, a spinner or a wand while working, a check mark with the word
// count or an exclamation mark with the notice at the end.
class OverlayView : public QWidget {
    Q_OBJECT
public:
    static constexpr int capsuleHeight = 40;
    static constexpr int spacing = 10;
    static constexpr int leading = 7;
    static constexpr int trailing = 16;
    static constexpr int maximumWidth = 340;
    static constexpr int maxTextLines = 2;

    explicit OverlayView(QWidget* parent = nullptr, FrameClock* clock = nullptr);

    void setPhase(const DictationPhase& phase);
    void setLevels(const QList<float>& levels);
    DictationPhase phase() const { return m_phase; }

    // The width the capsule takes for its current content.
    int contentWidth() const;

    // The parts, for tests and the gallery.
    LiveDuck* duck() const { return m_duck; }
    QuackWave* wave() const { return m_wave; }
    Spinner* spinner() const { return m_spinner; }
    SymbolView* symbol() const { return m_symbol; }
    QLabel* label() const { return m_label; }

    // The beak opening for the newest input level: 1.6 times it, at most 1.
    static double openingFor(const QList<float>& levels);

signals:
    void contentWidthChanged(int width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutContent();
    void setText(const QString& text);
    void showSymbol(const QString& name, const QColor& color, const QString& meaning);

    DictationPhase m_phase;
    QList<float> m_levels;
    QWidget* m_row;
    LiveDuck* m_duck;
    QuackWave* m_wave;
    Spinner* m_spinner;
    SymbolView* m_symbol;
    QLabel* m_label;
    QImage m_capsule;
};
