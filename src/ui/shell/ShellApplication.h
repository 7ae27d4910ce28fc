#pragma once

#include "ui/shell/UiEnvironment.h"

#include <QObject>
#include <memory>

class AppRuntime;
class MainWindow;
class TrayIcon;

// The program's two windows over the runtime's shared objects: the main window
// and, where the desktop has a tray, the tray icon with its window. Without a
// tray, closing the main window quits; with one, Tovrin stays in the tray.
class ShellApplication : public QObject {
    Q_OBJECT
public:
    explicit ShellApplication(AppRuntime& runtime, QObject* parent = nullptr);
    ~ShellApplication() override;

    // Shows the main window, as at every start.
    void start();
    // Brings the main window to the front (the tray's "Open Tovrin", a second start).
    void bringForward();

    MainWindow& mainWindow() const { return *m_window; }
    TrayIcon* tray() const { return m_tray.get(); }
    const UiEnvironment& environment() const { return m_env; }

private:
    UiEnvironment m_env;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<TrayIcon> m_tray;
};
