#include "ui/shell/ShellApplication.h"

#include "app/AppRuntime.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/PopupAccessibility.h"
#include "ui/shell/TrayIcon.h"
#include "ui/shell/UpdateDialog.h"

#include <QApplication>
#include <QSystemTrayIcon>

ShellApplication::ShellApplication(AppRuntime& runtime, QObject* parent) : QObject(parent)
{
    PopupAccessibility::install();
    m_env.state = &runtime.state();
    m_env.prefs = &runtime.prefs();
    m_env.engine = &runtime.engine();
    m_env.library = &runtime.library();
    m_env.updater = &runtime.updater();

    m_window = std::make_unique<MainWindow>(m_env);
    UpdateDialog::attach(runtime.updater(), m_window.get());
    const bool hasTray = QSystemTrayIcon::isSystemTrayAvailable();
    QApplication::setQuitOnLastWindowClosed(!hasTray);
    m_window->setTrayAvailable(hasTray);
    if (!hasTray) return;

    TrayWindow::Actions actions;
    actions.openMainWindow = [this] { bringForward(); };
    actions.quit = [] { QMetaObject::invokeMethod(qApp, &QApplication::quit, Qt::QueuedConnection); };
    m_tray = std::make_unique<TrayIcon>(m_env, actions);
}

ShellApplication::~ShellApplication() = default;

void ShellApplication::start()
{
    m_window->show();
}

void ShellApplication::bringForward()
{
    m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
}
