/*
 * Builds the Home pane as a stack of parts: setup cards, the dictation card with the record
 * button, four figure tiles, a 14-day words chart and the most recent entries. Each part is made
 * once, and a refresh method updates it in place from the environment's state, preferences, engine
 * and library. Signals from those sources call only the refresh methods that depend on them. Any
 * of the sources may be absent, in which case the refresh methods fall back to defaults. The
 * figure tiles shrink their value's font so that it fits the tile's width.
 */
#include "ui/home/HomeView.h"

#include "app/AppState.h"
#include "app/Preferences.h"
#include "model/SpeechModel.h"
#include "model/store/Library.h"
#include "services/speech/SpeechEngine.h"
#include "services/system/Permissions.h"
#include "ui/history/EntryRow.h"
#include "ui/home/RecordButton.h"
#include "ui/home/WordsChart.h"
#include "ui/kit/Card.h"
#include "ui/kit/FittedLabel.h"
#include "ui/kit/KeyCap.h"
#include "ui/kit/Label.h"
#include "ui/kit/Pill.h"
#include "ui/kit/SectionTitle.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"
#include "ui/mascot/Waveform.h"
#include "ui/overlay/Spinner.h"
#include "ui/shell/X11SessionNote.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

using Kind = DictationPhase::Kind;

// Replaced in a Wayland session by the session note's own subtitle; refreshGreeting chooses
// between the two.
const QString keySubtitle = QStringLiteral("Hold the key, talk, let go. Tovrin types it where your cursor is.");

// Zero margins let the wrapped layout sit flush inside whatever card or column receives the box.
QWidget* boxOf(QLayout* layout)
{
    auto* box = new QWidget;
    layout->setContentsMargins(0, 0, 0, 0);
    box->setLayout(layout);
    return box;
}

// A one-pixel rule painted in the palette's mid colour; refreshRecent places one between each pair
// of recent rows.
QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("QFrame { border: none; background: palette(mid); }"));
    return line;
}

// A figure: its symbol, the value large (shrinking to 0.6 of its size to fit
// the tile's width) and its label.
class StatTile : public Card {
public:
    // Hands the value label back through `valueOut`, so HomeView can set its text later without
    // keeping the tile itself.
    StatTile(const HomeFigures::Tile& tile, Label** valueOut)
        : Card(false, 16)
        , m_value(new Label(tile.value, valueFont(kValueSize)))
    {
        setAccessibleName(tile.label);
        column()->setSpacing(8);
        auto* icon = new SymbolView(tile.icon, 16);
        icon->setColor(Theme::accent());
        column()->addWidget(icon, 0, Qt::AlignLeft);
        // An Ignored horizontal policy keeps a long value from widening the tile; fit() shrinks
        // the font instead.
        m_value->setMinimumWidth(10);
        m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        column()->addWidget(m_value);
        auto* label = new FittedLabel(tile.label, Theme::caption(), Theme::Tone::secondary);
        label->setMaximumLines(1);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column()->addWidget(label);
        // A small minimum width lets the grid narrow all four tiles equally rather than overflow.
        setMinimumWidth(10);
        *valueOut = m_value;
    }

    static constexpr int kValueSize = 24;
    static QFont valueFont(int size)
    {
        QFont font = Theme::font(size, QFont::Bold);
        font.setStyleHint(QFont::SansSerif);
        return font;
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        Card::resizeEvent(event);
        fit();
    }

    // Refits on a layout request as well as on resize, so a new value text is measured even when
    // the tile keeps its size.
    bool event(QEvent* event) override
    {
        const bool handled = Card::event(event);
        if (event->type() == QEvent::LayoutRequest) fit();
        return handled;
    }

private:
    // Steps the point size down one at a time until the text fits the contents width. Example:
    // from 24 the floor is int(24 * 0.6) = 14, so a value still too wide at 14 stays at 14 and may
    // be clipped.
    void fit()
    {
        const int room = contentsRect().width();
        int size = kValueSize;
        const int smallest = int(kValueSize * 0.6);
        while (size > smallest && QFontMetrics(valueFont(size)).horizontalAdvance(m_value->text()) > room) --size;
        QFont font = valueFont(size);
        // The height is pinned to the full-size font, so shrinking the value never changes a
        // tile's height or misaligns the row.
        m_value->setMinimumHeight(QFontMetrics(valueFont(kValueSize)).height());
        // The font is set only when it differs, so a fit that changes nothing leaves the label
        // untouched.
        if (m_value->font() != font) m_value->setFont(font);
    }

    Label* m_value;
};

}  // namespace

// The greeting is taken here from the current hour; showEvent and refreshHero take it again later.
HomeView::HomeView(const UiEnvironment& env, std::function<void(Pane)> go, QWidget* parent)
    : Page(HomeFigures::greeting(QTime::currentTime().hour()), keySubtitle, parent)
    , m_env(env)
    , m_go(std::move(go))
{
    setAccessibleName(QStringLiteral("Home"));

    // The setup cards go first, into their own column, so refreshSetup can replace them without
    // touching the rest of the page.
    m_setupColumn = new QVBoxLayout;
    m_setupColumn->setSpacing(kSpacing);
    m_setupBox = boxOf(m_setupColumn);
    addContent(m_setupBox);
    addContent(buildHero());
    addContent(buildFigures());
    addContent(buildChart());
    addContent(buildRecent());

    // Each source is optional. Without one, its signals are never connected, and the refresh
    // methods use the defaults written in them.
    if (AppState* state = m_env.state) {
        connect(state, &AppState::phaseChanged, this, &HomeView::refreshHero);
        connect(state, &AppState::levelsChanged, this, &HomeView::refreshLevels);
        connect(state, &AppState::micGrantedChanged, this, &HomeView::refreshSetup);
        connect(state, &AppState::accessibilityGrantedChanged, this, &HomeView::refreshSetup);
    }
    if (SpeechEngine* engine = m_env.engine) connect(engine, &SpeechEngine::installedChanged, this, &HomeView::refreshSetup);
    if (Preferences* prefs = m_env.prefs) {
        // A model change affects both the setup cards (is the chosen model installed?) and the
        // model pill in the dictation card.
        connect(prefs, &Preferences::modelIDChanged, this, [this] {
            refreshSetup();
            refreshHero();
        });
        connect(prefs, &Preferences::defaultModeIDChanged, this, &HomeView::refreshHero);
        connect(prefs, &Preferences::hotkeyChanged, this, &HomeView::refreshHero);
    }
    if (Library* library = m_env.library) {
        connect(library, &Library::historyChanged, this, [this] {
            refreshFigures();
            refreshRecent();
        });
        // The figures and the recent rows both depend on the date (streak, daily chart, times
        // relative to now), so they are refreshed on a day change as well as on a history change.
        connect(library, &Library::dayChanged, this, [this] {
            refreshFigures();
            refreshRecent();
        });
        connect(library, &Library::customModesChanged, this, &HomeView::refreshHero);
    }
    // The signals cover only later changes, so every part is filled once here.
    refresh();
}

HomeView::~HomeView() = default;

void HomeView::refresh()
{
    refreshGreeting();
    refreshSetup();
    refreshHero();
    refreshFigures();
    refreshRecent();
}

// The page may be shown again hours after it was built; the title then follows the current hour.
void HomeView::showEvent(QShowEvent* event)
{
    refreshGreeting();
    Page::showEvent(event);
}

void HomeView::refreshGreeting()
{
    setTitle(HomeFigures::greeting(QTime::currentTime().hour()));
    setSubtitle(waylandSession() ? X11SessionNote::homeSubtitle : keySubtitle);
}

bool HomeView::waylandSession() const { return m_env.state && m_env.state->waylandSession(); }

// Builds three hints (idle, busy, recording) that share one slot; refreshHero keeps exactly one of
// them visible.
QWidget* HomeView::buildHero()
{
    m_record = new RecordButton;
    connect(m_record, &QAbstractButton::clicked, this, &HomeView::record);

    // Idle: the key to hold, and what else it does.
    auto* keyRow = new QHBoxLayout;
    m_keyRow = keyRow;
    keyRow->setSpacing(6);
    keyRow->addWidget(new Label(QStringLiteral("Hold"), Theme::title3(QFont::DemiBold)));
    // Starts with empty text; refreshHero writes the chosen hotkey into it.
    m_keyCap = new KeyCap(QString());
    keyRow->addWidget(m_keyCap);
    auto* anywhere = new FittedLabel(QStringLiteral("anywhere to dictate"), Theme::title3(QFont::DemiBold));
    anywhere->setMaximumLines(1);
    keyRow->addWidget(anywhere);
    keyRow->addStretch(1);
    auto* keyHint = new QVBoxLayout;
    keyHint->setSpacing(6);
    keyHint->addLayout(keyRow);
    auto* more = new Label(QStringLiteral("Tap it once for hands-free. Add ⇧ Shift to rewrite selected text by voice."),
                           Theme::body(), Theme::Tone::secondary);
    more->setWordWrap(true);
    keyHint->addWidget(more);
    m_keyHint = boxOf(keyHint);

    // A Wayland session lets no program watch the key: the button is the way to dictate.
    auto* buttonHint = new QVBoxLayout;
    buttonHint->setSpacing(6);
    auto* click = new FittedLabel(X11SessionNote::clickToDictate, Theme::title3(QFont::DemiBold));
    click->setMaximumLines(1);
    buttonHint->addWidget(click);
    auto* again = new Label(X11SessionNote::clickAgain, Theme::body(), Theme::Tone::secondary);
    again->setWordWrap(true);
    buttonHint->addWidget(again);
    m_buttonHint = boxOf(buttonHint);

    // The idle hint holds both the key hint and the button hint; refreshHero shows one or the
    // other depending on the session type.
    auto* idle = new QVBoxLayout;
    idle->setSpacing(0);
    idle->addWidget(m_keyHint);
    idle->addWidget(m_buttonHint);
    m_idleHint = boxOf(idle);

    // Busy: transcribing or rewriting.
    auto* busy = new QHBoxLayout;
    busy->addWidget(new Spinner);
    busy->addWidget(new Label(QStringLiteral("Working on it")));
    busy->addStretch(1);
    m_busyHint = boxOf(busy);

    // Recording: the live levels.
    auto* listening = new QVBoxLayout;
    listening->setSpacing(6);
    m_levels = new Waveform(Theme::accent(), 3, 2.5, 26);
    m_levels->setAccessibleName(QStringLiteral("Input level"));
    listening->addWidget(m_levels, 0, Qt::AlignLeft);
    auto* stop = new Label(QStringLiteral("Listening. Click to stop, or press Esc to cancel."), Theme::body(),
                           Theme::Tone::secondary);
    stop->setWordWrap(true);
    listening->addWidget(stop);
    m_recordingHint = boxOf(listening);

    // Each hint keeps its own height, centred in the card: its lines stay 6 apart.
    auto* hints = new QVBoxLayout;
    hints->setSpacing(0);
    hints->addStretch(1);
    hints->addWidget(m_idleHint);
    hints->addWidget(m_busyHint);
    hints->addWidget(m_recordingHint);
    hints->addStretch(1);

    // Both pills start empty; refreshHero sets the model name and colour and the mode name.
    m_modelPill = new Pill(QString(), Theme::parakeet());
    m_modePill = new Pill(QString(), Theme::accent());
    // A mode's name may be of any length: the pill keeps to a sensible width (see fitModePill).
    m_modePill->setShrinkable(true);
    m_modePill->setMaximumWidth(kModePillMostWidth);
    auto* pills = new QVBoxLayout;
    pills->setSpacing(6);
    pills->addStretch(1);
    pills->addWidget(m_modelPill, 0, Qt::AlignRight);
    pills->addWidget(m_modePill, 0, Qt::AlignRight);
    pills->addStretch(1);

    auto* row = new QHBoxLayout;
    row->setSpacing(18);
    row->addWidget(m_record, 0, Qt::AlignVCenter);
    row->addLayout(hints, 1);
    row->addLayout(pills);
    m_heroRow = boxOf(row);
    // Watches the hero row's resizes so that fitModePill can share out the row's width.
    m_heroRow->installEventFilter(this);
    auto* hero = Kit::card(m_heroRow, false, 20);
    hero->setAccessibleName(QStringLiteral("Dictation"));
    return hero;
}

bool HomeView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_heroRow && event->type() == QEvent::Resize) fitModePill();
    return Page::eventFilter(watched, event);
}

// The key hint's first line keeps its whole width where the row has it; the
// mode pill takes what is left, up to its most.
void HomeView::fitModePill()
{
    auto* row = static_cast<QBoxLayout*>(m_heroRow->layout());
    // The room the mode pill gets is the row width minus the record button, the two gaps around
    // the hints column and the key row. Example: 600 - 80 - 2 * 18 - 300 = 184.
    const int left = m_heroRow->width() - m_record->sizeHint().width() - 2 * row->spacing() - m_keyRow->sizeHint().width();
    // The pill never goes below its own minimum or above its most width, whatever the row leaves.
    const int most = std::clamp(left, m_modePill->minimumSizeHint().width(), kModePillMostWidth);
    if (m_modePill->maximumWidth() != most) m_modePill->setMaximumWidth(most);
}

QWidget* HomeView::buildFigures()
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    // Built from empty statistics only to get the icons and labels. The value labels are stored in
    // tile order, which refreshFigures relies on when it indexes them.
    const QList<HomeFigures::Tile> tiles = HomeFigures::tiles({});
    for (int i = 0; i < tiles.size(); ++i) {
        Label* value = nullptr;
        grid->addWidget(new StatTile(tiles[i], &value), 0, i);
        grid->setColumnStretch(i, 1);
        m_tileValues.append(value);
    }
    return boxOf(grid);
}

QWidget* HomeView::buildChart()
{
    auto* card = new Card(false, 16);
    card->setAccessibleName(QStringLiteral("Last 14 days"));
    card->column()->setSpacing(12);
    card->column()->addWidget(new SectionTitle(QStringLiteral("Last 14 days")));
    m_chart = new WordsChart;
    card->column()->addWidget(m_chart);
    return card;
}

QWidget* HomeView::buildRecent()
{
    auto* card = new Card(false, 16);
    card->setAccessibleName(QStringLiteral("Recent"));
    m_recentColumn = card->column();
    m_recentColumn->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->addWidget(new SectionTitle(QStringLiteral("Recent")));
    header->addStretch(1);
    m_seeAll = new QPushButton(QStringLiteral("See all"));
    m_seeAll->setAccessibleName(QStringLiteral("See all"));
    m_seeAll->setFlat(true);
    m_seeAll->setCursor(Qt::PointingHandCursor);
    m_seeAll->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: %1; }"
                                           "QPushButton:hover { text-decoration: underline; }")
                                .arg(Theme::accent().name()));
    // Goes to the History pane only when a navigation callback was given.
    connect(m_seeAll, &QPushButton::clicked, this, [this] {
        if (m_go) m_go(Pane::history);
    });
    header->addWidget(m_seeAll);
    m_recentColumn->addLayout(header);
    m_recentEmpty = new Label(QStringLiteral("Your dictations will show up here."), Theme::body(), Theme::Tone::secondary);
    m_recentEmpty->setContentsMargins(0, 8, 0, 8);
    m_recentColumn->addWidget(m_recentEmpty);
    return card;
}

void HomeView::refreshSetup()
{
    // A missing state counts as granted, and a missing engine counts as installed, so no card asks
    // for something there is no way to check.
    const bool mic = !m_env.state || m_env.state->micGranted();
    const bool keys = !m_env.state || m_env.state->accessibilityGranted();
    const QString modelID = m_env.prefs ? m_env.prefs->modelID() : SpeechModel::fallback().id;
    const bool installed = !m_env.engine || m_env.engine->installed().contains(modelID);
    const bool wayland = m_env.state && m_env.state->waylandSession();
    const QList<HomeFigures::SetupCard> cards = HomeFigures::setupCards(mic, keys, installed, wayland);

    QList<HomeFigures::SetupCard::Kind> kinds;
    for (const auto& card : cards) kinds.append(card.kind);
    // The cards are rebuilt only when the list of kinds changes. m_setupBuilt forces the first
    // build even when that list is empty. Example: a microphone card alone, both before and after,
    // leaves the existing card in place.
    if (m_setupBuilt && kinds == m_setupKinds) return;
    m_setupBuilt = true;

    // Old cards are removed with deleteLater, so a card whose own button click leads here is not
    // destroyed while its signal is still running.
    for (Card* card : std::as_const(m_setupCards)) card->deleteLater();
    m_setupCards.clear();
    m_setupKinds = kinds;
    for (const HomeFigures::SetupCard& spec : cards) {
        auto* card = new Card(true, 16);
        card->setAccessibleName(spec.title);
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* icon = new SymbolView(spec.icon, 20);
        icon->setColor(Theme::accent());
        icon->setFixedWidth(34);
        row->addWidget(icon, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new Label(spec.title, Theme::headline()));
        auto* message = new Label(spec.message, Theme::callout(), Theme::Tone::secondary);
        message->setWordWrap(true);
        texts->addWidget(message);
        row->addLayout(texts, 1);
        card->column()->addLayout(row);
        m_setupColumn->addWidget(card);
        m_setupCards.append(card);
        // A card with no action text gets no button and needs no connection.
        if (spec.action.isEmpty()) continue;
        auto* action = new QPushButton(spec.action);
        action->setAccessibleName(spec.action);
        // Neither default nor auto-default, so pressing Enter elsewhere on the page never triggers
        // a setup action.
        action->setDefault(false);
        action->setAutoDefault(false);
        action->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                                             " padding: 5px 12px; font-weight: 600; }"
                                             "QPushButton:pressed { background: %2; }")
                                  .arg(Theme::accent().name(), Theme::accent().darker(115).name()));
        // The kind is copied so the lambda does not depend on `spec`, which is gone once the loop
        // moves on.
        const auto kind = spec.kind;
        connect(action, &QPushButton::clicked, this, [this, kind] { perform(kind); });
        row->addWidget(action, 0, Qt::AlignVCenter);
    }
    // Hiding the empty box also removes the spacing it would take in the page column.
    m_setupBox->setVisible(!cards.isEmpty());
}

void HomeView::perform(HomeFigures::SetupCard::Kind kind)
{
    switch (kind) {
    case HomeFigures::SetupCard::Kind::microphone: {
        // After the click has finished: the request may open another program.
        QPointer<AppState> state = m_env.state;
        QTimer::singleShot(0, this, [state] {
            if (state) state->requestMicrophone();
        });
        break;
    }
    case HomeFigures::SetupCard::Kind::keyboardAccess:
        Permissions::openSettings(Permissions::keyboardAccessPage);
        // Permissions are read again after the settings page is opened; refreshSetup runs when a
        // change is signalled.
        if (m_env.state) m_env.state->refreshPermissions();
        break;
    case HomeFigures::SetupCard::Kind::model:
        if (m_go) m_go(Pane::models);
        break;
    }
}

void HomeView::record()
{
    AppState* state = m_env.state;
    // Clicks are ignored while transcribing or rewriting; the button is also disabled then by
    // refreshHero.
    if (!state || state->isBusy()) return;
    // The one button toggles: a click while recording finishes the recording, otherwise it starts
    // one.
    if (state->phase().is(Kind::recording))
        state->finishRecording();
    else
        state->startRecording(false);
}

void HomeView::refreshHero()
{
    refreshGreeting();
    // Without a state the hero shows the idle phase.
    const DictationPhase phase = m_env.state ? m_env.state->phase() : DictationPhase::idle();
    const bool busy = m_env.state && m_env.state->isBusy();
    const bool recording = phase.is(Kind::recording);
    m_record->setRecording(recording);
    m_record->setEnabled(!busy);
    m_recordingHint->setVisible(recording);
    // Recording wins over busy, so at most one hint is visible and idle shows only when neither
    // holds.
    m_busyHint->setVisible(!recording && busy);
    m_idleHint->setVisible(!recording && !busy);
    // Called after the recording hint is made visible, because refreshLevels sends levels only to
    // a visible hint.
    if (recording) refreshLevels();

    const HotkeyChoice key = m_env.prefs ? m_env.prefs->hotkey() : HotkeyChoice::rightOption;
    m_keyCap->setText(keyLabel(key));
    m_keyCap->setAccessibleName(keyLabel(key));
    const bool wayland = waylandSession();
    m_keyHint->setVisible(!wayland);
    m_buttonHint->setVisible(wayland);

    const QString modelID = m_env.prefs ? m_env.prefs->modelID() : QString();
    // An unknown or empty model ID falls back to the default model, so the pill is never blank.
    const SpeechModel model = SpeechModel::find(modelID).value_or(SpeechModel::fallback());
    m_modelPill->setText(model.name);
    m_modelPill->setColor(model.engine == SpeechModel::Engine::parakeet ? Theme::parakeet() : Theme::whisper());
    // Without preferences the "clean" mode is shown; without a library the fallback mode is shown.
    const QString modeID = m_env.prefs ? m_env.prefs->defaultModeID() : QStringLiteral("clean");
    const Mode mode = m_env.library ? m_env.library->mode(modeID) : Mode::fallback();
    m_modePill->setText(mode.name + QStringLiteral(" mode"));
}

void HomeView::refreshLevels()
{
    // Visibility is checked relative to this page, so levels flow whenever the recording hint is
    // set visible, even while the page itself is off screen.
    if (m_env.state && m_recordingHint->isVisibleTo(this)) m_levels->setLevels(m_env.state->levels());
}

void HomeView::refreshFigures()
{
    const UsageStats stats = m_env.library ? m_env.library->stats() : UsageStats{};
    const QList<HomeFigures::Tile> tiles = HomeFigures::tiles(stats);
    // Stops at the shorter of the two lists, so a change in the number of tiles cannot index past
    // the stored labels.
    for (int i = 0; i < tiles.size() && i < m_tileValues.size(); ++i) {
        m_tileValues[i]->setText(tiles[i].value);
        m_tileValues[i]->setAccessibleName(tiles[i].value);
        // The widget holding the value is named with the label and the value together, for example
        // "Day streak: 3".
        m_tileValues[i]->parentWidget()->setAccessibleName(tiles[i].label + QStringLiteral(": ") + tiles[i].value);
    }
    // The chart always covers the last 14 days; without a library it is given an empty series.
    m_chart->setSeries(m_env.library ? m_env.library->dailyWords(14) : QList<DayWords>{});
}

// Counts dividers by type. QLabel itself derives from QFrame, so the second test keeps labels out
// of the count.
int HomeView::recentDividers() const
{
    int count = 0;
    for (QWidget* part : m_recentParts)
        if (qobject_cast<QFrame*>(part) && !qobject_cast<QLabel*>(part)) ++count;
    return count;
}

void HomeView::refreshRecent()
{
    // Every row and divider is deleted and rebuilt on each call; the list is short, at most
    // kRecentCount rows.
    for (QWidget* part : std::as_const(m_recentParts)) delete part;
    m_recentParts.clear();
    m_recentRows.clear();
    const QList<TranscriptEntry> history = m_env.library ? m_env.library->history() : QList<TranscriptEntry>{};
    m_recentEmpty->setVisible(history.isEmpty());
    const int shown = int(std::min<qsizetype>(kRecentCount, history.size()));
    // One reference time is shared by all rows, taken from the library's clock when there is one,
    // so that relative times agree with each other.
    const QDateTime now = m_env.library ? m_env.library->now().toLocalTime() : QDateTime::currentDateTime();
    for (int i = 0; i < shown; ++i) {
        auto* row = new EntryRow(history[i], true, nullptr, now);
        m_recentColumn->addWidget(row);
        m_recentParts.append(row);
        m_recentRows.append(row);
        // Dividers go only between rows. Example: 3 rows get 2 dividers, and a single row gets
        // none.
        if (i + 1 < shown) {
            QFrame* line = divider();
            m_recentColumn->addWidget(line);
            m_recentParts.append(line);
        }
    }
}
