#pragma once

#include "platform/DesktopEntries.h"

#include <QDialog>
#include <optional>

class QDialogButtonBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

// The "Add app" dialog: the installed applications that menus show, sorted by
// name, narrowed by a search field. From the field, Down moves into the list
// and Return adds the selected match, or the first match when none is selected,
// so an application is picked without leaving the keyboard.
class AppChooserDialog : public QDialog {
    Q_OBJECT
public:
    explicit AppChooserDialog(const QList<DesktopEntry>& installed, QWidget* parent = nullptr);

    // The application chosen, once the dialog is accepted.
    std::optional<DesktopEntry> chosen() const;

    QLineEdit* searchField() const { return m_search; }
    QListWidget* list() const { return m_list; }
    QDialogButtonBox* buttons() const { return m_buttons; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void narrow(const QString& text);
    // The selected row while it is shown, else the first row shown.
    QListWidgetItem* match() const;

    QList<DesktopEntry> m_apps;
    QLineEdit* m_search;
    QListWidget* m_list;
    QDialogButtonBox* m_buttons;
};
