/*
 * Paints the record button from a single recording flag. setRecording switches the flag, the
 * accessible name and the tooltip. color() and symbol() derive the fill and the icon from that
 * flag, and paintEvent draws the shadow, a gradient circle, a focus ring and a centred white icon.
 * sizeHint leaves kShadowRadius of margin on each side so the shadow is not clipped.
 */
#include "ui/home/RecordButton.h"

#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"

#include <QPainter>
#include <QRadialGradient>

namespace {
const QColor red(255, 59, 48);
}

RecordButton::RecordButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Fills in the initial accessible name and tooltip, which only setRecording sets.
    setRecording(false);
}

void RecordButton::setRecording(bool recording)
{
    m_recording = recording;
    const QString name = recording ? QStringLiteral("Stop recording") : QStringLiteral("Start recording");
    setAccessibleName(name);
    setToolTip(name);
    update();
}

QColor RecordButton::color() const { return m_recording ? red : Theme::accent(); }
QString RecordButton::symbol() const { return m_recording ? QStringLiteral("stop.fill") : QStringLiteral("mic.fill"); }

QSize RecordButton::sizeHint() const
{
    // 64 + 2 × 12 gives an 88-pixel square.
    const int side = kDiameter + 2 * kShadowRadius;
    return {side, side};
}

void RecordButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const qreal radius = kDiameter / 2.0;
    QColor base = color();
    // Fading the base colour here fades the shadow, the fill and the focus ring together.
    if (!isEnabled()) base = Theme::withOpacity(base, 0.45);

    // The shadow: the colour at 0.4, blurred over 12 pixels, 4 below.
    const QPointF shadowCentre = centre + QPointF(0, kShadowOffset);
    QRadialGradient shadow(shadowCentre, radius + kShadowRadius);
    // The fraction of the gradient radius that the circle covers is 32 / 44 ≈ 0.73. The shadow
    // stays at full strength to 85% of that, about 0.62, and then fades out at its rim.
    const qreal solid = radius / (radius + kShadowRadius);
    shadow.setColorAt(0, Theme::withOpacity(base, 0.4));
    shadow.setColorAt(solid * 0.85, Theme::withOpacity(base, 0.4));
    shadow.setColorAt(1, Theme::withOpacity(base, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    painter.drawEllipse(shadowCentre, radius + kShadowRadius, radius + kShadowRadius);

    QLinearGradient fill(0, centre.y() - radius, 0, centre.y() + radius);
    // While pressed, the top is not lightened and the bottom is darkened, so the gradient flattens
    // and the button looks sunk.
    fill.setColorAt(0, base.lighter(isDown() ? 100 : 115));
    fill.setColorAt(1, isDown() ? base.darker(110) : base);
    painter.setBrush(fill);
    painter.drawEllipse(centre, radius, radius);

    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::withOpacity(base, 0.6), 2));
        // The ring sits 3 pixels outside the circle, inside the shadow margin.
        painter.drawEllipse(centre, radius + 3, radius + 3);
    }
    const QPixmap icon = Symbols::icon(symbol(), Qt::white, 24);
    // The icon is scaled from its whole pixmap into a 24-pixel square centred on the button.
    painter.drawPixmap(QRectF(centre.x() - 12, centre.y() - 12, 24, 24), icon, QRectF(icon.rect()));
}
