/*
 * Shows one of two stacked panels, the idle invitation with its Choose file… button or the busy
 * panel with a progress bar and a "Transcribing" line, and takes dropped files. setWorking
 * switches panels by whether a file name is given, and it resets the bar only when that name
 * changes, so repeated calls with the same name keep the progress. While a drag carries URLs,
 * setTargeted fills the dashed shape with the accent colour. On a drop, only the first URL is
 * used, and only if it is a local file. The working line is elided again on every resize, because
 * how much of the name fits depends on the width.
 */
#include "ui/files/DropZone.h"

#include "platform/NativePath.h"
#include "ui/kit/Label.h"
#include "ui/kit/ProminentButton.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The bar's range when progress is known. For example, a fraction of 0.4237 becomes lround(423.7)
// = 424 of 1000.
constexpr int progressSteps = 1000;

// Both panels use these margins. refreshWorkingText reads the busy panel's left and right margins
// (16 each) to work out the width of its line.
QVBoxLayout* centredColumn(QWidget* widget)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(16, 40, 16, 40);
    layout->setSpacing(12);
    layout->setAlignment(Qt::AlignHCenter);
    return layout;
}

}  // namespace

DropZone::DropZone(QWidget* parent) : QWidget(parent)
{
    setAcceptDrops(true);
    setAccessibleName(QStringLiteral("Drop an audio or video file"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);

    m_idle = new QWidget(this);
    auto* idle = centredColumn(m_idle);
    auto* symbol = new SymbolView(QStringLiteral("waveform.badge.plus"), 34, m_idle);
    symbol->setColor(Theme::accent());
    symbol->setAccessibleName(QStringLiteral("Audio file"));
    idle->addWidget(symbol, 0, Qt::AlignHCenter);
    idle->addWidget(new Label(QStringLiteral("Drop an audio or video file"), Theme::headline(), Theme::Tone::primary, m_idle),
                    0, Qt::AlignHCenter);
    idle->addWidget(new Label(QStringLiteral("m4a, mp3, wav, aiff, flac, mp4, mov"), Theme::callout(),
                              Theme::Tone::secondary, m_idle),
                    0, Qt::AlignHCenter);
    m_choose = new QPushButton(QStringLiteral("Choose file…"), m_idle);
    m_choose->setAccessibleName(QStringLiteral("Choose file…"));
    m_choose->setAutoDefault(false);
    Kit::makeProminent(m_choose);
    connect(m_choose, &QPushButton::clicked, this, &DropZone::chooseRequested);
    idle->addWidget(m_choose, 0, Qt::AlignHCenter);
    stack->addWidget(m_idle);

    m_busy = new QWidget(this);
    auto* busy = centredColumn(m_busy);
    m_progress = new QProgressBar(m_busy);
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(220);
    Theme::tint(m_progress);
    m_progress->setAccessibleName(QStringLiteral("Transcription progress"));
    busy->addWidget(m_progress, 0, Qt::AlignHCenter);
    m_workingLabel = new Label(QString(), Theme::headline(), Theme::Tone::primary, m_busy);
    m_workingLabel->setAlignment(Qt::AlignHCenter);
    // One line as wide as the zone: a long name is cut in its middle.
    m_workingLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    busy->addWidget(m_workingLabel);
    busy->addWidget(new Label(QStringLiteral("Long files can take a minute."), Theme::body(), Theme::Tone::secondary, m_busy),
                    0, Qt::AlignHCenter);
    stack->addWidget(m_busy);

    // Starts idle. An empty name hides the busy panel and clears the label without touching the
    // progress bar.
    setWorking(QString());
}

void DropZone::setWorking(const QString& fileName)
{
    const bool working = !fileName.isEmpty();
    // FilesView calls this again with the same name on every refresh, so the name check keeps the
    // bar from dropping back to busy in the middle of a run.
    if (working && fileName != m_fileName) setProgress(0.0);  // a new file starts from nothing
    m_fileName = fileName;
    refreshWorkingText();
    m_idle->setVisible(!working);
    m_busy->setVisible(working);
}

void DropZone::refreshWorkingText()
{
    if (m_fileName.isEmpty()) {
        m_workingLabel->setText(QString());
        return;
    }
    const QString prefix = QStringLiteral("Transcribing ");
    const QFontMetrics metrics(m_workingLabel->font());
    const QMargins margins = m_busy->layout()->contentsMargins();
    // For example, a zone 400 wide gives a line of 400 − 16 − 16 = 368. If the prefix measures
    // 100, that leaves 266 for the name.
    const int line = std::max(0, width() - margins.left() - margins.right());
    // A fixed width stops a long text from widening the label, and so the zone.
    m_workingLabel->setFixedWidth(line);
    const int room = line - metrics.horizontalAdvance(prefix) - 2;
    // On a zone narrower than the prefix, room would be negative, so it is clamped to 0.
    const QString name = metrics.elidedText(m_fileName, Qt::ElideMiddle, std::max(room, 0));
    m_workingLabel->setText(prefix + name);
    // Screen readers get the whole name, never the cut one.
    m_workingLabel->setAccessibleName(prefix + m_fileName);
    // The tooltip appears only when the name was cut. It is escaped because the <p> wrapper makes
    // it render as rich text.
    m_workingLabel->setToolTip(name == m_fileName ? QString() : QStringLiteral("<p>") + m_fileName.toHtmlEscaped() + QStringLiteral("</p>"));
    m_workingLabel->setFixedHeight(metrics.height());
}

void DropZone::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The base class handles the resize first, so width() already holds the new size when the text
    // is cut again.
    refreshWorkingText();
}

void DropZone::setProgress(double fraction)
{
    if (fraction <= 0.0) {
        // A 0–0 range makes QProgressBar show its indeterminate busy animation.
        m_progress->setRange(0, 0);  // busy until the first piece is done
        return;
    }
    m_progress->setRange(0, progressSteps);
    // Fractions above 1 are clamped, so the value never passes the top of the range.
    m_progress->setValue(int(std::lround(std::clamp(fraction, 0.0, 1.0) * progressSteps)));
}

void DropZone::setTargeted(bool targeted)
{
    // Skips a repaint when nothing changed, since dragEnterEvent can set the same state again.
    if (m_targeted == targeted) return;
    m_targeted = targeted;
    update();
}

void DropZone::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = 0.75;  // half the line: the border lies inside the shape
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 14, 14);
    if (m_targeted) painter.fillPath(shape, Theme::accentSoft());
    QPen pen(m_targeted ? Theme::accent() : Theme::withOpacity(Theme::primary(palette()), 0.18), 1.5);
    // QPen dash lengths are in multiples of the pen width: 4 × 1.5 = 6 drawn and 3.33 × 1.5 = 5
    // left out.
    pen.setDashPattern({6 / 1.5, 5 / 1.5});  // 6 drawn, 5 left out, in units of the line width
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.drawPath(shape);
}

void DropZone::dragEnterEvent(QDragEnterEvent* event)
{
    // Drags without URLs are neither accepted nor highlighted.
    if (!event->mimeData()->hasUrls()) return;
    event->acceptProposedAction();
    setTargeted(true);
}

void DropZone::dragMoveEvent(QDragMoveEvent* event)
{
    // The move must be accepted too, or the drop would be refused while the pointer moves over the
    // zone.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void DropZone::dragLeaveEvent(QDragLeaveEvent*)
{
    setTargeted(false);
}

void DropZone::dropEvent(QDropEvent* event)
{
    // The highlight is cleared before anything else, even when the drop holds no URLs.
    setTargeted(false);
    event->acceptProposedAction();
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty()) return;
    // One file at a time: only the first of several is taken.
    const QUrl& first = urls.first();
    // A non-local URL is accepted but then ignored, with no signal and no message.
    if (first.isLocalFile()) emit fileDropped(NativePath::fromUrl(first));  // the name's bytes as they are
}
