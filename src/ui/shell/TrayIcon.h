#pragma once

#include "ui/shell/TrayWindow.h"
#include "ui/shell/UiEnvironment.h"

#include <QObject>

class QMenu;
class QSystemTrayIcon;

// Tovrin in the desktop's tray: the duck icon (quacking while recording), a
// click opens the tray window beside it, and a small menu serves trays that
// never pass a plain click on.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    TrayIcon(const UiEnvironment& env, TrayWindow::Actions actions, QObject* parent = nullptr);
    ~TrayIcon() override;

    QSystemTrayIcon* icon() const { return m_icon; }
    TrayWindow* window();
    QMenu* menu() const { return m_menu; }
    bool showsRecording() const { return m_recording; }

    // Opens the tray window, or closes it when it is open.
    void toggleWindow();

private:
    void refreshIcon();

    UiEnvironment m_env;
    TrayWindow::Actions m_actions;
    TrayWindow* m_window = nullptr;
    QMenu* m_menu;
    QSystemTrayIcon* m_icon;
    bool m_recording = false;
};
