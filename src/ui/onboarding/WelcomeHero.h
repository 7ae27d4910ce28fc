#pragma once

#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QWidget>
#include <optional>

#include "ui/onboarding/WelcomeScene.h"

class FrameClock;

// The first step of the first-run guide: the duck glows, sends out rings and
// bobs while "It types." is typed out beside "Talk." and erased again, above
// a one-line description and three promise badges that arrive one after
// another. One painted widget driven by the shared frame clock; with reduced
// motion it is a still picture and never subscribes to the clock.
class WelcomeHero : public QWidget {
    Q_OBJECT
public:
    // `reduceMotion` overrides the desktop's setting (tests, the gallery).
    explicit WelcomeHero(QWidget* parent = nullptr, FrameClock* clock = nullptr,
                         std::optional<bool> reduceMotion = std::nullopt);
    ~WelcomeHero() override;

    bool reduceMotion() const { return m_reduceMotion; }
    // Seconds since the scene was last shown, on its clock.
    double elapsed() const;
    // What the next paint shows.
    Welcome::Frame currentFrame() const;

    // Where the headline stands: its width never depends on the letters shown.
    QRectF headlineRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Geometry {
        QSize size;  // of the widget it was laid out for
        QRectF emblem, headline, description, badges;
        double talkWidth = 0;
        double baseline = 0;
        double stackLeft = 0;
    };
    const Geometry& geometry() const;
    void onFrame();
    void invalidateCaches();
    void paintEmblem(QPainter& painter, const QRectF& box, const Welcome::Frame& frame, double sinceShown);
    void paintBackdrop(QPainter& painter, QPointF centre, const Welcome::Frame& frame,
                       const Welcome::Placement& placement);
    void paintHeadline(QPainter& painter, const Geometry& g, const Welcome::Frame& frame, double sinceShown);
    void paintDescription(QPainter& painter, const Geometry& g, double sinceShown);
    void paintBadges(QPainter& painter, const Geometry& g, double sinceShown);
    const QPixmap& typedText();
    const QPixmap& descriptionText();
    const QPixmap& badge(int index);
    const QPixmap& duckShadow();

    FrameClock& m_clock;
    bool m_reduceMotion;
    double m_start;
    QPixmap m_typedText, m_descriptionText, m_duckShadow;
    QPixmap m_badges[3];
    mutable QSize m_sizeHint;
    mutable std::optional<Geometry> m_geometry;
    QImage m_backdrop;  // the rings and the glow, redrawn into the same image every frame
    // What the headline showed when last painted.
    struct HeadlineState {
        int letters = -1;
        double caretOpacity = -1;
    } m_headlineShown;
};
