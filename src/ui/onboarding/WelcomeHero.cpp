/*
 * Paints the animated welcome: the emblem (the backdrop rings and glow, and a bobbing duck over a
 * blurred shadow), the headline with its typed word revealed letter by letter behind a blinking
 * caret, a wrapped description, and a row of badges. Every piece's state comes from the Welcome
 * functions, given the seconds since the widget was last shown. Unless motion is reduced, the
 * widget repaints on each tick of the frame clock. Geometry is measured once per size. Text,
 * badges and the shadow are rendered once into pixmaps, which are kept until a palette, font or
 * style change clears them.
 */
#include "ui/onboarding/WelcomeHero.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "ui/kit/ContinuousShape.h"
#include "ui/kit/FrameClock.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"
#include "ui/mascot/DuckFace.h"
#include "ui/onboarding/EmblemBackdrop.h"
#include "ui/onboarding/MotionPreference.h"

namespace {

// Layout sizes in device-independent pixels.
constexpr double kSpacing = 18;
constexpr double kEmblemHeight = 150;
constexpr double kGlowSize = 150;
constexpr double kDuckSize = 112;
constexpr double kRingSize = 104;
constexpr double kTalkGap = 8;
constexpr double kCaretGap = 2;
constexpr double kCaretWidth = 3;
constexpr double kCaretHeight = 28;
constexpr double kDescriptionWidth = 380;
constexpr double kBadgeSpacing = 8;
constexpr double kBadgePadX = 11;
constexpr double kBadgePadY = 6;
constexpr double kBadgeIconGap = 5;
// Also pads the shadow picture by twice its value on each side, and grows the emblem's repaint
// area after the entrance.
constexpr double kShadowRadius = 18;
// After this many seconds every entrance spring (the last badge starts at
// 0.78 s) is within a thousandth of rest, where its piece stands exactly in
// place (see settled()), so only the emblem and the headline still change.
constexpr double kEntranceSeconds = 2.0;
// The emblem grows past its size while its spring overshoots.
constexpr double kLargestEmblemScale = 1.1;

QFont headlineFont()
{
    return Theme::font(34, QFont::Bold);
}

QFont badgeFont()
{
    return Theme::callout(QFont::Medium);
}

QSizeF descriptionSize()
{
    // The rectangle's height only bounds the measurement; the returned size is the wrapped text's
    // own height at the fixed width.
    const QFontMetricsF metrics(Theme::body());
    return metrics.boundingRect(QRectF(0, 0, kDescriptionWidth, 10000), Qt::AlignHCenter | Qt::TextWordWrap,
                                Welcome::description).size();
}

int badgeIconSize()
{
    // The check icon's edge follows the badge font's pixel size.
    return badgeFont().pixelSize();
}

QSizeF badgeSize(int index)
{
    const QFontMetricsF metrics(badgeFont());
    // The content height is the taller of one text line and the icon.
    const double content = std::max<double>(metrics.height(), badgeIconSize());
    // The width is the padding on both sides, the icon, the gap and the promise's advance.
    return {kBadgePadX * 2 + badgeIconSize() + kBadgeIconGap + metrics.horizontalAdvance(Welcome::promises[index]),
            kBadgePadY * 2 + content};
}

double badgesWidth()
{
    // n badges have n − 1 gaps between them.
    double width = kBadgeSpacing * (Welcome::promises.size() - 1);
    for (int i = 0; i < Welcome::promises.size(); ++i) width += badgeSize(i).width();
    return width;
}

double badgesHeight()
{
    // A badge's height depends only on the font and the icon, not on its text, so the first badge
    // stands for the whole row.
    return badgeSize(0).height();
}

// The headline is "Talk." and then room for the whole typed text, its gap
// and the caret, so neither word moves as letters come and go.
double headlineWidth()
{
    const QFontMetricsF metrics(headlineFont());
    // The width is the advance of "Talk.", plus the gap, plus the full typed word's advance, plus
    // the caret gap and the caret's width.
    return metrics.horizontalAdvance(Welcome::talk) + kTalkGap + metrics.horizontalAdvance(Welcome::typed) + kCaretGap
         + kCaretWidth;
}

double headlineHeight()
{
    const QFontMetricsF metrics(headlineFont());
    // The caret may be taller than the font's line, so the headline takes the larger of the two.
    return std::max(metrics.height(), kCaretHeight);
}

// A piece whose spring has all but settled stands exactly in place, so its
// cached pictures are copied pixel for pixel instead of being resampled.
Welcome::Placement settled(const Welcome::Placement& placement)
{
    // The spring counts as at rest when scale is within 0.001 of 1, the offset within 0.001 of 0
    // and opacity above 0.999.
    constexpr double atRest = 1e-3;
    if (std::abs(placement.scale - 1) < atRest && std::abs(placement.offsetY) < atRest
        && placement.opacity > 1 - atRest)
        return {};
    return placement;
}

// Applies an entrance: fade, slide and scale about the piece's centre.
void place(QPainter& painter, const QRectF& box, const Welcome::Placement& entrance)
{
    const Welcome::Placement placement = settled(entrance);
    // A piece at rest leaves the painter untouched, so its pixmaps are drawn unscaled and fully
    // opaque.
    if (placement.scale == 1 && placement.offsetY == 0 && placement.opacity == 1) return;
    painter.setOpacity(placement.opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = box.center();
    // The transforms apply in reverse: move the centre to the origin, scale, then move back
    // shifted by offsetY. At scale 0.5 about a centre at x = 100, a point at x = 120 lands at x =
    // 110.
    painter.translate(centre.x(), centre.y() + placement.offsetY);
    painter.scale(placement.scale, placement.scale);
    painter.translate(-centre);
}

QPixmap blankPixmap(QSizeF size, qreal ratio)
{
    // One extra pixel keeps a fractional size from losing its last row or column: a width of 100.5
    // at ratio 1 gives 101.
    QPixmap pixmap((size * ratio).toSize() + QSize(1, 1));
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined, so it is cleared before drawing.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

}  // namespace

WelcomeHero::WelcomeHero(QWidget* parent, FrameClock* clock, std::optional<bool> reduceMotion)
    : QWidget(parent),
      m_clock(clock ? *clock : FrameClock::shared()),
      m_reduceMotion(reduceMotion ? *reduceMotion : MotionPreference::reduceMotion()),
      m_start(m_clock.now())
{
    setAccessibleName(Welcome::talk + QLatin1Char(' ') + Welcome::typed);
    setAccessibleDescription(Welcome::description + QLatin1Char(' ') + Welcome::promises.join(QStringLiteral(", ")));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // With reduced motion there is no per-frame repaint; the widget paints only on Qt's own
    // events.
    if (!m_reduceMotion) m_clock.subscribe(this, [this](double) { onFrame(); });
}

// The clock ends the subscription itself when the widget goes.
WelcomeHero::~WelcomeHero() = default;

double WelcomeHero::elapsed() const
{
    return m_clock.now() - m_start;
}

Welcome::Frame WelcomeHero::currentFrame() const
{
    return Welcome::frame(elapsed(), m_reduceMotion);
}

QSize WelcomeHero::sizeHint() const
{
    // Kept until invalidateCaches clears it.
    if (!m_sizeHint.isEmpty()) return m_sizeHint;
    // The width is the widest of the description, the headline, the badge row and the emblem at
    // 1.1×.
    const double width = std::max({kDescriptionWidth, headlineWidth(), badgesWidth(), kEmblemHeight * 1.1});
    const double height = kEmblemHeight + kSpacing + headlineHeight() + kSpacing + descriptionSize().height() + kSpacing
                        + badgesHeight();
    // Room for the badges' pop and the rings' overshoot above the emblem.
    m_sizeHint = QSize(int(std::ceil(width)) + 24, int(std::ceil(height)) + 24);
    // 24 pixels are added in each direction as margin.
    return m_sizeHint;
}

// Measuring the texts is what costs; it is done once per size and font.
const WelcomeHero::Geometry& WelcomeHero::geometry() const
{
    // Cached per size; font and palette changes reset it through invalidateCaches.
    if (m_geometry && m_geometry->size == size()) return *m_geometry;
    Geometry& g = m_geometry.emplace();
    g.size = size();
    const QSize hint = sizeHint();
    // Whole pixels, so the cached pictures are copied rather than resampled.
    const double top = std::floor(std::max(0.0, (height() - hint.height()) / 2.0)) + 12;
    // `top` centres the content block (the hint minus its 24-pixel margin): (height − hint)/2 + 12
    // equals (height − (hint − 24))/2. A widget shorter than its hint starts the content at 12.
    const double centreX = width() / 2.0;
    // Left and top are rounded to whole pixels, so the cached pixmaps are not resampled.
    auto centred = [&](double y, double w, double h) { return QRectF(std::round(centreX - w / 2), std::round(y), w, h); };

    // The emblem box is as wide as the glow and as tall as the emblem.
    g.emblem = centred(top, kGlowSize, kEmblemHeight);
    g.headline = centred(g.emblem.bottom() + kSpacing, headlineWidth(), headlineHeight());
    const QFontMetricsF metrics(headlineFont());
    g.talkWidth = metrics.horizontalAdvance(Welcome::talk);
    // stackLeft is where the typed word starts, after "Talk." and the gap, rounded to a whole
    // pixel.
    g.stackLeft = std::round(g.headline.left() + g.talkWidth + kTalkGap);
    // Centres the ink between ascent and descent on the box's middle: ascent 32, descent 8 and a
    // centre at y = 100 give a baseline of 112.
    g.baseline = std::round(g.headline.center().y() + (metrics.ascent() - metrics.descent()) / 2);
    const QSizeF description = descriptionSize();
    g.description = centred(g.headline.bottom() + kSpacing, kDescriptionWidth, description.height());
    g.badges = centred(g.description.bottom() + kSpacing, badgesWidth(), badgesHeight());
    return g;
}

QRectF WelcomeHero::headlineRect() const
{
    return geometry().headline;
}

// Once the entrance has settled only the emblem and the headline change, so
// only they are repainted.
void WelcomeHero::onFrame()
{
    // While the entrance runs, every piece moves, so the whole widget repaints.
    if (elapsed() < kEntranceSeconds) {
        update();
        return;
    }
    const Geometry& g = geometry();
    // With kRingSize 104, reach is 104 × 1.55 / 2 + 4 = 84.6, so the repainted square is about 169
    // pixels wide, joined with the emblem box grown by the shadow radius.
    const double reach = kRingSize * 1.55 / 2 + 4;
    const QPointF centre = g.emblem.center();
    const QRectF emblem(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach);
    update(emblem.united(g.emblem.adjusted(-kShadowRadius, -kShadowRadius, kShadowRadius, kShadowRadius)).toAlignedRect());
    // The headline changes only when a letter comes or goes or the caret blinks.
    const Welcome::Frame frame = currentFrame();
    // Compares against what paintHeadline last drew, so a change skipped between ticks is still
    // caught on the next one.
    if (frame.letters != m_headlineShown.letters || frame.caretOpacity != m_headlineShown.caretOpacity)
        update(g.headline.adjusted(-2, -2, 2, 2).toAlignedRect());
}

void WelcomeHero::showEvent(QShowEvent* event)
{
    // Resetting the start also reopens the kEntranceSeconds window, so onFrame goes back to full
    // repaints.
    QWidget::showEvent(event);
    // Every showing starts a new entrance and a new typing loop.
    m_start = m_clock.now();
}

void WelcomeHero::changeEvent(QEvent* event)
{
    // These events change the fonts, metrics or colours that the measurements and cached pictures
    // were made from.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange
        || event->type() == QEvent::StyleChange)
        invalidateCaches();
    QWidget::changeEvent(event);
}

void WelcomeHero::invalidateCaches()
{
    // Each cache is rebuilt lazily on the next sizeHint, layout or paint.
    m_sizeHint = QSize();
    m_geometry.reset();
    m_typedText = m_descriptionText = m_duckShadow = QPixmap();
    for (auto& badge : m_badges) badge = QPixmap();
}

void WelcomeHero::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Elapsed time is read once, so every piece is painted at the same instant.
    const double sinceShown = elapsed();
    const Welcome::Frame frame = Welcome::frame(sinceShown, m_reduceMotion);
    const Geometry& g = geometry();
    // Pieces are painted top to bottom; each one saves and restores its own painter state.
    paintEmblem(painter, g.emblem, frame, sinceShown);
    paintHeadline(painter, g, frame, sinceShown);
    paintDescription(painter, g, sinceShown);
    paintBadges(painter, g, sinceShown);
}

void WelcomeHero::paintEmblem(QPainter& painter, const QRectF& box, const Welcome::Frame& frame, double sinceShown)
{
    // settled is applied here too, because paintBackdrop uses the placement directly rather than
    // through place().
    const Welcome::Placement placement = settled(Welcome::emblem(sinceShown, m_reduceMotion));
    paintBackdrop(painter, box.center(), frame, placement);

    // Saving and restoring keep place()'s transform and opacity confined to the duck and its
    // shadow.
    painter.save();
    place(painter, box, placement);
    const QPointF centre = box.center();
    // The duck moves vertically by the frame's bob inside the emblem box.
    const QRectF duck(centre.x() - kDuckSize / 2, centre.y() - kDuckSize / 2 + frame.bob, kDuckSize, kDuckSize);
    const QPixmap& shadow = duckShadow();
    const QSizeF shadowSize = shadow.deviceIndependentSize();
    // The shadow is put on whole pixels, so its cached pixmap is copied rather than resampled.
    const QPointF shadowAt(std::round(duck.center().x() - shadowSize.width() / 2),
                           std::round(duck.center().y() - shadowSize.height() / 2));
    // With reduced motion, the pose gets no time.
    const std::optional<double> time = m_reduceMotion ? std::nullopt : std::optional<double>(frame.t);
    const Duck::Pose pose = Duck::pose(frame.beakOpen, time);
    // The shadow is drawn first, so the duck covers it.
    painter.drawPixmap(shadowAt, shadow);
    Duck::paint(painter, duck, pose);
    painter.restore();
}

// The rings and the glow, scaled and faded with the emblem, as one image laid
// on whole device pixels.
void WelcomeHero::paintBackdrop(QPainter& painter, QPointF centre, const Welcome::Frame& frame,
                                const Welcome::Placement& placement)
{
    const qreal ratio = painter.device()->devicePixelRatioF();
    // The image covers the backdrop's reach at the largest emblem scale, in device pixels, plus 2.
    // For example, a reach of 80 at ratio 2 gives ceil(2·80·1.1·2) + 2 = 354.
    const int side = int(std::ceil(2 * EmblemBackdrop::reach() * kLargestEmblemScale * ratio)) + 2;
    // The image is reallocated only when its side changes, as it does when the ratio changes.
    if (m_backdrop.width() != side) m_backdrop = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    // The centre is mapped through the painter's current transform and then into device pixels.
    const QPointF onDevice = painter.worldTransform().map(centre) * ratio;
    // The flooring puts the image's corner on a whole device pixel; the fractional rest is passed
    // to render as the centre's position inside the image.
    const QPoint corner(int(std::floor(onDevice.x())) - side / 2, int(std::floor(onDevice.y())) - side / 2);
    EmblemBackdrop::render(m_backdrop, onDevice - QPointF(corner), placement.scale * ratio,
                           EmblemBackdrop::look(frame, Theme::accent(), placement.opacity));
    // With the ratio set, drawing at corner / ratio in logical units lands exactly on the device
    // corner.
    m_backdrop.setDevicePixelRatio(ratio);
    painter.save();
    // The transform is cleared because onDevice already includes it.
    painter.resetTransform();
    // Laid on whole pixels: nothing to smooth, and without the hint the engine copies it directly.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QPointF(corner) / ratio, m_backdrop);
    painter.restore();
}

void WelcomeHero::paintHeadline(QPainter& painter, const Geometry& g, const Welcome::Frame& frame, double sinceShown)
{
    // Records what this paint shows, for onFrame's comparison.
    m_headlineShown = {frame.letters, frame.caretOpacity};
    painter.save();
    place(painter, g.headline, Welcome::arrive(sinceShown, Welcome::headlineDelay, false, m_reduceMotion));
    painter.setFont(headlineFont());
    painter.setPen(Theme::primary(palette()));
    painter.drawText(QPointF(g.headline.left(), g.baseline), Welcome::talk);

    const QFontMetricsF metrics(headlineFont());
    // shownWidth is the advance of the first `letters` characters of the typed word.
    const double shownWidth = frame.letters > 0 ? metrics.horizontalAdvance(Welcome::typed.left(frame.letters)) : 0;
    if (frame.letters > 0) {
        const QPixmap& text = typedText();
        const double ratio = text.devicePixelRatio();
        // The word appears by cropping the pre-rendered pixmap to shownWidth. Its top is at
        // baseline − ascent, matching the word drawn at ascent inside the pixmap.
        const QRectF target(g.stackLeft, g.baseline - metrics.ascent(), shownWidth, text.height() / ratio);
        painter.drawPixmap(target, text, QRectF(0, 0, shownWidth * ratio, text.height()));
    }
    if (frame.caretOpacity > 0) {
        // Multiplying keeps the caret faded along with the headline's entrance.
        painter.setOpacity(painter.opacity() * frame.caretOpacity);
        // The caret follows the shown letters; with none, it sits at stackLeft with no gap.
        const double x = g.stackLeft + shownWidth + (frame.letters > 0 ? kCaretGap : 0);
        // This undoes the baseline calculation, giving the headline box's vertical centre.
        const double centreY = g.baseline - (metrics.ascent() - metrics.descent()) / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::accent());
        painter.drawPath(ContinuousShape::roundedRect(
            QRectF(x, centreY - kCaretHeight / 2, kCaretWidth, kCaretHeight), 1.5));
    }
    painter.restore();
}

void WelcomeHero::paintDescription(QPainter& painter, const Geometry& g, double sinceShown)
{
    painter.save();
    place(painter, g.description, Welcome::arrive(sinceShown, Welcome::descriptionDelay, false, m_reduceMotion));
    painter.drawPixmap(g.description.topLeft(), descriptionText());
    painter.restore();
}

void WelcomeHero::paintBadges(QPainter& painter, const Geometry& g, double sinceShown)
{
    // Badges are laid out left to right with the same sizes and spacing that badgesWidth summed,
    // each arriving after its own badgeDelay.
    double x = g.badges.left();
    for (int i = 0; i < Welcome::promises.size(); ++i) {
        const QSizeF size = badgeSize(i);
        const QRectF box(x, g.badges.top(), size.width(), size.height());
        painter.save();
        place(painter, box, Welcome::arrive(sinceShown, Welcome::badgeDelay(i), true, m_reduceMotion));
        painter.drawPixmap(box.topLeft(), badge(i));
        painter.restore();
        x += size.width() + kBadgeSpacing;
    }
}

// The whole typed text in its warm gradient; a frame shows its first letters.
const QPixmap& WelcomeHero::typedText()
{
    if (!m_typedText.isNull()) return m_typedText;
    const QFontMetricsF metrics(headlineFont());
    const double width = metrics.horizontalAdvance(Welcome::typed);
    // Sized to the full word, so any prefix can be cropped from it.
    m_typedText = blankPixmap(QSizeF(width + 2, metrics.height()), devicePixelRatioF());
    QPainter painter(&m_typedText);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient spans the whole word, so a letter's colour does not change as more letters
    // appear.
    QLinearGradient gradient(0, 0, width, 0);
    gradient.setColorAt(0, QColor::fromRgbF(1.0f, 0.85f, 0.3f));
    gradient.setColorAt(0.5, Theme::accent());
    gradient.setColorAt(1, QColor::fromRgbF(1.0f, 0.45f, 0.08f));
    painter.setFont(headlineFont());
    // Text takes its colour from the pen, so the gradient goes in the pen's brush.
    painter.setPen(QPen(QBrush(gradient), 1));
    // Drawn with the baseline at ascent, to line up with paintHeadline's target rectangle.
    painter.drawText(QPointF(0, metrics.ascent()), Welcome::typed);
    return m_typedText;
}

const QPixmap& WelcomeHero::descriptionText()
{
    if (!m_descriptionText.isNull()) return m_descriptionText;
    const QSizeF size = descriptionSize();
    m_descriptionText = blankPixmap(size, devicePixelRatioF());
    QPainter painter(&m_descriptionText);
    painter.setFont(Theme::body());
    painter.setPen(Theme::secondary(palette()));
    // The same font, width and wrap flags as descriptionSize, so the text fits the pixmap exactly.
    painter.drawText(QRectF(QPointF(0, 0), size), Qt::AlignHCenter | Qt::TextWordWrap, Welcome::description);
    return m_descriptionText;
}

const QPixmap& WelcomeHero::badge(int index)
{
    // Held by reference, so the rendered pixmap is stored in the cache in place.
    QPixmap& pixmap = m_badges[index];
    if (!pixmap.isNull()) return pixmap;
    const QSizeF size = badgeSize(index);
    const qreal ratio = devicePixelRatioF();
    pixmap = blankPixmap(size, ratio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF(0, 0), size);
    const QPainterPath capsule = ContinuousShape::capsule(box);
    painter.fillPath(capsule, Theme::accentSoft());
    painter.setPen(QPen(Theme::withOpacity(Theme::accent(), 0.3), 1));
    painter.setBrush(Qt::NoBrush);
    // The same half-pixel inset as the field border, so the 1-pixel outline sits on whole pixels.
    painter.drawPath(ContinuousShape::capsule(box.adjusted(0.5, 0.5, -0.5, -0.5)));

    const int icon = badgeIconSize();
    const QColor ink = Theme::primary(palette());
    // The icon is vertically centred inside the left padding.
    painter.drawPixmap(QPointF(kBadgePadX, (size.height() - icon) / 2), Symbols::icon(QStringLiteral("checkmark"), ink, icon, ratio));
    painter.setFont(badgeFont());
    painter.setPen(ink);
    // The text starts after the icon and its gap, and is vertically centred.
    painter.drawText(QRectF(kBadgePadX + icon + kBadgeIconGap, 0, size.width(), size.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, Welcome::promises[index]);
    return pixmap;
}

// The duck's soft accent shadow, blurred once by shrinking and regrowing.
const QPixmap& WelcomeHero::duckShadow()
{
    if (!m_duckShadow.isNull()) return m_duckShadow;
    // Leaves twice the shadow radius around the duck on every side, for the blur to spread into:
    // 112 + 72 = 184.
    const double side = kDuckSize + 4 * kShadowRadius;
    const qreal ratio = devicePixelRatioF();
    QImage silhouette(QSize(int(side * ratio), int(side * ratio)), QImage::Format_ARGB32_Premultiplied);
    silhouette.setDevicePixelRatio(ratio);
    silhouette.fill(Qt::transparent);
    {
        QPainter painter(&silhouette);
        painter.setRenderHint(QPainter::Antialiasing);
        // A fixed pose, so the cached shadow does not follow the beak or the bob.
        Duck::paint(painter, QRectF(2 * kShadowRadius, 2 * kShadowRadius, kDuckSize, kDuckSize), Duck::pose(0));
        // SourceIn keeps only the duck's alpha and fills it with the accent at 45 % opacity.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(0, 0, side, side), Theme::withOpacity(Theme::accent(), 0.45));
    }
    // Shrinking to about a ninth of the side and scaling back up blurs the shape. At ratio 1, 184
    // / 9 gives 20 pixels, never fewer than 4.
    const int small = std::max(4, int(silhouette.width() / (kShadowRadius / 2)));
    QImage blurred = silhouette.scaled(small, small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .scaled(silhouette.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Sets the ratio so the shadow's device-independent size matches its logical side, which
    // paintEmblem uses to centre it.
    blurred.setDevicePixelRatio(ratio);
    m_duckShadow = QPixmap::fromImage(blurred);
    return m_duckShadow;
}
