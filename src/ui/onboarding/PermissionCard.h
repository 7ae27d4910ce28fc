#pragma once

#include "ui/kit/Card.h"

#include <functional>

class QPushButton;
class SymbolView;

// One permission of the guide as a card: its symbol, its name with what it is
// for, and either a green check (granted) or an "Allow" button that asks for it.
class PermissionCard : public Card {
    Q_OBJECT
public:
    PermissionCard(const QString& icon, const QString& title, const QString& detail, std::function<void()> allow,
                   QWidget* parent = nullptr);

    bool granted() const { return m_granted; }
    void setGranted(bool granted);

    QPushButton* allowButton() const { return m_allow; }

private:
    bool m_granted = false;
    bool m_canAllow = true;  // without an action there is no "Allow" button
    SymbolView* m_check;
    QPushButton* m_allow;
};
