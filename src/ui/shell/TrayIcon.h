#pragma once

#include "ui/mascot/MenuBarIcon.h"
#include "ui/shell/TrayWindow.h"
#include "ui/shell/UiEnvironment.h"

#include <QObject>

class QMenu;
class QSystemTrayIcon;

// Tovrin in the desktop's tray: the duck icon (quacking while recording, in
// the ink of the desktop's theme, following a change of theme), a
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
    MenuBarIcon::Ink ink() const { return m_ink; }

    // Opens the tray window, or closes it when it is open.
    void toggleWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshIcon();

    UiEnvironment m_env;
    TrayWindow::Actions m_actions;
    TrayWindow* m_window = nullptr;
    QMenu* m_menu;
    QSystemTrayIcon* m_icon;
    bool m_recording = false;
    MenuBarIcon::Ink m_ink = MenuBarIcon::Ink::dark;
};
