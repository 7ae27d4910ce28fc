#pragma once

#include "model/Mode.h"
#include "ui/shell/UiEnvironment.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class AICleanupCard;
class AppRulesCard;
class ModeCard;
class ModeEditor;
class Page;
class QGridLayout;
class QPushButton;

// The Modes pane: the grid of built-in and custom modes (click one to make it
// the default), the mode editor, the AI cleanup card and the per-app modes card.
class ModesView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnMinimumWidth = 250;
    static constexpr int kGridSpacing = 12;

    ModesView(const UiEnvironment& env, QWidget* parent = nullptr);
    // With the parts a test puts in: the AI and per-app cards as given.
    ModesView(const UiEnvironment& env, AICleanupCard* aiCard, AppRulesCard* rulesCard, QWidget* parent = nullptr);

    // Built-in modes in their order, then the user's in stored order.
    QList<Mode> modes() const;
    QList<ModeCard*> cards() const;
    QPushButton* newModeButton() const { return m_newMode; }
    AICleanupCard* aiCard() const { return m_aiCard; }
    AppRulesCard* rulesCard() const { return m_rulesCard; }
    // The open editor, if any.
    ModeEditor* editor() const;

    // Opens the editor on a fresh mode, or on a copy of a custom mode.
    void newMode();
    void edit(const Mode& mode);
    // What the editor's buttons do.
    void save(const Mode& mode);
    void remove(const QString& modeID);

    // A fresh mode for the editor: a new id, sparkle, fillers removed.
    static Mode freshMode();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncGrid();
    ModeCard* makeCard(const Mode& mode, bool selected, bool aiReady);
    void orderTabs();
    void layoutGrid();
    int columnCount() const;

    UiEnvironment m_env;
    Page* m_page = nullptr;
    QPushButton* m_newMode = nullptr;
    QWidget* m_gridBox = nullptr;
    QGridLayout* m_grid = nullptr;
    QList<ModeCard*> m_cards;
    int m_columns = 0;
    AICleanupCard* m_aiCard = nullptr;
    AppRulesCard* m_rulesCard = nullptr;
    QPointer<ModeEditor> m_editor;
};
