#pragma once

#include "ui/shell/ShellStatus.h"
#include "ui/shell/UiEnvironment.h"

#include <QWidget>

class KeyCap;
class Label;
class StatusDot;

// The foot of the main window's sidebar: the status line and the hint
// "Hold <dictation key>" (in a Wayland session, where the key cannot be
// watched, a pointer to the record button). Both follow the shared objects as
// they change.
class SidebarFooter : public QWidget {
    Q_OBJECT
public:
    SidebarFooter(const UiEnvironment& env, QWidget* parent = nullptr);

    QString statusText() const;
    StatusTone statusTone() const;
    QString keyText() const;
    QString hintText() const;  // the second line as it reads

private:
    void refresh();

    UiEnvironment m_env;
    StatusDot* m_dot;
    Label* m_status;
    Label* m_hold;
    KeyCap* m_key;
    Label* m_buttonHint;
};
