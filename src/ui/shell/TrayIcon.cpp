/*
 * Keeps the tray icon and its menu in step with the app. refreshIcon redraws the image when the
 * dictation phase, the palette or the theme changes, and a plain click toggles the tray window,
 * which window() builds on first use. The menu and the window have no Qt parent, so the destructor
 * deletes both. The tray icon is a child of this object.
 */
#include "ui/shell/TrayIcon.h"

#include "app/AppState.h"
#include "ui/shell/ShellCommands.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>

TrayIcon::TrayIcon(const UiEnvironment& env, TrayWindow::Actions actions, QObject* parent)
    : QObject(parent), m_env(env), m_actions(actions), m_menu(new QMenu), m_icon(new QSystemTrayIcon(this))
{
    m_menu->setAccessibleName(QStringLiteral("Tovrin"));
    QAction* open = m_menu->addAction(QStringLiteral("Open Tovrin"));
    // The lambdas copy actions, and an empty callback makes the item do nothing.
    connect(open, &QAction::triggered, this, [actions] {
        if (actions.openMainWindow) actions.openMainWindow();
    });
    if (ShellCommands::canCheckForUpdates(env)) {
        QAction* check = m_menu->addAction(QStringLiteral("Check for Updates…"));
        connect(check, &QAction::triggered, this, [env] { ShellCommands::checkForUpdates(env); });
    }
    m_menu->addSeparator();
    QAction* quit = m_menu->addAction(QStringLiteral("Quit Tovrin"));
    connect(quit, &QAction::triggered, this, [actions] {
        if (actions.quit) actions.quit();
    });

    m_icon->setToolTip(QStringLiteral("Tovrin"));
    m_icon->setContextMenu(m_menu);
    // Only Trigger, a plain click, toggles the window; other activations are left to the context
    // menu.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) toggleWindow();
    });
    if (env.state) connect(env.state, &AppState::phaseChanged, this, &TrayIcon::refreshIcon);
    // The filter sits on the application object, so it sees events for every object; eventFilter
    // reacts only to those sent to qApp itself.
    qApp->installEventFilter(this);
    refreshIcon();
    m_icon->show();
}

TrayIcon::~TrayIcon()
{
    delete m_window;
    delete m_menu;
}

TrayWindow* TrayIcon::window()
{
    // Made on first use: most runs never open it.
    if (!m_window) m_window = new TrayWindow(m_env, m_actions);
    return m_window;
}

void TrayIcon::toggleWindow()
{
    if (window()->isVisible()) m_window->hide();
    else m_window->popUp(m_icon->geometry());
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event)
{
    const bool themeChanged = event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange;
    if (watched == qApp && themeChanged) refreshIcon();
    return QObject::eventFilter(watched, event);
}

void TrayIcon::refreshIcon()
{
    const bool recording = m_env.state && m_env.state->phase().is(DictationPhase::Kind::recording);
    const MenuBarIcon::Ink ink = MenuBarIcon::inkFor(QGuiApplication::palette());
    // m_recording and m_ink hold what the current image shows, so an unchanged pair skips the
    // rebuild; the first call always sets an image because the icon starts null.
    if (!m_icon->icon().isNull() && recording == m_recording && ink == m_ink) return;
    m_recording = recording;
    m_ink = ink;
    m_icon->setIcon(MenuBarIcon::icon(recording, ink));
}
