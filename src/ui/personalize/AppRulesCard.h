#pragma once

#include "model/AppRule.h"
#include "platform/DesktopEntries.h"
#include "ui/personalize/AppRuleRow.h"

#include <QWidget>
#include <functional>
#include <optional>

class Library;
class Preferences;
class Label;
class QPushButton;
class QVBoxLayout;
class Switch;

// The per-app modes block of the Modes page: the master switch, one row per
// rule (icon, name, "Send", mode picker, remove) and "Add app…". The rows
// follow the stored rules in place: a change to one rule updates its row, and
// the focus and the page's scroll position stay where they were.
class AppRulesCard : public QWidget {
    Q_OBJECT
public:
    // Lets the user pick one installed application; nothing when cancelled.
    using AppChooser = std::function<std::optional<DesktopEntry>(const QList<DesktopEntry>& installed, QWidget* parent)>;
    static AppChooser dialogChooser();

    AppRulesCard(Library* library, Preferences* prefs, QList<DesktopEntry> installed, AppChooser chooser,
                 QWidget* parent = nullptr);
    AppRulesCard(Library* library, Preferences* prefs, QWidget* parent = nullptr);

    // Asks for an application and appends a rule for it, unless it has one.
    void addApp();
    // The rule for `app` appended, or nothing when one for it exists already.
    static std::optional<QList<AppRule>> withRuleFor(const QList<AppRule>& rules, const DesktopEntry& app,
                                                      const QString& modeID);

    Switch* masterSwitch() const { return m_switch; }
    QPushButton* addButton() const { return m_add; }
    Label* explanation() const { return m_explanation; }
    QWidget* rowsBox() const { return m_rowsBox; }
    // The rows, in the rules' stored order.
    QList<AppRuleRow*> rows() const { return m_rowList; }

private:
    void syncRows();
    AppRuleRow* makeRow(const AppRule& rule);
    void updateExplanation();
    void updateRule(const QUuid& id, const std::function<void(AppRule&)>& change);

    Library* m_library;
    Preferences* m_prefs;
    QList<DesktopEntry> m_installed;
    AppChooser m_chooser;
    Switch* m_switch = nullptr;
    Label* m_explanation = nullptr;
    QWidget* m_rowsBox = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QList<AppRuleRow*> m_rowList;
    QPushButton* m_add = nullptr;
};
