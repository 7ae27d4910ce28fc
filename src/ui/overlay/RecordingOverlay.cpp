/*
 * Builds the overlay's window and connects it to the app state. OverlayWindow centres an
 * OverlayView and springs the capsule toward each width the view reports. With a compositor it
 * paints the capsule's shadow; without one it cuts the window to the capsule. RecordingOverlay
 * feeds the view from AppState and reads the desktop on every show to place the window.
 */
#include "ui/overlay/RecordingOverlay.h"

#include "app/AppState.h"
#include "platform/Compositing.h"
#include "ui/kit/FrameClock.h"
#include "ui/kit/SoftShadow.h"
#include "ui/overlay/OverlayView.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <cmath>

namespace {

// The capsule's shadow: black at 0.35, blurred with a radius of 12, 4 below.
constexpr SoftShadow::Style capsuleShadow{0.35, 6, 4};

// A spring with a response of 0.3 s and a damping fraction of 0.8.
constexpr double springResponse = 0.3;
constexpr double springDamping = 0.8;

// The closed form of an underdamped spring starting at rest: with response 0.3 and damping 0.8,
// omega ≈ 20.9, decay ≈ 16.8 and damped ≈ 12.6.
double springProgress(double t)
{
    const double omega = 2 * M_PI / springResponse;
    const double decay = springDamping * omega;
    const double damped = omega * std::sqrt(1 - springDamping * springDamping);
    // 0 at the start, settling on 1 with a slight overshoot.
    return 1 - std::exp(-decay * t) * (std::cos(damped * t) + decay / damped * std::sin(damped * t));
}

QPainterPath capsulePath(const QRectF& box)
{
    QPainterPath path;
    path.addRoundedRect(box, box.height() / 2, box.height() / 2);
    return path;
}

}  // namespace

OverlayWindow::OverlayWindow(FrameClock* clock)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::WindowTransparentForInput | Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint),
      m_clock(clock ? *clock : FrameClock::shared()),
      m_view(new OverlayView(this, clock))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Tovrin"));
    setAccessibleName(tr("Dictation status"));
    setFixedSize(OverlayPlacement::windowSize);
    m_width = m_target = m_view->contentWidth();
    setCapsuleWidth(m_width);

    connect(m_view, &OverlayView::contentWidthChanged, this, [this](int width) {
        m_target = width;
        // A hidden window jumps straight to the new width and drops any spring already running.
        if (!isVisible()) {
            m_springing = false;
            setCapsuleWidth(width);
            return;
        }
        // Each spring starts from the width shown now, so a new target arriving mid-spring
        // continues smoothly; the clock is subscribed only once per run.
        m_springFrom = m_width;
        m_springStart = m_clock.now();
        if (!m_springing) {
            m_springing = true;
            m_clock.subscribe(this, [this](double time) { onFrame(time); });
        }
    });
}

void OverlayWindow::onFrame(double time)
{
    const double t = time - m_springStart;
    const double progress = springProgress(t);
    // The spring ends after 1 s, or after 0.2 s once the remaining gap is under a quarter pixel;
    // going from 120 to 200, that is when progress is within 0.003125 of 1.
    if (t >= 1.0 || (t > 0.2 && std::abs(1 - progress) * std::abs(m_target - m_springFrom) < 0.25)) {
        m_springing = false;
        m_clock.unsubscribe(this);
        setCapsuleWidth(m_target);
        return;
    }
    setCapsuleWidth(m_springFrom + (m_target - m_springFrom) * progress);
}

QRect OverlayWindow::capsuleRect() const
{
    return m_view->geometry();
}

void OverlayWindow::setCapsuleWidth(double width)
{
    m_width = width;
    // The width is rounded and held between 40 and 340 pixels, while m_width keeps the unrounded
    // value the spring continues from.
    const int w = std::clamp(int(std::lround(width)), OverlayView::capsuleHeight, OverlayView::maximumWidth);
    // The capsule is centred in the 340 × 76 window, so a 200-wide capsule sits at (70, 18).
    const int x = (OverlayPlacement::windowSize.width() - w) / 2;
    const int y = (OverlayPlacement::windowSize.height() - OverlayView::capsuleHeight) / 2;
    const QRect box(x, y, w, OverlayView::capsuleHeight);
    if (box == m_view->geometry()) return;
    m_view->setGeometry(box);
    updateMask();
    update();
}

void OverlayWindow::setComposited(bool composited)
{
    if (composited == m_composited) return;
    m_composited = composited;
    updateMask();
    update();
}

void OverlayWindow::updateMask()
{
    if (m_composited) {
        clearMask();
        return;
    }
    // Without a compositor the transparent corners would show black: cut the
    // window to the capsule.
    setMask(QRegion(capsulePath(QRectF(capsuleRect())).toFillPolygon().toPolygon()));
}

void OverlayWindow::paintEvent(QPaintEvent*)
{
    // Without a compositor the window paints nothing itself; the view draws the capsule inside the
    // mask.
    if (!m_composited) return;
    // The shadow is keyed on capsule width and pixel ratio times 100 (a ratio of 1.25 gives 125);
    // the capsule height and window size are fixed.
    const QSize key(capsuleRect().width(), qRound(devicePixelRatioF() * 100));
    if (key != m_shadowFor) {
        m_shadow = SoftShadow::image(size(), capsulePath(QRectF(capsuleRect())), capsuleShadow, devicePixelRatioF());
        m_shadowFor = key;
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_shadow);
}

RecordingOverlay::Desktop RecordingOverlay::Desktop::system()
{
    Desktop desktop;
    desktop.pointer = [] { return QCursor::pos(); };
    desktop.screens = [] {
        QList<OverlayPlacement::Screen> screens;
        for (const QScreen* screen : QGuiApplication::screens())
            screens.append({screen->geometry(), screen->availableGeometry()});
        return screens;
    };
    desktop.primaryScreen = [] {
        // indexOf gives -1 when the primary screen is not listed, which origin() treats as having
        // no fallback.
        return int(QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen()));
    };
    desktop.composited = &Compositing::active;
    return desktop;
}

RecordingOverlay::RecordingOverlay(AppState& state, QObject* parent)
    : RecordingOverlay(state, Desktop::system(), nullptr, parent)
{
}

RecordingOverlay::RecordingOverlay(AppState& state, Desktop desktop, FrameClock* clock, QObject* parent)
    : QObject(parent), m_state(state), m_desktop(std::move(desktop)), m_window(std::make_unique<OverlayWindow>(clock))
{
    OverlayView* view = m_window->view();
    // Levels go in before the phase, so a recording phase opens the beak from the current level.
    view->setLevels(state.levels());
    view->setPhase(state.phase());
    connect(&state, &AppState::phaseChanged, view, &OverlayView::setPhase);
    connect(&state, &AppState::levelsChanged, view, [this, view] { view->setLevels(m_state.levels()); });
}

RecordingOverlay::~RecordingOverlay() = default;

void RecordingOverlay::show()
{
    m_window->setComposited(m_desktop.composited());
    const std::optional<QPoint> origin =
        OverlayPlacement::origin(m_desktop.pointer(), m_desktop.screens(), m_desktop.primaryScreen());
    if (origin) m_window->move(*origin);
    m_window->show();
    m_window->raise();
}

void RecordingOverlay::hide()
{
    m_window->hide();
}
