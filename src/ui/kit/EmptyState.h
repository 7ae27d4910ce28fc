#pragma once

#include "ui/kit/Card.h"

class Label;
class SymbolView;

// The placeholder of an empty list: a symbol in the accent colour, a title and
// a centred message (lines at most 380 wide), in a plain card that spans the
// available width.
class EmptyState : public Card {
    Q_OBJECT
public:
    static constexpr int kMessageWidth = 380;
    static constexpr int kIconSize = 30;
    static constexpr int kSpacing = 10;
    static constexpr int kVerticalPadding = 44;

    EmptyState(const QString& icon, const QString& title, const QString& message, QWidget* parent = nullptr);

    void setIcon(const QString& icon);
    void setTitle(const QString& title);
    void setMessage(const QString& message);

    SymbolView* iconView() const { return m_icon; }
    Label* titleLabel() const { return m_title; }
    Label* messageLabel() const { return m_message; }

private:
    SymbolView* m_icon;
    Label* m_title;
    Label* m_message;
};
