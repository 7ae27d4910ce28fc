/*
 * Builds the settings page as a column of titled card groups, each tied to preferences, the
 * updater, the app state or the library when that is present. A group whose source is missing is
 * left out; without preferences the app and data groups keep only the rows that need none. Each
 * control writes its choice to its source and listens to that source's change signal, so it
 * follows changes made elsewhere; the sync methods set each picker from the stored value.
 * PermissionRow shows one permission and follows the app state's flags.
 */
#include "ui/settings/SettingsView.h"

#include "app/AppState.h"
#include "app/BuildInfo.h"
#include "app/Preferences.h"
#include "app/Updater.h"
#include "model/HistoryRetention.h"
#include "model/HotkeyChoice.h"
#include "model/store/Library.h"
#include "services/system/LoginItem.h"
#include "services/system/Permissions.h"
#include "ui/kit/Card.h"
#include "ui/kit/Label.h"
#include "ui/kit/ReadableCheckBox.h"
#include "ui/kit/SectionTitle.h"
#include "ui/kit/Symbols.h"
#include "ui/shell/DictationKeyChoice.h"
#include "ui/shell/X11SessionNote.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
constexpr int kGroupSpacing = 10;

// One permission: a check or a warning symbol, the name, and either "Allowed"
// or a button that asks for it. Follows the controller's flag.
class PermissionRow : public QWidget {
public:
    // With no fix function m_canFix is false, and the Allow… button stays hidden whatever the
    // state.
    PermissionRow(const QString& name, std::function<void()> fix, QWidget* parent) : QWidget(parent)
    {
        setAccessibleName(name);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        m_symbol = new SymbolView({}, 16, this);
        m_allowed = new Label(QStringLiteral("Allowed"), Theme::body(), Theme::Tone::secondary, this);
        m_fix = new QPushButton(QStringLiteral("Allow…"), this);
        m_fix->setAccessibleName(QStringLiteral("Allow…"));
        m_fix->setAccessibleDescription(name);
        m_canFix = bool(fix);
        if (fix) connect(m_fix, &QPushButton::clicked, this, std::move(fix));
        row->addWidget(m_symbol, 0, Qt::AlignVCenter);
        row->addWidget(new Label(name, Theme::body(), Theme::Tone::primary, this), 0, Qt::AlignVCenter);
        row->addStretch(1);
        row->addWidget(m_allowed, 0, Qt::AlignVCenter);
        row->addWidget(m_fix, 0, Qt::AlignVCenter);
    }

    void setGranted(bool granted)
    {
        // Granted shows a check and "Allowed"; not granted shows a warning and, when a fix exists,
        // the button. The label and the button are never visible together.
        m_symbol->setName(granted ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.circle.fill"));
        m_symbol->setColor(granted ? Theme::whisper() : Theme::accent());
        m_allowed->setVisible(granted);
        m_fix->setVisible(!granted && m_canFix);
    }

private:
    SymbolView* m_symbol;
    Label* m_allowed;
    QPushButton* m_fix;
    bool m_canFix = true;  // without a fix there is no "Allow…" button
};
}  // namespace

SettingsView::SettingsView(const UiEnvironment& env, bool launchAtLogin, QWidget* parent)
    : Page(QStringLiteral("Settings"), QStringLiteral("Version ") + BuildInfo::version() + QStringLiteral(" beta"), parent)
    , m_env(env)
{
    setAccessibleName(QStringLiteral("Settings"));
    // Without preferences these four groups are left out entirely.
    if (m_env.prefs) {
        addDictationKeyGroup();
        addLanguageGroup();
        addTypingGroup();
        addFeedbackGroup();
    }
    addAppGroup(launchAtLogin);
    // The updates group appears only when an updater exists and is enabled.
    if (m_env.updater && m_env.updater->isEnabled()) addUpdatesGroup();
    if (m_env.state) addPermissionsGroup();
    addDataGroup();
    column()->addStretch(1);
}

QVBoxLayout* SettingsView::group(const QString& title)
{
    // Each call adds a section title and a card below it to the page, so groups appear in the
    // order the constructor calls for them; the caller fills the column that is returned.
    auto* box = new QWidget(block());
    auto* outer = new QVBoxLayout(box);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(kGroupSpacing);
    outer->addWidget(new SectionTitle(title, box));
    auto* card = new Card(false, 16, box);
    card->setAccessibleName(title);
    card->column()->setSpacing(kGroupSpacing);
    outer->addWidget(card);
    addContent(box);
    return card->column();
}

Label* SettingsView::hint(const QString& text)
{
    auto* label = new Label(text, Theme::caption(), Theme::Tone::secondary);
    label->setWordWrap(true);
    return label;
}

QCheckBox* SettingsView::toggle(const QString& text, bool (Preferences::*read)() const,
                                void (Preferences::*write)(bool), void (Preferences::*changed)())
{
    Preferences* prefs = m_env.prefs;
    auto* box = new QCheckBox(text);
    ReadableCheckBox::apply(box);
    box->setAccessibleName(text);
    // Set before the connections are made, so the starting state is not written back to
    // preferences.
    box->setChecked((prefs->*read)());
    connect(box, &QCheckBox::toggled, prefs, [prefs, write](bool on) { (prefs->*write)(on); });
    // A change made elsewhere updates the box; when the user toggled it, setChecked finds the
    // state unchanged and emits no toggled, so the round trip ends there.
    connect(prefs, changed, box, [prefs, read, box] { box->setChecked((prefs->*read)()); });
    return box;
}

QComboBox* SettingsView::picker(const QString& label, QVBoxLayout* column)
{
    auto* row = new QHBoxLayout;
    auto* combo = new QComboBox;
    combo->setAccessibleName(label);
    // The combo box is as wide as its longest item.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row->addWidget(new Label(label, Theme::body()));
    row->addStretch(1);
    row->addWidget(combo);
    column->addLayout(row);
    return combo;
}

QPushButton* SettingsView::actionRow(const QString& text, const QString& button, QVBoxLayout* column)
{
    auto* row = new QHBoxLayout;
    auto* label = new Label(text, Theme::body(), Theme::Tone::secondary);
    label->setWordWrap(true);
    auto* push = new QPushButton(button);
    push->setAccessibleName(button);
    push->setAccessibleDescription(text);
    push->setAutoDefault(false);
    row->addWidget(label, 1);
    row->addWidget(push, 0, Qt::AlignVCenter);
    column->addLayout(row);
    return push;
}

void SettingsView::addDictationKeyGroup()
{
    QVBoxLayout* column = group(QStringLiteral("Dictation key"));
    m_hotkey = picker(QStringLiteral("Hold to dictate"), column);
    DictationKeyChoice::fill(m_hotkey);
    column->addWidget(hint(QStringLiteral("Hold to talk, release to type. Tap once to go hands-free. Hold ⇧ Shift as "
                                          "well to rewrite the selected text by voice. Esc cancels.")));
    m_fnHint = hint(QStringLiteral("Fn works only where the keyboard reports it to the system."));
    column->addWidget(m_fnHint);
    m_altGrHint = hint(QString());
    column->addWidget(m_altGrHint);
    // Synced before the index signal is connected, so setting the starting index does not call
    // choose.
    syncHotkey();
    connect(m_hotkey, &QComboBox::currentIndexChanged, this,
            [this](int index) { DictationKeyChoice::choose(m_env, index); });
    connect(m_env.prefs, &Preferences::hotkeyChanged, this, &SettingsView::syncHotkey);
}

void SettingsView::syncHotkey()
{
    const HotkeyChoice key = m_env.prefs->hotkey();
    // findData gives -1 for a key not in the list, which leaves the picker with no selection.
    m_hotkey->setCurrentIndex(m_hotkey->findData(rawValue(key)));
    m_fnHint->setVisible(key == HotkeyChoice::fn);
    // The AltGr hint shows only when the warning for the chosen key is not empty.
    const QString altGr = DictationKeyChoice::altGrWarning(key);
    m_altGrHint->setText(altGr);
    m_altGrHint->setVisible(!altGr.isEmpty());
}

void SettingsView::addLanguageGroup()
{
    QVBoxLayout* column = group(QStringLiteral("Language"));
    m_language = picker(QStringLiteral("Spoken language"), column);
    for (const Preferences::Language& language : Preferences::languages()) m_language->addItem(language.name, language.code);
    column->addWidget(
        hint(QStringLiteral("Applies to multilingual Whisper models. Parakeet detects its 25 languages by itself.")));
    // As with the dictation key, syncing before connecting keeps the starting index from being
    // written back.
    syncLanguage();
    connect(m_language, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Each item's data is the language code, and that code is what is stored.
        m_env.prefs->setLanguage(m_language->itemData(index).toString());
    });
    connect(m_env.prefs, &Preferences::languageChanged, this, &SettingsView::syncLanguage);
}

void SettingsView::syncLanguage() { m_language->setCurrentIndex(m_language->findData(m_env.prefs->language())); }

void SettingsView::addTypingGroup()
{
    QVBoxLayout* column = group(QStringLiteral("Typing"));
    column->addWidget(toggle(QStringLiteral("Understand “new line”, “new paragraph”, “bullet point”"),
                             &Preferences::spokenCommands, &Preferences::setSpokenCommands,
                             &Preferences::spokenCommandsChanged));
    column->addWidget(toggle(QStringLiteral("Add a space after each dictation"), &Preferences::trailingSpace,
                             &Preferences::setTrailingSpace, &Preferences::trailingSpaceChanged));
    column->addWidget(toggle(QStringLiteral("Put my clipboard back after pasting"), &Preferences::restoreClipboard,
                             &Preferences::setRestoreClipboard, &Preferences::restoreClipboardChanged));
}

void SettingsView::addFeedbackGroup()
{
    QVBoxLayout* column = group(QStringLiteral("Feedback"));
    column->addWidget(toggle(QStringLiteral("Show the floating pill while dictating"), &Preferences::showOverlay,
                             &Preferences::setShowOverlay, &Preferences::showOverlayChanged));
    column->addWidget(toggle(QStringLiteral("Play start and stop sounds"), &Preferences::sounds, &Preferences::setSounds,
                             &Preferences::soundsChanged));
}

void SettingsView::addAppGroup(bool launchAtLogin)
{
    QVBoxLayout* column = group(QStringLiteral("App"));
    const QString loginText = QStringLiteral("Open Tovrin at login");
    auto* login = new QCheckBox(loginText);
    login->setAccessibleName(loginText);
    login->setChecked(launchAtLogin);
    // A failed change is logged by LoginItem; the toggle keeps the choice.
    connect(login, &QCheckBox::toggled, this, [](bool on) { LoginItem::set(on); });
    column->addWidget(login);

    if (!m_env.prefs) return;
    // The shell follows this setting: where a tray exists, the main window
    // leaves or rejoins the taskbar as soon as it changes.
    column->addWidget(toggle(QStringLiteral("Hide from the taskbar (tray only)"), &Preferences::hideDockIcon,
                             &Preferences::setHideDockIcon, &Preferences::hideDockIconChanged));

    m_retention = picker(QStringLiteral("Keep history"), column);
    // Items are added in allCases order; chooseRetention relies on that order to map an index back
    // to a case.
    for (HistoryRetention retention : allCases<HistoryRetention>()) m_retention->addItem(title(retention), rawValue(retention));
    syncRetention();
    connect(m_retention, &QComboBox::currentIndexChanged, this, &SettingsView::chooseRetention);
    connect(m_env.prefs, &Preferences::retentionChanged, this, &SettingsView::syncRetention);
}

void SettingsView::chooseRetention(int index)
{
    const auto cases = allCases<HistoryRetention>();
    // An index of -1 (no selection) or one past the cases does nothing.
    if (index < 0 || index >= int(cases.size())) return;
    const HistoryRetention retention = cases[index];
    // Returning on an unchanged choice means that when syncRetention sets the index after a change
    // reported by preferences, the history is not pruned a second time.
    if (retention == m_env.prefs->retention()) return;
    m_env.prefs->setRetention(retention);
    // The history is pruned at once under the new retention, and only when a library exists.
    if (m_env.library) m_env.library->prune(retention);
}

void SettingsView::syncRetention()
{
    m_retention->setCurrentIndex(m_retention->findData(rawValue(m_env.prefs->retention())));
}

void SettingsView::addUpdatesGroup()
{
    Updater* updater = m_env.updater;
    QVBoxLayout* column = group(QStringLiteral("Updates"));
    // On, a check runs in the background once a day and only announces a newer version.
    const QString autoText = QStringLiteral("Check for updates automatically");
    auto* automatic = new QCheckBox(autoText);
    automatic->setAccessibleName(autoText);
    // The checkbox and the updater's flag follow each other in both directions.
    automatic->setChecked(updater->installsAutomatically());
    connect(automatic, &QCheckBox::toggled, updater, &Updater::setInstallsAutomatically);
    connect(updater, &Updater::installsAutomaticallyChanged, automatic, &QCheckBox::setChecked);
    column->addWidget(automatic);

    QPushButton* check = actionRow(QStringLiteral("When on, Tovrin looks for a newer version once a day and tells you. "
                                                  "It never downloads or installs anything itself."),
                                   QStringLiteral("Check for Updates…"), column);
    connect(check, &QPushButton::clicked, updater, &Updater::checkForUpdates);
}

void SettingsView::addPermissionsGroup()
{
    AppState* state = m_env.state;
    QVBoxLayout* column = group(QStringLiteral("Permissions"));

    // Created without a parent; adding the row to the column gives it one.
    auto* microphone = new PermissionRow(QStringLiteral("Microphone"), [state] { state->requestMicrophone(); }, nullptr);
    microphone->setGranted(state->micGranted());
    connect(state, &AppState::micGrantedChanged, microphone, [microphone](bool granted) { microphone->setGranted(granted); });
    column->addWidget(microphone);

    // A Wayland session has nothing to allow: the row says what it takes.
    const bool wayland = state->waylandSession();
    auto* keyboard = new PermissionRow(
        QStringLiteral("Keyboard access"), wayland ? std::function<void()>() : [state] {
            Permissions::openSettings(Permissions::keyboardAccessPage);
            // After the settings page opens, the state checks the permissions again; the row
            // changes only through accessibilityGrantedChanged.
            state->refreshPermissions();
        }, nullptr);
    keyboard->setGranted(state->accessibilityGranted());
    connect(state, &AppState::accessibilityGrantedChanged, keyboard,
            [keyboard](bool granted) { keyboard->setGranted(granted); });
    column->addWidget(keyboard);
    // The note is added once while the page is built and stays even if access is granted later.
    if (wayland && !state->accessibilityGranted())
        column->addWidget(hint(X11SessionNote::needsX11 + QLatin1Char(' ') + X11SessionNote::recordButtonWorks));
}

void SettingsView::addDataGroup()
{
    QVBoxLayout* column = group(QStringLiteral("Your data"));
    QPushButton* open = actionRow(QStringLiteral("History, dictionary and snippets are plain JSON files on this computer."),
                                  QStringLiteral("Open Folder"), column);
    // The folder is read once here; the click handler opens that captured path.
    const QString folder = m_env.library ? m_env.library->folder() : QString();
    // A library kept in memory ("-demo") has no folder to show.
    open->setEnabled(!folder.isEmpty());
    connect(open, &QPushButton::clicked, this, [folder] { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); });

    if (!m_env.prefs) return;
    QPushButton* replay = actionRow(QStringLiteral("Replay the welcome guide"), QStringLiteral("Show"), column);
    // Only clears the onboarded flag in preferences.
    connect(replay, &QPushButton::clicked, m_env.prefs, [prefs = m_env.prefs] { prefs->setOnboarded(false); });
}
