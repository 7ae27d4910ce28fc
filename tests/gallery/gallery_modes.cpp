// The Modes page, empty and filled, and the mode editor, for the gallery.
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QUuid>

#include "Gallery.h"
#include "app/DemoData.h"
#include "app/Preferences.h"
#include "model/store/Library.h"
#include "ui/personalize/AICleanupCard.h"
#include "ui/personalize/AppRulesCard.h"
#include "ui/personalize/ModeCard.h"
#include "ui/personalize/ModeEditor.h"
#include "ui/personalize/ModesView.h"

namespace {
// Settings of their own in the temporary folder, never the user's.
Preferences* scratchPreferences(QObject* parent)
{
    // A fresh UUID in each file name means every preview starts from empty settings and no two
    // previews share a file.
    const QString path = QDir::temp().filePath(QStringLiteral("tovrin-gallery-%1.conf").arg(QUuid::createUuid().toString(QUuid::Id128)));
    // The parent owns the Preferences, so they are destroyed with it.
    return new Preferences(SettingsStore::forFile(path), parent);
}

// A keyring stand-in: the gallery never touches the real one.
AICleanupCard::KeyStore fixedKey(const QString& key)
{
    // The reader returns the fixed key for any name, and the writer ignores its input and reports
    // success. The empty page passes an empty key.
    return {[key](const QString&) -> std::optional<QString> { return key; }, [](const QString&, const QString&) { return true; }};
}

QWidget* page(bool filled)
{
    // The preferences are parented to this library, and the library is parented to the view at the
    // end, so all three are destroyed together.
    auto* library = new Library(true);
    auto* prefs = scratchPreferences(library);
    QList<DesktopEntry> installed;
    if (filled) {
        // The demo content comes first, then the two custom modes: one enabled with a summary and
        // prompt, one plain and switched off by its sixth field.
        DemoData::fill(*library);
        library->setCustomModes({Mode{QStringLiteral("standup"), QStringLiteral("Stand-up notes"), QStringLiteral("sparkle"),
                                      QStringLiteral("Yesterday, today, blockers."),
                                      QStringLiteral("Format as a stand-up update."), true, false},
                                 Mode{QStringLiteral("plain"), QStringLiteral("Plain"), QStringLiteral("sparkle"), {}, {},
                                      false, false}});
        prefs->setDefaultModeID(QStringLiteral("polished"));
        prefs->setAiProvider(AIProvider::openai);
    } else {
        // The empty page clears the app rules and sets no custom modes.
        library->setAppRules({});
    }
    // Only the preferences and library are supplied; the other three environment slots are null.
    const UiEnvironment env{nullptr, prefs, nullptr, library, nullptr};
    auto* ai = new AICleanupCard(prefs, fixedKey(filled ? QStringLiteral("sk-gallery") : QString()));
    auto* rules = new AppRulesCard(library, prefs, installed, {});
    auto* view = new ModesView(env, ai, rules);
    // Reparenting is done last, once the view that takes over the library exists.
    library->setParent(view);
    return view;
}

// A 67-letter mode name and a 75-letter app name in a narrow pane; the
// per-app switch off greys the rows and their icons.
QWidget* longNames(bool rulesOn)
{
    auto* library = new Library(true);
    auto* prefs = scratchPreferences(library);
    // The same 67-character mode name as the long Home preview.
    library->setCustomModes({Mode{QStringLiteral("board"),
                                  QStringLiteral("Quarterly board report for the investors and the supervisory council").left(67),
                                  QStringLiteral("sparkle"), {}, {}, true, false}});
    AppRule longApp;
    longApp.bundleID = QStringLiteral("org.example.long");
    // 15 letters repeated five times give a 75-character app name.
    longApp.appName = QStringLiteral("Extraordinarily").repeated(5);
    longApp.modeID = QStringLiteral("board");
    AppRule slack;
    slack.bundleID = QStringLiteral("slack");
    slack.appName = QStringLiteral("Slack");
    slack.modeID = QStringLiteral("message");
    // The second rule is short and has auto-submit on, for contrast with the long one.
    slack.autoSubmit = true;
    library->setAppRules({longApp, slack});
    // Turning the per-app switch off is what the modes-rules-off registration shows.
    prefs->setUseAppRules(rulesOn);
    const UiEnvironment env{nullptr, prefs, nullptr, library, nullptr};
    auto* view = new ModesView(env, new AICleanupCard(prefs, fixedKey({})), new AppRulesCard(library, prefs, {}, {}));
    library->setParent(view);
    return view;
}

const Gallery::Registrar longModes("modes-long", [] { return longNames(true); }, QSize(620, 1500));
const Gallery::Registrar rulesOff("modes-rules-off", [] { return longNames(false); }, QSize(620, 1500));
const Gallery::Registrar longEditor("modes-editor-long", [] {
    // The editor starts from a fresh mode, and only its name is replaced.
    Mode mode = ModesView::freshMode();
    mode.name = QStringLiteral("Quarterly board report for the investors and the supervisory council").left(67);
    return new ModeEditor(mode);
});
// The filled page with the keyboard focus on a card (the default mode's, or the next one).
QWidget* focusedCard(int index)
{
    QWidget* view = page(true);
    // The zero-delay timer runs after the window is shown. The cast holds because page() returns a
    // ModesView.
    QTimer::singleShot(0, view, [view, index] {
        QApplication::setActiveWindow(view);
        static_cast<ModesView*>(view)->cards().at(index)->setFocus(Qt::TabFocusReason);
    });
    return view;
}

// Card index 2 is the default mode's card; index 3 is the next one.
const Gallery::Registrar defaultCardFocus("modes-focus-default-card", [] { return focusedCard(2); }, QSize(900, 700));
const Gallery::Registrar cardFocus("modes-focus-card", [] { return focusedCard(3); }, QSize(900, 700));
const Gallery::Registrar empty("modes-empty", [] { return page(false); }, QSize(900, 1500));
const Gallery::Registrar filled("modes-filled", [] { return page(true); }, QSize(900, 1700));
const Gallery::Registrar editor("modes-editor", [] {
    Mode mode = ModesView::freshMode();
    mode.name = QStringLiteral("Customer reply");
    mode.summary = QStringLiteral("Friendly answers to support tickets.");
    mode.prompt = QStringLiteral("Rewrite as a friendly reply to a customer. Keep it under four sentences.");
    return new ModeEditor(mode);
});
const Gallery::Registrar newEditor("modes-editor-new", [] { return new ModeEditor(ModesView::freshMode()); });
// A name of 200 letters: the title keeps to two lines.
const Gallery::Registrar longerEditor("modes-editor-long-name", [] {
    Mode mode = ModesView::freshMode();
    // The phrase with its trailing space is 69 characters; repeated three times it is 207, and
    // left(200) cuts it to 200.
    mode.name = QStringLiteral("Quarterly board report for the investors and the supervisory council ").repeated(3).left(200);
    return new ModeEditor(mode);
});
}  // namespace
