#pragma once

#include "model/AppRule.h"
#include "model/Mode.h"
#include "platform/DesktopEntries.h"

#include <QIcon>
#include <QWidget>

class FittedLabel;
class QCheckBox;
class QComboBox;
class QPushButton;

// The icon a desktop entry names: an image file by absolute path, or a theme icon.
QIcon appIconOf(const DesktopEntry& entry);

// The application's icon, 22 × 22, from its desktop entry's Icon; the
// "app.dashed" symbol when the application is not installed or has none.
// Greyed while disabled.
class AppIcon : public QWidget {
    Q_OBJECT
public:
    AppIcon(const QString& bundleID, const QList<DesktopEntry>& installed, QWidget* parent = nullptr);
    bool found() const { return m_found; }
    QSize sizeHint() const override { return {22, 22}; }
    // What is painted: the icon, greyed while the widget is disabled.
    QPixmap shownPixmap() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QIcon m_icon;
    bool m_found = false;
};

// One per-app rule: icon, name, "Send", the mode picker and the remove button.
// A row stays in place while its rule changes: `setRule` and `setModes`
// update what it shows without touching the focus.
class AppRuleRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPickerWidth = 150;

    AppRuleRow(const AppRule& rule, const QList<DesktopEntry>& installed, QWidget* parent = nullptr);

    QUuid ruleID() const { return m_rule.id; }
    void setRule(const AppRule& rule);
    // The modes the picker offers, built-in ones first; `rule.modeID` stays
    // selected, or nothing when it names no mode.
    void setModes(const QList<Mode>& modes);

    QCheckBox* sendBox() const { return m_send; }
    QComboBox* picker() const { return m_picker; }
    QPushButton* removeButton() const { return m_remove; }
    FittedLabel* nameLabel() const { return m_name; }
    AppIcon* icon() const { return m_icon; }

signals:
    void sendToggled(bool on);
    void modeChosen(const QString& modeID);
    void removeRequested();

private:
    void selectMode();

    AppRule m_rule;
    QList<DesktopEntry> m_installed;
    AppIcon* m_icon = nullptr;
    FittedLabel* m_name = nullptr;
    QCheckBox* m_send = nullptr;
    QComboBox* m_picker = nullptr;
    QPushButton* m_remove = nullptr;
};
