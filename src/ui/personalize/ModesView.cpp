/*
 * Shows the built-in modes followed by the custom ones as a grid of cards, above the AI cleanup
 * and per-app cards, and opens one editor at a time to add or change a custom mode. Changes to the
 * custom modes, the default mode id, the AI card's readiness and the AI model all run syncGrid,
 * which reuses cards by id, makes cards for new modes and drops the rest. layoutGrid then places
 * the cards in as many columns as the width holds, and the event filter reruns it on each resize.
 * The editor's signals go to save and remove, which write back to the library and preferences; the
 * change signals then refresh the grid.
 */
#include "ui/personalize/ModesView.h"

#include "app/Preferences.h"
#include "model/store/Library.h"
#include "ui/kit/Card.h"
#include "ui/kit/Page.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"
#include "ui/personalize/AICleanupCard.h"
#include "ui/personalize/AppRulesCard.h"
#include "ui/personalize/ModeCard.h"
#include "ui/personalize/ModeEditor.h"

#include <QEvent>
#include <QGridLayout>
#include <QIcon>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

Mode ModesView::freshMode()
{
    Mode mode;
    // Each call gives a new id, so save appends this mode instead of replacing a stored one.
    mode.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    mode.icon = QStringLiteral("sparkle");
    mode.removeFillers = true;
    mode.builtIn = false;
    return mode;
}

// Builds its own AI cleanup and per-app cards from the environment and passes them to the full
// constructor.
ModesView::ModesView(const UiEnvironment& env, QWidget* parent)
    : ModesView(env, new AICleanupCard(env.prefs), new AppRulesCard(env.library, env.prefs), parent)
{
}

ModesView::ModesView(const UiEnvironment& env, AICleanupCard* aiCard, AppRulesCard* rulesCard, QWidget* parent)
    : QWidget(parent), m_env(env), m_aiCard(aiCard), m_rulesCard(rulesCard)
{
    setAccessibleName(QStringLiteral("Modes"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_page = new Page(QStringLiteral("Modes"), QStringLiteral("How your words are cleaned up before they are typed."),
                      this);
    layout->addWidget(m_page);

    m_newMode = new QPushButton(QIcon(Symbols::icon(QStringLiteral("plus"), Theme::primary(), 14)),
                                QStringLiteral("New mode"));
    m_newMode->setAccessibleName(QStringLiteral("New mode"));
    m_newMode->setAutoDefault(false);
    m_page->setTrailing(m_newMode);
    connect(m_newMode, &QPushButton::clicked, this, &ModesView::newMode);

    m_gridBox = new QWidget;
    m_grid = new QGridLayout(m_gridBox);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(kGridSpacing);
    m_page->addContent(m_gridBox);
    // Lets layoutGrid re-flow the cards whenever the grid box is resized (see eventFilter).
    m_gridBox->installEventFilter(this);

    // A null card is skipped and leaves no empty frame on the page.
    for (QWidget* content : {static_cast<QWidget*>(m_aiCard), static_cast<QWidget*>(m_rulesCard)}) {
        if (!content) continue;
        auto* card = new Card(false, 16);
        card->column()->addWidget(content);
        m_page->addContent(card);
    }
    m_page->column()->addStretch(1);

    // Each source can change what a card shows (which modes exist, which is selected, whether AI
    // is ready), so all of them run the same syncGrid; the last call fills the grid once at
    // construction.
    connect(m_env.library, &Library::customModesChanged, this, &ModesView::syncGrid);
    connect(m_env.prefs, &Preferences::defaultModeIDChanged, this, &ModesView::syncGrid);
    if (m_aiCard) connect(m_aiCard, &AICleanupCard::readinessChanged, this, &ModesView::syncGrid);
    connect(m_env.prefs, &Preferences::aiModelChanged, this, &ModesView::syncGrid);
    syncGrid();
}

QList<Mode> ModesView::modes() const
{
    QList<Mode> list = Mode::builtIns();
    list += m_env.library->customModes();
    return list;
}

QList<ModeCard*> ModesView::cards() const { return m_cards; }

ModeEditor* ModesView::editor() const { return m_editor.data(); }

int ModesView::columnCount() const
{
    // Before the grid box is laid out its width is 0, so the width is estimated from the page
    // viewport less the padding on both sides.
    const int width = m_gridBox->width() > 0 ? m_gridBox->width() : m_page->viewport()->width() - 2 * Page::kPadding;
    // Example: a width of 600 gives (600+12)/(250+12) = 2 columns and 250 gives 1; any width under
    // 250, even a negative one, is clamped to 1.
    return std::max(1, (width + kGridSpacing) / (kColumnMinimumWidth + kGridSpacing));
}

// Cards are matched to modes by id and shown in place; only new modes get a
// card, and the grid is laid out again only when the order changed. The card
// that has the focus keeps it, and the page does not move.
void ModesView::syncGrid()
{
    const bool aiReady = m_aiCard && m_aiCard->polisher().isConfigured();
    const QString defaultID = m_env.prefs->defaultModeID();
    QList<ModeCard*> unused = m_cards;
    QList<ModeCard*> ordered;
    for (const Mode& mode : modes()) {
        // Both the id and the builtIn flag must match, so a custom mode sharing a built-in's id
        // gets its own card; a matched card leaves unused, so a duplicate id gets a second card.
        const auto found = std::find_if(unused.begin(), unused.end(), [&](const ModeCard* card) {
            return card->mode().id == mode.id && card->mode().builtIn == mode.builtIn;
        });
        ModeCard* card = nullptr;
        if (found != unused.end()) {
            card = *found;
            unused.erase(found);
            card->setMode(mode, defaultID == mode.id, aiReady);
        } else {
            card = makeCard(mode, defaultID == mode.id, aiReady);
        }
        ordered << card;
    }
    // A card may be running the click that led here: let it finish before it goes.
    for (ModeCard* card : std::as_const(unused)) {
        m_grid->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    // QList compares the pointers, so only a new card, a dropped one or a new order counts;
    // m_columns is reset so layoutGrid re-places every card even when the column count is the
    // same.
    if (ordered != m_cards) {
        m_cards = ordered;
        m_columns = 0;
        orderTabs();
    }
    layoutGrid();
}

// Tab goes through the page as it reads: "New mode", the cards (each with its Edit button),
// then the cards below the grid. Cards are made after those, so by birth they would come last.
void ModesView::orderTabs()
{
    QWidget* previous = m_newMode;
    for (ModeCard* card : std::as_const(m_cards)) {
        QWidget::setTabOrder(previous, card);
        previous = card;
        if (QPushButton* edit = card->editButton()) {
            QWidget::setTabOrder(card, edit);
            previous = edit;
        }
    }
}

ModeCard* ModesView::makeCard(const Mode& mode, bool selected, bool aiReady)
{
    // Only the id is captured: on Edit the current copy is looked up in the library, so the editor
    // opens the latest saved version, and nothing opens if the id is no longer stored. Built-in
    // modes get an empty action.
    const QString id = mode.id;
    std::function<void()> editAction;
    if (!mode.builtIn) {
        editAction = [this, id] {
            for (const Mode& m : m_env.library->customModes())
                if (m.id == id) return edit(m);
        };
    }
    // Clicking a card only writes the default mode id; the preference's change signal then runs
    // syncGrid, which moves the selection.
    return new ModeCard(mode, selected, aiReady, [this, id] { m_env.prefs->setDefaultModeID(id); }, editAction,
                        m_gridBox);
}

void ModesView::layoutGrid()
{
    const int columns = columnCount();
    if (columns == m_columns) return;
    m_columns = columns;
    for (ModeCard* card : std::as_const(m_cards)) m_grid->removeWidget(card);
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        // Cards are placed row by row: with 3 columns, index 4 goes to row 4/3 = 1, column 4%3 =
        // 1.
        m_grid->addWidget(m_cards[i], int(i / columns), int(i % columns));
        m_cards[i]->show();
    }
    for (int c = 0; c < 4; ++c) m_grid->setColumnStretch(c, c < columns ? 1 : 0);
}

bool ModesView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_gridBox && event->type() == QEvent::Resize) layoutGrid();
    return QWidget::eventFilter(watched, event);
}

void ModesView::newMode() { edit(freshMode()); }

void ModesView::edit(const Mode& mode)
{
    // Only one editor at a time: while one is open, Edit and New mode do nothing. The QPointer
    // turns null when the editor closes and deletes itself.
    if (m_editor) return;
    m_editor = new ModeEditor(mode, this);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    const QString id = mode.id;
    connect(m_editor, &ModeEditor::saved, this, &ModesView::save);
    // The id comes from the mode that was opened, not from the editor's edited copy.
    connect(m_editor, &ModeEditor::deleteRequested, this, [this, id] { remove(id); });
    m_editor->open();
}

void ModesView::save(const Mode& mode)
{
    // A stored mode with the same id is replaced in place and any other is appended at the end;
    // the whole list is then written back.
    QList<Mode> list = m_env.library->customModes();
    const auto found = std::find_if(list.begin(), list.end(), [&](const Mode& m) { return m.id == mode.id; });
    if (found != list.end()) *found = mode;
    else list.append(mode);
    m_env.library->setCustomModes(list);
}

void ModesView::remove(const QString& modeID)
{
    QList<Mode> list = m_env.library->customModes();
    // A mode that was never saved is in no list: nothing is written for it.
    if (list.removeIf([&](const Mode& m) { return m.id == modeID; }) > 0) m_env.library->setCustomModes(list);
    // A default mode or app rule that pointed at the removed mode falls back to the id "clean", so
    // no setting keeps the removed id.
    if (m_env.prefs->defaultModeID() == modeID) m_env.prefs->setDefaultModeID(QStringLiteral("clean"));
    QList<AppRule> rules = m_env.library->appRules();
    bool changed = false;
    for (AppRule& rule : rules) {
        if (rule.modeID != modeID) continue;
        rule.modeID = QStringLiteral("clean");
        changed = true;
    }
    if (changed) m_env.library->setAppRules(rules);
}
