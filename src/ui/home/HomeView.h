#pragma once

#include "ui/home/HomeFigures.h"
#include "ui/kit/Page.h"
#include "ui/shell/Pane.h"
#include "ui/shell/UiEnvironment.h"

#include <QList>
#include <functional>

class Card;
class EntryRow;
class KeyCap;
class Label;
class Pill;
class QGridLayout;
class QLayout;
class QPushButton;
class QVBoxLayout;
class RecordButton;
class WordsChart;
class Waveform;

// The first pane: a greeting, cards for what still blocks a dictation, the
// record button with a live hint, four usage figures, the words of the last
// 14 days and the newest dictations. It keeps no data of its own and redraws
// from the controller, the library, the engine and the settings as they change.
class HomeView : public Page {
    Q_OBJECT
public:
    static constexpr int kRecentCount = 4;
    // The mode pill is never wider than this, and narrower where the key hint
    // needs the room; a longer name ends in "…".
    static constexpr int kModePillMostWidth = 240;

    HomeView(const UiEnvironment& env, std::function<void(Pane)> go, QWidget* parent = nullptr);
    ~HomeView() override;

    // The parts, for tests and the gallery.
    QList<Card*> setupCards() const { return m_setupCards; }
    QList<HomeFigures::SetupCard::Kind> setupKinds() const { return m_setupKinds; }
    RecordButton* recordButton() const { return m_record; }
    QWidget* idleHint() const { return m_idleHint; }
    // Within the idle hint: the dictation key, or in a Wayland session the record button.
    QWidget* keyHint() const { return m_keyHint; }
    QWidget* buttonHint() const { return m_buttonHint; }
    QWidget* busyHint() const { return m_busyHint; }
    QWidget* recordingHint() const { return m_recordingHint; }
    KeyCap* keyCap() const { return m_keyCap; }
    Pill* modelPill() const { return m_modelPill; }
    Pill* modePill() const { return m_modePill; }
    QList<Label*> tileValues() const { return m_tileValues; }
    WordsChart* chart() const { return m_chart; }
    QList<EntryRow*> recentRows() const { return m_recentRows; }
    int recentDividers() const;
    Label* recentEmpty() const { return m_recentEmpty; }
    QPushButton* seeAllButton() const { return m_seeAll; }

    // Everything redrawn from the shared objects.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHero();
    QWidget* buildFigures();
    QWidget* buildChart();
    QWidget* buildRecent();
    void fitModePill();
    void refreshGreeting();
    bool waylandSession() const;
    void refreshSetup();
    void refreshHero();
    void refreshLevels();
    void refreshFigures();
    void refreshRecent();
    void perform(HomeFigures::SetupCard::Kind kind);
    void record();

    UiEnvironment m_env;
    std::function<void(Pane)> m_go;

    QVBoxLayout* m_setupColumn = nullptr;
    QWidget* m_setupBox = nullptr;
    QList<Card*> m_setupCards;
    QList<HomeFigures::SetupCard::Kind> m_setupKinds;
    bool m_setupBuilt = false;

    RecordButton* m_record = nullptr;
    QWidget* m_idleHint = nullptr;
    QWidget* m_keyHint = nullptr;
    QWidget* m_buttonHint = nullptr;
    QWidget* m_busyHint = nullptr;
    QWidget* m_recordingHint = nullptr;
    Waveform* m_levels = nullptr;
    KeyCap* m_keyCap = nullptr;
    Pill* m_modelPill = nullptr;
    Pill* m_modePill = nullptr;
    QWidget* m_heroRow = nullptr;
    QLayout* m_keyRow = nullptr;

    QList<Label*> m_tileValues;
    WordsChart* m_chart = nullptr;

    QVBoxLayout* m_recentColumn = nullptr;
    QList<EntryRow*> m_recentRows;
    QList<QWidget*> m_recentParts;  // rows and dividers, rebuilt together
    Label* m_recentEmpty = nullptr;
    QPushButton* m_seeAll = nullptr;
};
