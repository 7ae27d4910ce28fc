/*
 * A hand-painted button whose look follows the phase passed to setPhase. When idle it shows a
 * microphone, its words and an optional key plate on a gradient. While recording it shows the
 * level arcs from setLevels and a stop icon on a dark fill. While transcribing or polishing it
 * shows a spinning wheel, is dimmed and is disabled. setPhase also sets the text and accessible
 * name from label(), so the painted words and the spoken ones match. The spinner timer runs only
 * while the button is busy and visible; phase changes, show and hide each check it again.
 */
#include "ui/shell/DictateButton.h"

#include "ui/mascot/QuackWave.h"
#include "ui/shell/ShellStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {
// Pixel layout constants. The painting centres its content against buttonHeight, not the widget's
// real height; sizeHint and the fixed vertical size policy keep the two the same.
constexpr int buttonHeight = 44;
constexpr int sidePadding = 14;
constexpr int spacing = 10;
constexpr int waveCount = 20;
constexpr qreal waveHeight = 26;
constexpr qreal waveGap = 6;

QColor darkFill() { return QColor::fromRgbF(0.05f, 0.05f, 0.06f); }
QColor warmTop() { return QColor::fromRgbF(1.0f, 0.8f, 0.28f); }
QColor darkContent() { return QColor::fromRgbF(0.16f, 0.09f, 0.0f); }
}  // namespace

DictateButton::DictateButton(QWidget* parent) : QAbstractButton(parent), m_spin(new QTimer(this))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_spin->setInterval(80);
    // Each tick moves the brightest spoke on by one of twelve steps, so at 80 ms a full turn takes
    // 960 ms.
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_spinStep = (m_spinStep + 1) % 12;
        update();
    });
    // Starting idle sets the text, the accessible name and the enabled state before the button is
    // first shown.
    setPhase(DictationPhase::idle());
}

// Idle, and any kind not listed here, reads "Start dictating".
QString DictateButton::label(const DictationPhase& phase)
{
    switch (phase.kind) {
    case DictationPhase::Kind::recording: return QStringLiteral("Stop and type");
    case DictationPhase::Kind::transcribing:
    case DictationPhase::Kind::polishing: return QStringLiteral("Transcribing…");
    default: return QStringLiteral("Start dictating");
    }
}

bool DictateButton::busy() const
{
    return m_phase.is(DictationPhase::Kind::transcribing) || m_phase.is(DictationPhase::Kind::polishing);
}

void DictateButton::setPhase(const DictationPhase& phase)
{
    m_phase = phase;
    setText(label(phase));
    setAccessibleName(label(phase));
    // Only the transcribing and polishing phases disable the button; while recording it stays
    // enabled.
    setEnabled(!busy());
    updateSpinner();
    update();
}

void DictateButton::setLevels(const QList<float>& levels)
{
    m_levels = levels;
    // Levels are stored in every phase, but a repaint is asked for only while recording, the one
    // phase that draws them.
    if (recording()) update();
}

void DictateButton::setKeyLabel(const QString& key)
{
    m_key = key;
    setAccessibleDescription(key);
    update();
}

QSize DictateButton::sizeHint() const
{
    return {296, buttonHeight};
}

void DictateButton::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    updateSpinner();
}

void DictateButton::hideEvent(QHideEvent* event)
{
    QAbstractButton::hideEvent(event);
    updateSpinner();
}

// The spinner's timer runs only while it is on screen.
void DictateButton::updateSpinner()
{
    if (busy() && isVisible()) m_spin->start();
    else m_spin->stop();
}

void DictateButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity applies to everything painted after it, background included, so the whole busy
    // button is dimmed.
    if (busy()) painter.setOpacity(0.6);

    // A half-pixel inset keeps the antialiased rounded outline inside the widget's bounds.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(shape, 12, 12);
    if (recording()) {
        painter.fillPath(path, darkFill());
    } else {
        QLinearGradient fill(shape.topLeft(), shape.bottomLeft());
        fill.setColorAt(0, warmTop());
        fill.setColorAt(1, ShellStyle::accent());
        painter.fillPath(path, fill);
    }

    const QColor content = recording() ? QColor(Qt::white) : darkContent();
    QRectF area = QRectF(rect()).adjusted(sidePadding, 0, -sidePadding, 0);
    painter.setPen(content);

    if (recording()) {
        // The wave starts at the left padding and is centred vertically: (44 − 26) / 2 puts its
        // top at 9.
        paintWave(painter, QRectF(area.left(), (buttonHeight - waveHeight) / 2, Quack::width(waveCount, waveGap), waveHeight));
        painter.setFont(ShellStyle::font(ShellStyle::TextStyle::callout, QFont::DemiBold));
        const QString text = label(m_phase);
        const int textWidth = painter.fontMetrics().horizontalAdvance(text);
        // The text is measured and its rect is placed against the right edge of the padded area,
        // so the words end at the right padding.
        const QRectF textRect(area.right() - textWidth, 0, textWidth, buttonHeight);
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text);
        // The stop icon is 12 px square, sits 6 px left of the text and is centred vertically at y
        // = 16.
        const QRectF icon(textRect.left() - 6 - 12, (buttonHeight - 12) / 2.0, 12, 12);
        painter.drawPixmap(icon.toRect(), ShellStyle::symbol(QStringLiteral("stop.fill"), content, 12));
        return;
    }
    if (busy()) {
        paintSpinner(painter, QRectF(area.left(), (buttonHeight - 16) / 2.0, 16, 16));
        painter.setFont(ShellStyle::font(ShellStyle::TextStyle::body, QFont::DemiBold));
        painter.drawText(area.adjusted(16 + spacing, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, label(m_phase));
        return;
    }
    painter.drawPixmap(QRectF(area.left(), (buttonHeight - 16) / 2.0, 16, 16).toRect(),
                       ShellStyle::symbol(QStringLiteral("mic.fill"), content, 16));
    painter.setFont(ShellStyle::font(ShellStyle::TextStyle::body, QFont::DemiBold));
    painter.drawText(area.adjusted(16 + spacing, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, label(m_phase));
    // Without a key label, the idle button shows only the microphone and its words.
    if (m_key.isEmpty()) return;
    painter.setFont(ShellStyle::font(ShellStyle::TextStyle::caption, QFont::DemiBold));
    const QFontMetricsF metrics(painter.font());
    // The plate pads the key text by 7 px on each side and by 3 px above and below.
    const QSizeF plate(metrics.horizontalAdvance(m_key) + 14, metrics.height() + 6);
    const QRectF plateRect(area.right() - plate.width(), (buttonHeight - plate.height()) / 2, plate.width(), plate.height());
    QPainterPath platePath;
    platePath.addRoundedRect(plateRect, 6, 6);
    // A translucent black fill darkens whatever lies under it, so the plate stands out on the
    // gradient.
    painter.fillPath(platePath, QColor::fromRgbF(0, 0, 0, 0.14f));
    painter.drawText(plateRect, Qt::AlignCenter, m_key);
}

// The newest levels as the overlay's sound arcs, newest at the left, fading with age.
void DictateButton::paintWave(QPainter& painter, const QRectF& area) const
{
    painter.save();
    painter.translate(area.topLeft());
    // Translating to the area's top-left lets Quack::paint draw from the origin; save and restore
    // undo the shift for the rest of the paint.
    Quack::paint(painter, Quack::arcs(m_levels, waveCount, area.height(), waveGap), ShellStyle::accent());
    painter.restore();
}

void DictateButton::paintSpinner(QPainter& painter, const QRectF& area) const
{
    const QPointF centre = area.center();
    for (int i = 0; i < 12; ++i) {
        painter.save();
        painter.translate(centre);
        painter.rotate(30.0 * i);
        QColor color = painter.pen().color();
        // For step s, spoke i gets alpha 0.25 + 0.75 × ((i − s + 12) mod 12) / 11. With s = 3,
        // spoke 2 is opaque, spoke 3 is at 0.25 and spoke 4 is at about 0.32, so the bright spoke
        // trails just behind the step.
        color.setAlphaF(0.25 + 0.75 * (((i - m_spinStep + 12) % 12) / 11.0));
        painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap));
        // Before rotation, each spoke runs from 1 px inside the edge to a quarter of the height
        // from the centre: in a 16 px area, from y = −7 to y = −4.
        painter.drawLine(QPointF(0, -area.height() / 2 + 1), QPointF(0, -area.height() / 4));
        painter.restore();
    }
}
