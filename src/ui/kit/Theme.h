#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>

class QPainter;
class QWidget;
class QRect;

// The colours, text styles and window background shared by every window.
namespace Theme {

// Brand colours, built once and shared.
const QColor& accent();      // orange: tint, highlights, default status colour
const QColor& accentSoft();  // accent at 0.14 opacity: soft fill behind accent content
const QColor& whisper();     // green: the Whisper engine, ready and success
const QColor& parakeet();    // violet: the Parakeet engine, command-mode waves

// Foreground tones that follow the light or dark palette.
enum class Tone { primary, secondary, tertiary };

// The application palette unless one is given (a widget passes its own).
QPalette currentPalette();
bool isDark(const QPalette& palette = currentPalette());
QColor primary(const QPalette& palette = currentPalette());
QColor secondary(const QPalette& palette = currentPalette());
QColor tertiary(const QPalette& palette = currentPalette());
QColor tone(Tone tone, const QPalette& palette = currentPalette());
// `color` with its opacity multiplied by `opacity`.
QColor withOpacity(QColor color, qreal opacity);
// Tints `widget` with the accent where the style draws its highlight colour
// (a progress bar's fill), as the whole window is tinted.
void tint(QWidget* widget);

// Text styles, sized in logical pixels.
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);
QFont caption(QFont::Weight weight = QFont::Normal);   // 10
QFont footnote(QFont::Weight weight = QFont::Normal);  // 10
QFont subheadline(QFont::Weight weight = QFont::Normal);  // 11
QFont callout(QFont::Weight weight = QFont::Normal);   // 12
QFont body(QFont::Weight weight = QFont::Normal);      // 13
QFont headline();                                      // 13 semibold
QFont title3(QFont::Weight weight = QFont::Normal);    // 15
QFont title2(QFont::Weight weight = QFont::Normal);    // 17
QFont title1(QFont::Weight weight = QFont::Normal);    // 22
QFont pageTitle();                                     // 26 bold

// The window background: the palette's window colour with a soft accent glow
// centred on the top-left corner of `rect`.
void paintWindowBackground(QPainter& painter, const QRect& rect, const QPalette& palette = currentPalette());
constexpr qreal kGlowRadius = 620;
constexpr qreal kGlowOpacity = 0.07;

// Tells when the application's palette, and with it light or dark, changes.
// Widgets of the kit repaint on their own; this is for code that caches
// colours outside a widget.
class Appearance : public QObject {
    Q_OBJECT
public:
    static Appearance* instance();
    bool dark() const { return m_dark; }

signals:
    void changed(bool dark);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Appearance();
    bool m_dark = false;
};

}  // namespace Theme
