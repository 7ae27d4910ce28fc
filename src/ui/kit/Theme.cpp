/*
 * Provides the shared brand colours as statics built on first use. Foreground tones are the
 * palette's window-text colour at reduced opacity. Fonts come from the application font at fixed
 * pixel sizes. Appearance is a program-wide instance that watches the application object and
 * re-emits, on each palette change, whether the palette is now dark.
 */
#include "ui/kit/Theme.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QWidget>

namespace Theme {

const QColor& accent()
{
    static const QColor color = QColor::fromRgbF(1.0f, 0.6f, 0.1f);
    return color;
}

const QColor& accentSoft()
{
    // Built from accent() on first call, so the two always match.
    static const QColor color = withOpacity(accent(), 0.14);
    return color;
}

const QColor& whisper()
{
    static const QColor color = QColor::fromRgbF(0.2f, 0.78f, 0.55f);
    return color;
}

const QColor& parakeet()
{
    static const QColor color = QColor::fromRgbF(0.62f, 0.48f, 1.0f);
    return color;
}

QPalette currentPalette() { return QGuiApplication::palette(); }

// Dark means the window colour's HSL lightness is below one half.
bool isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightnessF() < 0.5; }

QColor withOpacity(QColor color, qreal opacity)
{
    // Multiplies rather than sets, so an already translucent colour fades further; alpha 0.5 ×
    // 0.55 gives 0.275.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

void tint(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Highlight, accent());
    widget->setPalette(palette);
}

QColor primary(const QPalette& palette) { return palette.color(QPalette::WindowText); }
QColor secondary(const QPalette& palette) { return withOpacity(primary(palette), 0.55); }
QColor tertiary(const QPalette& palette) { return withOpacity(primary(palette), 0.3); }

QColor tone(Tone which, const QPalette& palette)
{
    // Tone::primary falls through to the primary colour below.
    switch (which) {
    case Tone::secondary: return secondary(palette);
    case Tone::tertiary: return tertiary(palette);
    case Tone::primary: break;
    }
    return primary(palette);
}

QFont font(int pixelSize, QFont::Weight weight)
{
    // Keeps the application font's family and other settings, overriding only pixel size and
    // weight.
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QFont caption(QFont::Weight weight) { return font(10, weight); }
QFont footnote(QFont::Weight weight) { return font(10, weight); }
QFont subheadline(QFont::Weight weight) { return font(11, weight); }
QFont callout(QFont::Weight weight) { return font(12, weight); }
QFont body(QFont::Weight weight) { return font(13, weight); }
QFont headline() { return font(13, QFont::DemiBold); }
QFont title3(QFont::Weight weight) { return font(15, weight); }
QFont title2(QFont::Weight weight) { return font(17, weight); }
QFont title1(QFont::Weight weight) { return font(22, weight); }
QFont pageTitle() { return font(26, QFont::Bold); }

void paintWindowBackground(QPainter& painter, const QRect& rect, const QPalette& palette)
{
    painter.save();
    painter.fillRect(rect, palette.color(QPalette::Window));
    // The glow runs from the accent at kGlowOpacity at the corner to clear at kGlowRadius. Beyond
    // that radius the gradient's default pad spread keeps it clear.
    QRadialGradient glow(rect.topLeft(), kGlowRadius);
    glow.setColorAt(0, withOpacity(accent(), kGlowOpacity));
    glow.setColorAt(1, withOpacity(accent(), 0));
    painter.fillRect(rect, glow);
    painter.restore();
}

Appearance* Appearance::instance()
{
    // Created on first call and never deleted.
    static Appearance* appearance = new Appearance;  // lives as long as the program
    return appearance;
}

Appearance::Appearance()
    : m_dark(isDark())
{
    // Palette changes are tracked only if the first call to instance() comes after the application
    // object exists.
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

bool Appearance::eventFilter(QObject* watched, QEvent* event)
{
    // Only the application's palette-change event updates m_dark and emits changed; every event is
    // passed on.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) {
        m_dark = isDark();
        emit changed(m_dark);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace Theme
