/*
 * Lays out the sidebar and a detail column in a splitter, and swaps the pane in the detail column
 * whenever the selection changes. The window owns the first-run sheet and the error alert and
 * refreshes both once it is mapped; the alert is placed over the sheet when one opens. The minimum
 * size and the position are fitted again on screen changes, work-area changes and frame-extent
 * changes. The taskbar hint is sent only when the window should differ from the default listing,
 * or when it has to return to it.
 */
#include "ui/shell/MainWindow.h"

#include "app/Preferences.h"
#include "model/store/SettingsStore.h"
#include "platform/FrameExtentsWatch.h"
#include "platform/TaskbarEntry.h"
#include "ui/shell/AboutBox.h"
#include "ui/shell/ErrorAlert.h"
#include "ui/shell/HairlineSplitter.h"
#include "ui/shell/PaneFactory.h"
#include "ui/shell/ShellCommands.h"
#include "ui/shell/Sidebar.h"

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QDialog>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

MainWindow::MainWindow(const UiEnvironment& env, FirstRunSheet::GuideFactory guide, QWidget* parent)
    : QMainWindow(parent), m_env(env), m_sidebar(new Sidebar(env)), m_detail(new QWidget)
{
    setWindowTitle(QStringLiteral("Tovrin"));
    setAccessibleName(QStringLiteral("Tovrin"));
    fitToScreen();
    // fitToScreen runs first so the minimum size is set before the default size. The size is 1040
    // × 700 unless the available area is smaller: an area of 1280 × 600 gives 1040 × 600.
    const QSize room = screen() ? screen()->availableGeometry().size() : QSize(1040, 700);
    resize(std::min(1040, room.width()), std::min(700, room.height()));

    auto* split = new HairlineSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    m_sidebar->setMinimumWidth(190);
    m_sidebar->setMaximumWidth(240);
    m_detail->setAccessibleName(QStringLiteral("Detail"));
    auto* detailLayout = new QVBoxLayout(m_detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    split->addWidget(m_sidebar);
    split->addWidget(m_detail);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    // These are starting widths only: the sidebar stays within 190–240 px, and the stretch factors
    // give any extra width to the detail column.
    split->setSizes({210, 830});
    setCentralWidget(split);
    buildMenu();

    // An empty factory falls back to the onboarding view.
    if (!guide) guide = [env](QWidget* parent) { return createOnboardingView(env, parent); };
    m_sheet = new FirstRunSheet(env, this, std::move(guide));
    m_alert = new ErrorAlert(env.engine, this, [this]() -> QWidget* {
        QDialog* sheet = m_sheet->dialog();
        // Evaluated each time the alert updates, so the alert goes over the sheet only while the
        // sheet is visible.
        return sheet && sheet->isVisible() ? static_cast<QWidget*>(sheet) : this;
    });
    // A sheet that opens while the alert shows goes under it.
    connect(m_sheet, &FirstRunSheet::shown, m_alert, &ErrorAlert::update);

    connect(m_sidebar, &Sidebar::chosen, this, [this](std::optional<Pane> pane) { setSection(pane); });
    if (env.prefs) connect(env.prefs, &Preferences::hideDockIconChanged, this, &MainWindow::applyTaskbarHint);

    // Without preferences the window opens on Home; with them, on the stored pane.
    m_section = env.prefs ? firstPane(env.prefs->settings()) : Pane::home;
    m_sidebar->select(m_section);
    showPane();
}

Pane MainWindow::firstPane(const SettingsStore& settings)
{
    const QVariant stored = settings.value(QStringLiteral("pane"));
    if (stored.typeId() != QMetaType::QString) return Pane::home;
    return Panes::fromRawValue(stored.toString()).value_or(Pane::home);
}

void MainWindow::setSection(std::optional<Pane> pane)
{
    // Choosing the section that is already selected does nothing and emits nothing.
    if (pane == m_section) return;
    const Pane before = shownPane();
    m_section = pane;
    // The sidebar is synced only when the change came from code; after a click its row is already
    // selected.
    if (m_sidebar->selected() != pane) m_sidebar->select(pane);
    // Switching between no selection and Home keeps the current view, since both show Home, but
    // sectionChanged is still emitted.
    if (shownPane() != before) showPane();
    emit sectionChanged();
}

void MainWindow::showPane()
{
    // The pane left goes with everything typed into it; the new one starts afresh.
    if (m_paneView) {
        m_paneView->hide();
        // deleteLater rather than delete, because this may run from within a handler of the old
        // pane.
        m_paneView->deleteLater();
    }
    // Later, so a pane may switch from inside one of its own handlers.
    auto go = [this](Pane pane) {
        QMetaObject::invokeMethod(this, [this, pane] { setSection(pane); }, Qt::QueuedConnection);
    };
    m_paneView = createPaneView(shownPane(), m_env, go, m_detail);
    m_detail->layout()->addWidget(m_paneView);
    m_paneView->show();
}

QSize MainWindow::minimumFor(const QSize& available)
{
    // Each side is capped at 860 × 580 and never drops below 1: an available 800 × 1000 gives 800
    // × 580, and zero or negative sizes give 1.
    return {std::max(1, std::min(860, available.width())), std::max(1, std::min(580, available.height()))};
}

QRect MainWindow::placeInside(const QRect& frame, const QRect& area)
{
    // The size is shrunk to the area first so the clamp bounds below never cross. For a 400 × 300
    // frame at x = 1900 in a 1920 px wide area, x = clamp(1900, 0, 1520) = 1520.
    const QSize size = frame.size().boundedTo(area.size());
    const int x = std::clamp(frame.left(), area.left(), area.left() + area.width() - size.width());
    const int y = std::clamp(frame.top(), area.top(), area.top() + area.height() - size.height());
    return {QPoint(x, y), size};
}

QMargins MainWindow::frameMargins() const
{
    // Before the window is shown there is no frame, so fitToScreen counts the frame as zero.
    if (!isVisible()) return {};
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

void MainWindow::fitToScreen()
{
    const QScreen* shownOn = screen();
    if (!shownOn) {
        setMinimumSize(860, 580);
        return;
    }
    // The frame is known once the window manager has decorated the window.
    const QRect area = shownOn->availableGeometry();
    const QMargins frame = frameMargins();
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    setMinimumSize(minimumFor(area.size() - frameSize));
    // A hidden, maximised or full-screen window gets only the new minimum size; it is not moved or
    // resized.
    if (!isVisible() || isMaximized() || isFullScreen()) return;
    // The whole window, frame and all, within reach.
    const QRect outer = frameGeometry();
    const QRect inside = placeInside(outer, area);
    if (inside == outer) return;
    // resize takes the size without the frame, so the frame is subtracted again; move takes the
    // frame's top-left corner.
    resize(inside.size() - frameSize);
    move(inside.topLeft());
}

void MainWindow::watchScreen()
{
    QWindow* handle = windowHandle();
    // Runs once per window, and only after the native window exists, which is why showEvent calls
    // it.
    if (!handle || m_watchingScreen) return;
    m_watchingScreen = true;
    auto follow = [this](QScreen* now) {
        // The old screen's work-area connection is dropped so that the screen the window left no
        // longer refits it.
        disconnect(m_screenArea);
        if (now) m_screenArea = connect(now, &QScreen::availableGeometryChanged, this, &MainWindow::fitToScreen);
        fitToScreen();
    };
    connect(handle, &QWindow::screenChanged, this, follow);
    // The window manager sets the frame's size after the window is first shown.
    connect(new FrameExtentsWatch(handle, this), &FrameExtentsWatch::changed, this, &MainWindow::fitToScreen);
    follow(handle->screen());
}

void MainWindow::buildMenu()
{
    QMenu* menu = menuBar()->addMenu(QStringLiteral("&Tovrin"));
    menu->menuAction()->setObjectName(QStringLiteral("applicationMenu"));
    QAction* about = menu->addAction(QStringLiteral("About Tovrin"));
    connect(about, &QAction::triggered, this, [this] { AboutBox::open(this); });
    menu->addSeparator();
    QAction* check = menu->addAction(QStringLiteral("Check for Updates…"));
    check->setEnabled(ShellCommands::canCheckForUpdates(m_env));
    connect(check, &QAction::triggered, this, [this] { ShellCommands::checkForUpdates(m_env); });
    menu->addSeparator();
    QAction* quit = menu->addAction(QStringLiteral("Quit Tovrin"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::ApplicationShortcut);
    // Queued, so the application quits after the menu action has returned.
    connect(quit, &QAction::triggered, qApp, &QApplication::quit, Qt::QueuedConnection);
}

void MainWindow::setTrayAvailable(bool available)
{
    m_trayAvailable = available;
    applyTaskbarHint();
}

void MainWindow::applyTaskbarHint()
{
    if (!isVisible()) return;
    // The entry is hidden only when a tray exists, preferences are present and the setting asks
    // for it.
    const bool hidden = m_trayAvailable && m_env.prefs && m_env.prefs->hideDockIcon();
    // A window shows in the taskbar unless asked otherwise: telling the window manager so
    // again would only cost the start a connection of its own.
    if (!hidden && !m_taskbarHintAway) return;
    // Applied to a visible window's native id; a window that is not visible gets the hint from
    // showEvent.
    TaskbarEntry::setShown(winId(), !hidden);
    m_taskbarHintAway = hidden;
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    watchScreen();
    // Once the window is mapped: the hint, then the sheet and the alert over it.
    QTimer::singleShot(0, this, [this] {
        applyTaskbarHint();
        fitToScreen();
        m_sheet->update();
        m_alert->update();
    });
}
