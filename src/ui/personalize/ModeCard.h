#pragma once

#include "model/Mode.h"
#include "ui/kit/Card.h"

#include <QColor>
#include <functional>

class FittedLabel;
class Pill;
class QPushButton;
class SymbolView;

// One card of the mode grid: the mode's symbol, name, badge and summary, and
// an "Edit" link for the user's own modes. Clicking the card (or Space/Return
// while it has focus) runs `select`. A card shows a new state of its mode in
// place (`setMode`), so the grid never has to be rebuilt for a change.
class ModeCard : public Card {
    Q_OBJECT
public:
    struct Badge {
        QString text;
        QColor color;
        bool filled = false;
        bool operator==(const Badge&) const = default;
    };
    // The badge: "Default" for the default mode, "AI" for a mode with
    // instructions (violet once AI is set up), else "On-device".
    static Badge badgeFor(const Mode& mode, bool selected, bool aiReady);

    ModeCard(const Mode& mode, bool selected, bool aiReady, std::function<void()> select,
             std::function<void()> edit = {}, QWidget* parent = nullptr);

    // Shows `mode` (the same id), selected or not, with AI set up or not.
    void setMode(const Mode& mode, bool selected, bool aiReady);

    const Mode& mode() const { return m_mode; }
    bool selected() const { return highlighted(); }
    FittedLabel* nameLabel() const { return m_name; }
    FittedLabel* summaryLabel() const { return m_summary; }
    Pill* badge() const { return m_badge; }
    QPushButton* editButton() const { return m_edit; }
    // Makes this card's mode the default, as a click does.
    void choose();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Mode m_mode;
    std::function<void()> m_select;
    SymbolView* m_symbol = nullptr;
    FittedLabel* m_name = nullptr;
    FittedLabel* m_summary = nullptr;
    Pill* m_badge = nullptr;
    QPushButton* m_edit = nullptr;
};
