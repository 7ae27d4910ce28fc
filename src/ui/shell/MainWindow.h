#pragma once

#include "ui/shell/FirstRunSheet.h"
#include "ui/shell/Pane.h"
#include "ui/shell/UiEnvironment.h"

#include <QMainWindow>
#include <optional>

class ErrorAlert;
class SettingsStore;
class Sidebar;

// Tovrin's main window: the sidebar of panes with its status footer, the
// selected pane beside it, the first-run sheet and the error alert.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `guide` builds the first-run guide (by default the onboarding view).
    explicit MainWindow(const UiEnvironment& env, FirstRunSheet::GuideFactory guide = {}, QWidget* parent = nullptr);

    // The smallest size the window may take: 860 × 580, or less where the
    // usable screen (less the window's frame) is smaller, so nothing of the
    // window ends up out of reach.
    static QSize minimumFor(const QSize& available);
    // `frame` (a window's geometry with its frame) made to fit `area`: no
    // larger than it, and moved as little as it takes to lie inside it.
    static QRect placeInside(const QRect& frame, const QRect& area);

    // The pane named by the "pane" setting, or Home.
    static Pane firstPane(const SettingsStore& settings);

    // The sidebar's selection; nothing when no row is selected (Home is shown).
    std::optional<Pane> section() const { return m_section; }
    void setSection(std::optional<Pane> pane);
    Pane shownPane() const { return m_section.value_or(Pane::home); }
    QWidget* paneView() const { return m_paneView; }

    Sidebar* sidebar() const { return m_sidebar; }
    FirstRunSheet* firstRunSheet() const { return m_sheet; }
    ErrorAlert* errorAlert() const { return m_alert; }

    // Where a tray exists, whether the window is listed in the taskbar follows
    // the "hide from the taskbar" setting.
    void setTrayAvailable(bool available);

signals:
    void sectionChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showPane();
    void buildMenu();
    void applyTaskbarHint();
    // The minimum size and the window itself fitted to the work area, frame included.
    void fitToScreen();
    QMargins frameMargins() const;
    void watchScreen();

    UiEnvironment m_env;
    std::optional<Pane> m_section;
    Sidebar* m_sidebar;
    QWidget* m_detail;
    QWidget* m_paneView = nullptr;
    FirstRunSheet* m_sheet;
    ErrorAlert* m_alert;
    bool m_trayAvailable = false;
    // Whether the taskbar hint was last asked away: a window that never asked has its entry.
    bool m_taskbarHintAway = false;
    QMetaObject::Connection m_screenArea;
    bool m_watchingScreen = false;
};
