/*
 * Renders tinted SVG symbols into pixmaps and caches them under a mutex, keyed by name, colour,
 * size and ratio. icon() checks the cache first. On a miss it logs an unknown name once, then
 * render() fits the SVG into the square and recolours its coverage. If the SVG cannot load,
 * render() draws a dashed placeholder instead. SymbolView stores a name, a size and a colour or
 * tone, and asks icon() for a pixmap on every paint, so repeated paints hit the cache.
 */
#include "ui/kit/Symbols.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>
#include <QtDebug>

#include "ui/kit/ContinuousShape.h"
#include "ui/kit/Kit.h"

namespace {

// Guards both cache and missing; icon() holds it across the lookup, render and insert.
QMutex mutex;
// Nothing here removes entries, so every distinct name, colour, size and ratio stays cached.
QHash<QString, QPixmap> cache;
QStringList missing;

QString pathOf(const QString& name) { return QStringLiteral("icons:%1.svg").arg(name); }

// Names are file names: nothing that could leave the icons folder.
bool isValidName(const QString& name)
{
    // Rejects empty names, path separators and a leading dot, so ".." and hidden files are
    // refused.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.startsWith(QLatin1Char('.'));
}

QString keyOf(const QString& name, const QColor& color, int size, qreal ratio)
{
    // The colour goes in as hex ARGB, so colours that differ only in alpha get separate entries,
    // e.g. "gear|ff000000|16|2".
    return QStringLiteral("%1|%2|%3|%4").arg(name).arg(color.rgba(), 8, 16).arg(size).arg(ratio);
}

// A dashed rounded square, for a symbol that has no image.
void paintPlaceholder(QPainter& painter, const QColor& color, int size)
{
    // Inset is 14% of the side; size 16 gives a 2.24px inset, an 11.52px box and a pen of 16/14 ≈
    // 1.14px.
    const qreal inset = size * 0.14;
    const QRectF box(inset, inset, size - 2 * inset, size - 2 * inset);
    QPen pen(color, std::max(1.0, size / 14.0));
    pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ContinuousShape::roundedRect(box, box.width() * 0.22));
}

QPixmap render(const QString& name, const QColor& color, int size, qreal ratio)
{
    // Allocated in device pixels and tagged with the ratio, so it paints at `size` logical pixels.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    QSvgRenderer renderer;
    // An invalid name or a missing file leaves the renderer unloaded, so the isValid() check below
    // falls to the placeholder.
    if (isValidName(name) && QFile::exists(pathOf(name))) renderer.load(pathOf(name));
    if (!renderer.isValid()) {
        paintPlaceholder(painter, color, size);
        return pixmap;
    }
    // Fit the drawing into the square, keeping its proportions.
    QSizeF drawn = renderer.defaultSize();
    // An SVG with no default size is drawn over the whole square.
    if (drawn.isEmpty()) drawn = QSizeF(size, size);
    // A 24×12 drawing in a 16 square, for example, becomes 16×8 and is centred at y = 4.
    drawn.scale(size, size, Qt::KeepAspectRatio);
    const QRectF target((size - drawn.width()) / 2, (size - drawn.height()) / 2, drawn.width(), drawn.height());
    renderer.render(&painter, target);
    // Keep the drawing's coverage, replace its colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // Only pixels the SVG covered take the colour, at their original coverage.
    painter.fillRect(QRectF(0, 0, size, size), color);
    return pixmap;
}

void noteMissing(const QString& name)
{
    // Linear search; each missing name is recorded and logged once.
    if (missing.contains(name)) return;
    missing.append(name);
    qWarning().noquote() << QStringLiteral("Tovrin: no symbol image named \"%1\"; showing a placeholder").arg(name);
}

}  // namespace

namespace Symbols {

bool exists(const QString& name)
{
    // Runs before the icons: path is looked up.
    Kit::initResources();
    if (!isValidName(name)) return false;
    QSvgRenderer renderer;
    // The file must also parse as SVG, not merely exist.
    return QFile::exists(pathOf(name)) && renderer.load(pathOf(name));
}

QPixmap icon(const QString& name, const QColor& color, int pixelSize, qreal devicePixelRatio)
{
    Kit::initResources();
    // Nonpositive sizes give a null pixmap and are never cached.
    if (pixelSize <= 0) return {};
    // A ratio of 0 or below means the application's ratio; it becomes part of the key.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : qApp->devicePixelRatio();
    const QString key = keyOf(name, color, pixelSize, ratio);
    QMutexLocker lock(&mutex);
    // A cache hit returns without touching disk or logging.
    if (const auto found = cache.constFind(key); found != cache.constEnd()) return *found;
    if (!exists(name)) noteMissing(name);
    const QPixmap pixmap = render(name, color, pixelSize, ratio);
    // Placeholders are cached too, so later calls for a missing name skip the disk check.
    cache.insert(key, pixmap);
    return pixmap;
}

QStringList missingNames()
{
    QMutexLocker lock(&mutex);
    return missing;
}

}  // namespace Symbols

SymbolView::SymbolView(const QString& name, int pixelSize, QWidget* parent)
    : QWidget(parent)
    , m_name(name)
    , m_pixelSize(pixelSize)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setName(const QString& name)
{
    // Skips the repaint when the name is unchanged.
    if (name == m_name) return;
    m_name = name;
    update();
}

void SymbolView::setPixelSize(int pixelSize)
{
    if (pixelSize == m_pixelSize) return;
    m_pixelSize = pixelSize;
    // updateGeometry because sizeHint depends on the pixel size.
    updateGeometry();
    update();
}

void SymbolView::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void SymbolView::setTone(Theme::Tone tone)
{
    // An invalid colour tells effectiveColor() to use the tone.
    m_color = QColor();
    m_tone = tone;
    update();
}

// A tone is resolved against the widget's own palette at each call, so it follows palette changes.
QColor SymbolView::effectiveColor() const { return m_color.isValid() ? m_color : Theme::tone(m_tone, palette()); }

QSize SymbolView::sizeHint() const { return {m_pixelSize, m_pixelSize}; }
QSize SymbolView::minimumSizeHint() const { return sizeHint(); }

void SymbolView::paintEvent(QPaintEvent*)
{
    if (m_name.isEmpty()) return;
    // Shrinks to fit a widget smaller than pixelSize; each distinct side is a separate cache
    // entry.
    const int side = std::min({m_pixelSize, width(), height()});
    const QPixmap pixmap = Symbols::icon(m_name, effectiveColor(), side, devicePixelRatioF());
    QPainter painter(this);
    // Centres the square in the widget.
    painter.drawPixmap(QPointF((width() - side) / 2.0, (height() - side) / 2.0), pixmap);
}
