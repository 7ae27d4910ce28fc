// The duck, the level graphics, the tray icons and the recording overlay, for the gallery.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "Gallery.h"
#include "app/DictationPhase.h"
#include "ui/kit/Label.h"
#include "ui/kit/Theme.h"
#include "ui/mascot/DuckFace.h"
#include "ui/mascot/MenuBarIcon.h"
#include "ui/mascot/QuackWave.h"
#include "ui/mascot/Waveform.h"
#include "ui/overlay/OverlayView.h"
#include "ui/overlay/RecordingOverlay.h"

namespace {

// Twenty-eight levels, all between 0.05 and 0.9. The level graphics and the overlays all draw
// these same values.
const QList<float> sampleLevels{0.05f, 0.1f, 0.3f, 0.6f, 0.2f, 0.9f, 0.5f, 0.3f, 0.7f, 0.4f, 0.2f, 0.1f, 0.5f, 0.8f,
                                0.6f, 0.3f, 0.2f, 0.4f, 0.5f, 0.7f, 0.3f, 0.15f, 0.45f, 0.65f, 0.35f, 0.25f, 0.55f, 0.8f};

// Centres the content above a caption. The default, invalid colour keeps the secondary tone; a
// valid colour overrides it.
QWidget* column(QWidget* content, const QString& caption, const QColor& captionColor = {})
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content, 0, Qt::AlignHCenter);
    auto* label = new Label(caption, Theme::caption(), Theme::Tone::secondary);
    if (captionColor.isValid()) label->setColor(captionColor);
    layout->addWidget(label, 0, Qt::AlignHCenter);
    return box;
}

// The duck at four times the overlay's size: still, opening, blinking, talking with a clock.
QWidget* ducks()
{
    auto* widget = new QWidget;
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(16, 16, 16, 16);
    struct State {
        double open;
        std::optional<double> time;
        QString caption;
    };
    // Only the last two states carry a time. "blinking" passes 3400 (3.4 × 1000) and "talking"
    // passes 1.234; the first four pass no time at all.
    const QList<State> states{{0, {}, QStringLiteral("still, closed")},
                              {0.05, {}, QStringLiteral("open 0.05: no mouth")},
                              {0.5, {}, QStringLiteral("open 0.5")},
                              {1, {}, QStringLiteral("open 1")},
                              {0, 3.4 * 1000, QStringLiteral("blinking")},
                              {0.8, 1.234, QStringLiteral("talking, rocking")}};
    for (const State& state : states) {
        // Each state gets its own DuckFace, placed in a captioned column along the row.
        auto* duck = new DuckFace(120);
        duck->setOpen(state.open);
        duck->setTime(state.time);
        row->addWidget(column(duck, state.caption));
    }
    return widget;
}

// The tray images at eight times their size in the ink of the palette, and
// both inks at their real size on light and dark panels.
class TrayIcons : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The ink is chosen from this widget's palette, so the light and dark renders can differ.
        const MenuBarIcon::Ink ink = MenuBarIcon::inkFor(palette());
        int x = 16;
        // The enlarged images are drawn at scale 8, not recording and then recording, starting at
        // x = 16.
        for (bool recording : {false, true}) {
            QImage image = MenuBarIcon::image(recording, 8, ink);
            // With a pixel ratio of 1, the painter draws the image at its full pixel size instead
            // of shrinking it by the ratio it was made with.
            image.setDevicePixelRatio(1);
            painter.setPen(QPen(Theme::withOpacity(palette().color(QPalette::WindowText), 0.2), 1, Qt::DashLine));
            // A dashed frame, in the text colour at 20 % opacity, is drawn just outside the
            // image's top-left corner.
            painter.drawRect(QRect(QPoint(x, 16), image.size()).adjusted(-1, -1, 0, 0));
            painter.drawImage(x, 16, image);
            // Leaves 24 px after each image; the panel column starts where the last step ends.
            x += image.width() + 24;
        }
        int y = 16;
        // Four panels, two light and two dark, each 120 × 28 and stacked 32 apart, leaving 4 px
        // gaps.
        for (const QColor panel : {QColor(0xF6, 0xF5, 0xF4), QColor(220, 218, 213), QColor(0x35, 0x35, 0x35), QColor(Qt::black)}) {
            painter.fillRect(QRect(x, y, 120, 28), panel);
            int left = x + 6;
            // Each panel shows four icons: dark ink then light ink, each not recording then
            // recording, at x + 6, 34, 62 and 90.
            for (MenuBarIcon::Ink each : {MenuBarIcon::Ink::dark, MenuBarIcon::Ink::light})
                for (bool recording : {false, true}) {
                    // Scaling by the device pixel ratio shows each icon at its real on-screen
                    // size.
                    painter.drawImage(left, y + 5, MenuBarIcon::image(recording, devicePixelRatioF(), each));
                    left += 28;
                }
            y += 32;
        }
    }
};

QWidget* levelGraphics()
{
    auto* widget = new QWidget;
    auto* grid = new QVBoxLayout(widget);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(12);
    // A fixed near-black panel, so the waves are seen on dark in both the light and dark renders.
    auto* dark = new QWidget;
    dark->setAutoFillBackground(true);
    QPalette palette = dark->palette();
    palette.setColor(QPalette::Window, QColor(20, 20, 20));
    dark->setPalette(palette);
    auto* waves = new QHBoxLayout(dark);
    auto* dictation = new QuackWave(Theme::accent(), 18, 26, 6);
    dictation->setLevels(sampleLevels);
    auto* command = new QuackWave(Theme::parakeet(), 18, 26, 6);
    // The command wave gets only the first five levels.
    command->setLevels(sampleLevels.mid(0, 5));
    const QColor onDark(200, 200, 200);
    waves->addWidget(column(dictation, QStringLiteral("dictation, 28 levels"), onDark));
    waves->addWidget(column(command, QStringLiteral("command, 5 levels"), onDark));
    grid->addWidget(dark);
    auto* bars = new Waveform(Theme::accent(), 4, 3, 40);
    // Appends 0.0 and 1.2, giving 30 levels, so the last two bars show a silent level and one
    // above 1.
    bars->setLevels(sampleLevels + QList<float>{0.0f, 1.2f});
    grid->addWidget(column(bars, QStringLiteral("Home pane bars (last two: 0 and 1.2)")));
    return widget;
}

// The overlay's window drawn over a piece of desktop (a document with lines of
// text), as it would look on the screen.
class OverlayOnDesktop : public QWidget {
public:
    // WA_DontShowOnScreen lets show() lay out and size the overlay window without putting it on
    // screen. show() must come before width() and height() are read. The fixed size adds a 12 px
    // margin on each side, so a 300 × 60 window gives 324 × 84.
    OverlayOnDesktop(const DictationPhase& phase, bool composited)
    {
        m_window.setAttribute(Qt::WA_DontShowOnScreen);
        m_window.setComposited(composited);
        m_window.view()->setLevels(sampleLevels);
        m_window.view()->setPhase(phase);
        m_window.show();
        setFixedSize(m_window.width() + 2 * margin, m_window.height() + 2 * margin);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const bool dark = Theme::isDark(palette());
        painter.fillRect(rect(), dark ? QColor(45, 48, 54) : QColor(250, 250, 247));
        painter.setPen(Qt::NoPen);
        painter.setBrush(dark ? QColor(95, 100, 110) : QColor(200, 203, 210));
        // Stripes 6 px tall every 14 px. Their widths shrink by 0, 60 and 120 in turn: at width
        // 324 they are 296, 236 and 176.
        for (int y = 10, i = 0; y < height(); y += 14, ++i)
            painter.drawRect(QRect(14, y, width() - 28 - (i % 3) * 60, 6));
        // render() places the masked part of a window (no compositor) at the offset.
        const QPoint maskOffset = m_window.mask().isEmpty() ? QPoint() : m_window.mask().boundingRect().topLeft();
        // DrawChildren without DrawWindowBackground paints only the window's children over the
        // fake desktop. The empty region draws the whole window.
        m_window.render(&painter, QPoint(margin, margin) + maskOffset, QRegion(), QWidget::DrawChildren);
    }

private:
    static constexpr int margin = 12;
    // The overlay is a separate window held by value, not a child of this widget, which is why it
    // is painted in with render().
    OverlayWindow m_window;
};

// Composited by default; only the no-compositor registration passes false.
QWidget* overlay(const DictationPhase& phase, bool composited = true)
{
    return new OverlayOnDesktop(phase, composited);
}

// No size is given, so the ducks are shown at their size hint.
const Gallery::Registrar registerDucks(QStringLiteral("mascot-ducks"), ducks);
const Gallery::Registrar registerTray(QStringLiteral("mascot-tray-icons"), [] { return new TrayIcons; }, {560, 180});
const Gallery::Registrar registerLevels(QStringLiteral("mascot-level-graphics"), levelGraphics);
// Each overlay registration differs only in the dictation phase, or in compositing for the last
// one.
const Gallery::Registrar registerRecording(QStringLiteral("overlay-recording"),
                                           [] { return overlay(DictationPhase::recording(false)); });
const Gallery::Registrar registerCommand(QStringLiteral("overlay-recording-command"),
                                         [] { return overlay(DictationPhase::recording(true)); });
const Gallery::Registrar registerTranscribing(QStringLiteral("overlay-transcribing"),
                                              [] { return overlay(DictationPhase::transcribing()); });
const Gallery::Registrar registerPolishing(QStringLiteral("overlay-polishing"),
                                           [] { return overlay(DictationPhase::polishing()); });
const Gallery::Registrar registerDone(QStringLiteral("overlay-done"),
                                      [] { return overlay(DictationPhase::done(QStringLiteral("12 words"))); });
const Gallery::Registrar registerNotice(QStringLiteral("overlay-notice"),
                                        [] { return overlay(DictationPhase::notice(QStringLiteral("Didn't catch that"))); });
const Gallery::Registrar registerLongNotice(QStringLiteral("overlay-notice-long"), [] {
    return overlay(DictationPhase::notice(QStringLiteral("Copied. Allow Keyboard access to auto-paste, then try again")));
});
const Gallery::Registrar registerNoCompositor(QStringLiteral("overlay-no-compositor"), [] {
    return overlay(DictationPhase::done(QStringLiteral("12 words")), false);
});

}  // namespace
