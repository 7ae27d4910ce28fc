/*
 * Lays out the capsule's content in one fixed-size row. setPhase picks which of five parts show
 * and in what order, re-adds them to the row and reports the new width through
 * contentWidthChanged. setLevels feeds the wave and, while recording, the duck's beak. The pill
 * itself comes from a cached image that is rebuilt only when the size or pixel ratio changes.
 */
#include "ui/overlay/OverlayView.h"

#include "ui/kit/FittedLabel.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"
#include "ui/mascot/LiveDuck.h"
#include "ui/mascot/QuackWave.h"
#include "ui/overlay/Spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

constexpr int duckSize = 30;
constexpr int waveCount = 18;
constexpr int waveHeight = 26;
constexpr int waveGap = 6;
constexpr int symbolSize = 16;
// How fast the beak follows the voice, and how it settles on a new phase.
constexpr double levelSeconds = 0.09;
constexpr double phaseSeconds = 0.3;

}  // namespace

OverlayView::OverlayView(QWidget* parent, FrameClock* clock)
    : QWidget(parent),
      m_row(new QWidget(this)),
      m_duck(new LiveDuck(duckSize, m_row, clock)),
      m_wave(new QuackWave(Theme::accent(), waveCount, waveHeight, waveGap, m_row)),
      m_spinner(new Spinner(m_row, clock)),
      m_symbol(new SymbolView(QString(), symbolSize, m_row)),
      m_label(new QLabel(m_row))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(tr("Dictation status"));
    setFont(Theme::callout(QFont::Medium));
    m_label->setTextFormat(Qt::PlainText);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_label->setPalette(palette);
    m_row->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(m_row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // SetFixedSize makes the row take its layout's size hint, so its width follows whichever parts
    // setPhase puts in it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Starting at idle leaves the row empty, so contentWidth begins at leading + trailing = 23.
    setPhase(DictationPhase::idle());
}

double OverlayView::openingFor(const QList<float>& levels)
{
    if (levels.isEmpty()) return 0;
    // Only the newest level counts: 0.4 opens the beak to 0.64, and anything from 0.625 up opens
    // it fully.
    return std::clamp(double(levels.last()) * 1.6, 0.0, 1.0);
}

void OverlayView::setLevels(const QList<float>& levels)
{
    // Kept so that a later switch to recording can open the beak and fill the wave from the latest
    // levels.
    m_levels = levels;
    m_wave->setLevels(levels);
    if (m_phase.is(DictationPhase::Kind::recording)) m_duck->setTargetOpen(openingFor(levels), levelSeconds);
}

void OverlayView::setPhase(const DictationPhase& phase)
{
    using Kind = DictationPhase::Kind;
    m_phase = phase;

    QList<QWidget*> items;
    // The beak closes in every phase except recording, which follows the voice, and done, which
    // rests half open.
    double open = 0;
    switch (phase.kind) {
    case Kind::idle: break;
    case Kind::recording:
        open = openingFor(m_levels);
        m_wave->setColor(phase.command ? Theme::parakeet() : Theme::accent());
        m_wave->setLevels(m_levels);
        items = {m_duck, m_wave};
        break;
    case Kind::transcribing:
        setText(tr("Transcribing"));
        items = {m_duck, m_label, m_spinner};
        break;
    case Kind::polishing:
        showSymbol(QStringLiteral("wand.and.stars"), Theme::accent(), tr("Polishing"));
        setText(tr("Polishing"));
        items = {m_duck, m_symbol, m_label};
        break;
    case Kind::done:
        open = 0.5;
        showSymbol(QStringLiteral("checkmark.circle.fill"), Theme::whisper(), tr("Done"));
        setText(phase.text);
        items = {m_duck, m_symbol, m_label};
        break;
    case Kind::notice:
        showSymbol(QStringLiteral("exclamationmark.circle.fill"), Theme::accent(), tr("Notice"));
        setText(phase.text);
        items = {m_duck, m_symbol, m_label};
        break;
    }
    // While the view is hidden the beak jumps to its target at once instead of easing over 0.3 s.
    m_duck->setTargetOpen(open, isVisible() ? phaseSeconds : 0);

    auto* layout = static_cast<QHBoxLayout*>(m_row->layout());
    for (QWidget* part : {static_cast<QWidget*>(m_duck), static_cast<QWidget*>(m_wave),
                          static_cast<QWidget*>(m_spinner), static_cast<QWidget*>(m_symbol),
                          static_cast<QWidget*>(m_label)}) {
        // All five parts come out first, so re-adding only the chosen ones sets their order from
        // left to right and drops the rest.
        layout->removeWidget(part);
        part->setVisible(items.contains(part));
    }
    for (QWidget* part : items) layout->addWidget(part, 0, Qt::AlignVCenter);
    layoutContent();
    update();
}

void OverlayView::showSymbol(const QString& name, const QColor& color, const QString& meaning)
{
    m_symbol->setName(name);
    m_symbol->setColor(color);
    m_symbol->setAccessibleName(meaning);
}

void OverlayView::setText(const QString& text)
{
    // A long notice takes a second line; only a text longer than two lines
    // is cut, with an ellipsis, so the capsule stays inside the window.
    const int widest = maximumWidth - leading - trailing - duckSize - symbolSize - 2 * spacing;
    m_label->setText(FittedLabel::clamp(text, font(), widest, maxTextLines).join(u'\n'));
    // A screen reader gets the whole text even when the label shows a shortened one.
    m_label->setAccessibleName(text);
}

int OverlayView::contentWidth() const
{
    const bool empty = m_row->layout()->count() == 0;
    // An empty row adds nothing, so idle reports only the 23 pixels of padding.
    return leading + (empty ? 0 : m_row->layout()->sizeHint().width()) + trailing;
}

void OverlayView::layoutContent()
{
    // Activating first makes the size hint reflect parts that were just added or removed.
    m_row->layout()->activate();
    const QSize row = m_row->layout()->sizeHint();
    // The row is centred in the 40-high capsule; a 30-high row lands at y 5.
    m_row->setGeometry(leading, (capsuleHeight - row.height()) / 2, row.width(), row.height());
    emit contentWidthChanged(contentWidth());
}

void OverlayView::resizeEvent(QResizeEvent*)
{
    const QSize row = m_row->size();
    m_row->move(leading, (this->height() - row.height()) / 2);
}

void OverlayView::paintEvent(QPaintEvent*)
{
    // The capsule is redrawn for every frame of the duck: keep it as an image.
    const qreal ratio = devicePixelRatioF();
    if (m_capsule.size() != size() * ratio || m_capsule.devicePixelRatio() != ratio) {
        m_capsule = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        m_capsule.setDevicePixelRatio(ratio);
        m_capsule.fill(Qt::transparent);
        QPainter painter(&m_capsule);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        const double radius = box.height() / 2;
        QPainterPath capsule;
        capsule.addRoundedRect(box, radius, radius);
        painter.fillPath(capsule, QColor::fromRgbF(0, 0, 0, 0.88f));
        // The inner border: a 1-pixel line just inside the outline.
        const QRectF inner = box.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.14f), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_capsule);
}
