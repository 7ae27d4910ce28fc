/*
 * Draws a dark rounded tile with a faint border and centres a LiveDuck in it whose opening follows
 * the dictation. While recording, each phase or level change sets the target from the current
 * levels over levelSeconds; any other phase closes it. Without a state the duck is never told to
 * move.
 */
#include "ui/shell/TrayDuckTile.h"

#include "app/AppState.h"
#include "ui/kit/ContinuousShape.h"
#include "ui/mascot/LiveDuck.h"
#include "ui/overlay/OverlayView.h"

#include <QPainter>

namespace {
constexpr int tileSize = 42;
constexpr int duckSize = 30;
constexpr qreal cornerRadius = 11;
}  // namespace

TrayDuckTile::TrayDuckTile(AppState* state, QWidget* parent)
    : QWidget(parent), m_state(state), m_duck(new LiveDuck(duckSize, this))
{
    setFixedSize(tileSize, tileSize);
    // (42 − 30) / 2 = 6 pixels from each edge centres the duck.
    m_duck->move((tileSize - duckSize) / 2, (tileSize - duckSize) / 2);
    if (!m_state) return;
    connect(m_state, &AppState::phaseChanged, this, [this] { follow(); });
    connect(m_state, &AppState::levelsChanged, this, [this] { follow(); });
    follow();
}

void TrayDuckTile::follow()
{
    const bool recording = m_state->phase().is(DictationPhase::Kind::recording);
    m_duck->setTargetOpen(recording ? OverlayView::openingFor(m_state->levels()) : 0.0, levelSeconds);
}

void TrayDuckTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ContinuousShape::roundedRect(rect(), cornerRadius), QColor::fromRgbF(0.05f, 0.05f, 0.06f));
    // A one-pixel border in 10% white, drawn with a radius half a pixel under the fill's, which is
    // half the pen width.
    const QRectF border = ContinuousShape::strokeRect(rect(), 1);
    painter.strokePath(ContinuousShape::roundedRect(border, cornerRadius - 0.5), QPen(QColor::fromRgbF(1, 1, 1, 0.1f), 1));
}
