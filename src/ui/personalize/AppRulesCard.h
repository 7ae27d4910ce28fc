#pragma once

#include "model/AppRule.h"
#include "platform/DesktopEntries.h"

#include <QWidget>
#include <functional>
#include <optional>

class Library;
class Preferences;
class Label;
class QCheckBox;
class QPushButton;
class QVBoxLayout;

// The application's icon, 22 × 22, from its desktop entry's Icon; the
// "app.dashed" symbol when the application is not installed or has none.
class AppIcon : public QWidget {
    Q_OBJECT
public:
    AppIcon(const QString& bundleID, const QList<DesktopEntry>& installed, QWidget* parent = nullptr);
    bool found() const { return m_found; }
    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_pixmap;
    bool m_found = false;
};

// The per-app modes block of the Modes page: the master switch, one row per
// rule (icon, name, "Send", mode picker, remove) and "Add app…".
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

    QCheckBox* masterSwitch() const { return m_switch; }
    QPushButton* addButton() const { return m_add; }
    Label* explanation() const { return m_explanation; }
    QWidget* rowsBox() const { return m_rowsBox; }

private:
    void rebuildRows();
    void updateExplanation();
    void updateRule(const QUuid& id, const std::function<void(AppRule&)>& change);

    Library* m_library;
    Preferences* m_prefs;
    QList<DesktopEntry> m_installed;
    AppChooser m_chooser;
    QCheckBox* m_switch = nullptr;
    Label* m_explanation = nullptr;
    QWidget* m_rowsBox = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QPushButton* m_add = nullptr;
};
