#pragma once

#include "ui/shell/Pane.h"
#include "ui/shell/UiEnvironment.h"

#include <QWidget>
#include <optional>

class QListWidget;
class SidebarFooter;

// The main window's sidebar: the panes in their three sections, with the
// status footer below the list.
class Sidebar : public QWidget {
    Q_OBJECT
public:
    Sidebar(const UiEnvironment& env, QWidget* parent = nullptr);

    // The highlighted pane; nothing when no row is selected.
    std::optional<Pane> selected() const;
    void select(std::optional<Pane> pane);

    QListWidget* list() const { return m_list; }
    SidebarFooter* footer() const { return m_footer; }

signals:
    // The user changed the selection (nothing: the selection was cleared).
    void chosen(std::optional<Pane> pane);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* m_list;
    SidebarFooter* m_footer;
    std::optional<Pane> m_shown;
    bool m_selecting = false;
};
