// The Home and History panes from the demo content, for the gallery.
#include <QLineEdit>
#include <QVBoxLayout>

#include "Gallery.h"
#include "support/PaneRig.h"
#include "app/AppState.h"
#include "app/Preferences.h"
#include "model/store/Library.h"
#include "ui/history/HistoryView.h"
#include "ui/home/HomeView.h"

namespace {

// A pane together with the shared objects it reads, which live as long as it.
class PaneHost : public QWidget {
public:
    // The rig is built from the options before any pane exists. The zero-margin layout lets the
    // single pane that hold() adds fill the host.
    explicit PaneHost(const PaneRig::Options& options)
        : rig(options)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // Relies on the QVBoxLayout set in the constructor, which layout() returns. Each call stacks
    // one more widget below the previous one.
    void hold(QWidget* pane) { layout()->addWidget(pane); }

    PaneRig rig;
};

// Model installation and recording both happen before the HomeView is created, so the view is
// built on a rig that already has them.
PaneHost* home(PaneRig::Options options, bool installed, bool recording)
{
    auto* host = new PaneHost(options);
    if (installed) host->rig.installModel(QStringLiteral("parakeet-v3"));
    if (recording) {
        host->rig.state->startRecording(false);
        // The 28 emitted levels cycle through these 12 values. The 13th level is 0.1 again, and
        // the last one (i = 27, 27 % 12 = 3) is 0.9.
        const float levels[] = {0.1f, 0.3f, 0.6f, 0.9f, 0.5f, 0.7f, 0.2f, 0.4f, 0.8f, 0.35f, 0.15f, 0.55f};
        for (int i = 0; i < 28; ++i) host->rig.controller.recorder.emitLevel(levels[i % 12]);
    }
    // The navigation callback ignores any pane it is asked to show, so the preview stays on Home.
    host->hold(new HomeView(host->rig.env(), [](Pane) {}));
    return host;
}

// The query is typed into the search field before the view is added to the host.
PaneHost* history(bool filled, const QString& query)
{
    PaneRig::Options options;
    options.demoHistory = filled;
    auto* host = new PaneHost(options);
    auto* view = new HistoryView(host->rig.env());
    view->searchField()->setText(query);
    host->hold(view);
    return host;
}

// A default mode named at length, and dictations made in it from an app named
// at length, in a pane as wide as the window's smallest size leaves it.
PaneHost* longTexts(bool onHome)
{
    PaneRig::Options options;
    options.demoHistory = false;
    auto* host = new PaneHost(options);
    // The phrase is 68 characters long, so left(67) drops only its final letter.
    const QString mode = QStringLiteral("Quarterly board report for the investors and the supervisory council").left(67);
    host->rig.library->setCustomModes({Mode{QStringLiteral("board"), mode, QStringLiteral("sparkle"), {}, {}, true, false}});
    // "board" matches the id of the single custom mode set just above.
    host->rig.prefs->setDefaultModeID(QStringLiteral("board"));
    QList<TranscriptEntry> history;
    for (int i = 0; i < 4; ++i) {
        TranscriptEntry entry;
        entry.text = QStringLiteral("Notes for the board, part %1").arg(i + 1);
        // The four entries are dated 10, 20, 30 and 40 minutes before the rig's clock, converted
        // to UTC.
        entry.date = host->rig.now.addSecs(-600 * (i + 1)).toUTC();
        // Odd entries come from "Mail". Even entries (i = 0 and 2) come from a 75-character name:
        // 15 letters repeated five times.
        entry.appName = i % 2 ? QStringLiteral("Mail") : QStringLiteral("Extraordinarily").repeated(5);
        entry.modeName = mode;
        history.append(entry);
    }
    // The history is stored before either pane is built on it.
    host->rig.library->setHistory(history);
    if (onHome)
        host->hold(new HomeView(host->rig.env(), [](Pane) {}));
    else
        host->hold(new HistoryView(host->rig.env()));
    return host;
}

// The long-text panes are 650 wide, narrower than the 900 used for the plain Home and History
// registrations.
const QSize homeSize(900, 1180);
const Gallery::Registrar homeLong("home-long-texts", [] { return longTexts(true); }, QSize(650, 1180));
const Gallery::Registrar historyLong("history-long-texts", [] { return longTexts(false); }, QSize(650, 700));
const QSize historySize(900, 900);

// Empty options leave every PaneRig default in place.
const Gallery::Registrar homeIdle("home-idle", [] { return home({}, true, false); }, homeSize);
const Gallery::Registrar homeRecording("home-recording", [] { return home({}, true, true); }, homeSize);
// First-run look: no microphone or keyboard access, no demo history, and no model installed.
const Gallery::Registrar homeSetup("home-setup", [] {
    PaneRig::Options options;
    options.micGranted = false;
    options.keyboardAccess = false;
    options.demoHistory = false;
    return home(options, false, false);
}, homeSize);
// A Wayland session: no key can be watched, and the hero points to the record button.
const Gallery::Registrar homeWayland("home-wayland", [] {
    PaneRig::Options options;
    options.keyboardAccess = false;
    options.waylandSession = true;
    return home(options, true, false);
}, homeSize);
// The same idle Home pane, but only 560 wide and taller, so it can be compared with home-idle.
const Gallery::Registrar homeNarrow("home-narrow", [] { return home({}, true, false); }, QSize(560, 1300));
const Gallery::Registrar historyFilled("history-filled", [] { return history(true, {}); }, historySize);
const Gallery::Registrar historyEmpty("history-empty", [] { return history(false, {}); }, historySize);
// These two differ from history-filled only in the text typed into the search field.
const Gallery::Registrar historyNoMatch("history-nomatch", [] { return history(true, QStringLiteral("zebra")); },
                                        historySize);
const Gallery::Registrar historySearch("history-search", [] { return history(true, QStringLiteral("MAIL")); },
                                       historySize);

}  // namespace
