// The Settings pane for the gallery: as a first start shows it (updates off,
// keyboard access granted), and with the Fn key chosen, updates on, keyboard
// access missing and the login item on.
#include "Gallery.h"
#include "app/Preferences.h"
#include "app/Updater.h"
#include "support/UiRig.h"
#include "ui/settings/SettingsView.h"

#include <QVBoxLayout>
#include <deque>

namespace {

// Holds the shared objects for as long as the pane it shows.
class SettingsSample : public QWidget {
public:
    explicit SettingsSample(bool variant)
    {
        UiEnvironment env = rig.env();
        if (variant) {
            rig.prefs->setHotkey(HotkeyChoice::fn);
            rig.prefs->setRetention(HistoryRetention::month);
            rig.prefs->setHideDockIcon(true);
            rig.controller.permissions.access = false;
            rig.state->refreshPermissions();
            Updater::Config config;
            config.feed = QUrl(QStringLiteral("https://127.0.0.1:9/feed.json"));
            config.currentVersion = QStringLiteral("1.0.0");
            updater = std::make_unique<Updater>(Launch{}, rig.prefs->settings(), config);
            env.updater = updater.get();
        }
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new SettingsView(env, variant, this));
    }
    UiRig rig;
    std::unique_ptr<Updater> updater;
};

const bool registered = [] {
    static std::deque<Gallery::Registrar> entries;
    entries.emplace_back(QStringLiteral("settings-default"), [] { return new SettingsSample(false); },
                         QSize(760, 1080));
    entries.emplace_back(QStringLiteral("settings-fn-updates-no-access"), [] { return new SettingsSample(true); },
                         QSize(760, 1200));
    return true;
}();

}  // namespace
