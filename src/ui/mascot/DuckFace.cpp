#include "ui/mascot/DuckFace.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace Duck {

namespace {

QColor rgb(double r, double g, double b, double alpha = 1.0)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(alpha));
}

QRectF eye(double cx, double halfHeight)
{
    return {cx - 1.7, 13.2 - halfHeight, 3.4, 2 * halfHeight};
}

void fillEllipse(QPainter& painter, const QRectF& rect, const QBrush& brush)
{
    painter.setBrush(brush);
    painter.drawEllipse(rect);
}

// The head with its shine on the 30 × 30 grid, rendered at twice the pixel
// size it is shown at (so the per-frame scaling only ever shrinks it).
const QImage& headImage(qreal shownPixels)
{
    static QHash<int, QImage> cache;
    const int side = std::clamp(int(std::ceil(shownPixels * 2)), 8, 4096);
    auto found = cache.find(side);
    if (found != cache.end()) return *found;
    if (cache.size() > 16) cache.clear();
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 30.0, side / 30.0);
    painter.setPen(Qt::NoPen);
    QLinearGradient head(15, 5, 15, 27.5);
    head.setColorAt(0.0, rgb(1, 0.93, 0.54));
    head.setColorAt(0.5, rgb(1, 0.85, 0.3));
    head.setColorAt(1.0, rgb(1, 0.72, 0.12));
    fillEllipse(painter, QRectF(2, 4.9, 26, 22.6), head);
    fillEllipse(painter, QRectF(6.6, 7.4, 6.8, 2.4), rgb(1, 1, 1, 0.7));
    painter.end();
    return *cache.insert(side, image);
}

// The upper beak never changes shape either; its image covers only the beak
// (`kUpperBeakArea`, on the grid), so placing it touches few pixel rows. Its
// antialiased gradient fill, drawn anew each frame, is small but made of so
// many spans that the raster engine handed it to the thread pool every time.
const QRectF kUpperBeakArea(8.5, 15.6, 13, 5.6);

const QImage& upperBeakImage(qreal pixelsPerUnit)
{
    static QHash<int, QImage> cache;
    const int width = std::clamp(int(std::ceil(kUpperBeakArea.width() * pixelsPerUnit * 2)), 8, 4096);
    auto found = cache.find(width);
    if (found != cache.end()) return *found;
    if (cache.size() > 16) cache.clear();
    const int height = std::max(4, int(std::ceil(width * kUpperBeakArea.height() / kUpperBeakArea.width())));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(width / kUpperBeakArea.width(), height / kUpperBeakArea.height());
    painter.translate(-kUpperBeakArea.topLeft());
    painter.setPen(Qt::NoPen);
    QLinearGradient upper(15, 16, 15, 20.7);
    upper.setColorAt(0.0, rgb(1, 0.69, 0.29));
    upper.setColorAt(1.0, rgb(1, 0.48, 0.08));
    fillEllipse(painter, QRectF(9, 16.1, 12, 4.6), upper);
    painter.end();
    return *cache.insert(width, image);
}

// The raster engine hands a transformed image fill of more than about a
// hundred pixel rows to the thread pool; at the duck's sizes the hand-off
// costs more than the fill, so the head is placed in bands of fewer rows.
// The bands end on whole device rows, and the first and last reach past the
// image, so the picture is the same.
void drawImageInBands(QPainter& painter, const QRectF& target, const QImage& image)
{
    constexpr int bandRows = 64;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform world = painter.worldTransform();
    const QRectF onDevice = world.mapRect(target);
    const int firstRow = int(std::floor(onDevice.top() * ratio));
    const int rows = int(std::ceil(onDevice.bottom() * ratio)) - firstRow;
    const int bands = std::max(1, (rows + bandRows - 1) / bandRows);
    if (bands == 1) {
        painter.drawImage(target, image);
        return;
    }
    constexpr double far = 1e6;
    for (int i = 0; i < bands; ++i) {
        const double top = i == 0 ? -far : (firstRow + i * bandRows) / ratio;
        const double bottom = i == bands - 1 ? far : (firstRow + (i + 1) * bandRows) / ratio;
        painter.save();
        painter.resetTransform();
        painter.setClipRect(QRectF(-far, top, 2 * far, bottom - top), Qt::IntersectClip);
        painter.setWorldTransform(world);
        painter.drawImage(target, image);
        painter.restore();
    }
}

}  // namespace

Pose pose(double open, std::optional<double> time)
{
    Pose p;
    const double o = std::clamp(open, 0.0, 1.0);
    const double a = time ? 1.0 : 0.0;
    const double t = time.value_or(0.0);
    p.open = o;
    p.wobble = a * (1.6 * o + 0.5) * std::sin(7 * t);
    p.blinking = a == 1.0 && std::fmod(t, 3.4) < 0.13;
    p.rotation = a * std::min(2.5 * o, 1.0) * std::sin(5.5 * t) * 0.11;
    p.scaleX = 0.9 * (1 - 0.05 * o * a);
    p.scaleY = 0.9 * (1 + 0.09 * o * a);

    const double w = p.wobble;
    p.crest[0] = QLineF(12.8, 6.5, 10.4 + w, 2.8);
    p.crest[1] = QLineF(15, 6.5, 15.3 + w, 1.2);
    p.crest[2] = QLineF(17.2, 6.5, 19.8 + w, 2.8);

    const double e = p.blinking ? 0.35 : 2.2;
    p.leftEye = eye(9.2, e);
    p.rightEye = eye(20.8, e);

    const double m = 4.6 * o;
    const double k = 0.55 * m;
    p.lowerBeak = QRectF(10.7, 17.9, 8.6, 3 + 2 * k);
    if (m > 0.4) p.mouth = QRectF(11.7, 19.6, 6.6, m);
    return p;
}

void paint(QPainter& painter, const QRectF& box, const Pose& p)
{
    const double s = box.width() / 30.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    painter.scale(s, s);

    painter.translate(15, 28);
    painter.rotate(p.rotation * 180.0 / M_PI);
    painter.scale(p.scaleX, p.scaleY);
    painter.translate(-15, -28);

    QPen crestPen(rgb(1, 0.85, 0.3), 1.7, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    crestPen.setMiterLimit(10);
    painter.setPen(crestPen);
    for (const QLineF& line : p.crest) painter.drawLine(line);

    // The head and its shine never change shape: they come from an image
    // drawn once per pixel size, which is much cheaper to place on every frame
    // than the large antialiased gradient fill.
    const qreal unit = std::sqrt(std::abs(painter.deviceTransform().determinant()));  // pixels per grid unit
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    drawImageInBands(painter, QRectF(0, 0, 30, 30), headImage(unit * 30));
    painter.restore();
    painter.setPen(Qt::NoPen);

    const QColor eyeColour = rgb(0.09, 0.09, 0.11);
    fillEllipse(painter, p.leftEye, eyeColour);
    if (!p.blinking) fillEllipse(painter, QRectF(9.15, 11.8, 1.2, 1.2), Qt::white);
    fillEllipse(painter, p.rightEye, eyeColour);
    if (!p.blinking) fillEllipse(painter, QRectF(20.75, 11.8, 1.2, 1.2), Qt::white);

    const QColor cheek = rgb(1, 0.5, 0.62, 0.6);
    fillEllipse(painter, QRectF(3.7, 16.6, 3.8, 2), cheek);
    fillEllipse(painter, QRectF(22.5, 16.6, 3.8, 2), cheek);

    fillEllipse(painter, p.lowerBeak, rgb(0.95, 0.42, 0.07));
    if (p.mouth) fillEllipse(painter, *p.mouth, rgb(0.43, 0.09, 0.09));

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(kUpperBeakArea, upperBeakImage(unit));
    painter.restore();
}

}  // namespace Duck

DuckFace::DuckFace(int size, QWidget* parent)
    : QWidget(parent), m_size(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(tr("Duck"));
}

void DuckFace::setOpen(double open)
{
    if (open == m_open) return;
    m_open = open;
    update();
}

void DuckFace::setTime(std::optional<double> time)
{
    if (time == m_time) return;
    m_time = time;
    update();
}

QSize DuckFace::sizeHint() const
{
    return {m_size, m_size};
}

void DuckFace::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Duck::paint(painter, QRectF(0, 0, width(), width()), Duck::pose(m_open, m_time));
}
