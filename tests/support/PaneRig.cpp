/*
 * Builds a pane's shared objects, each backed by files in the rig's own temporary directory, and
 * lends them out as raw pointers through env(). The rig keeps ownership, so an environment taken
 * from it must not outlive it.
 */
#include "PaneRig.h"

#include "app/DemoData.h"
#include "app/Preferences.h"
#include "model/store/Library.h"
#include "services/speech/SpeechEngine.h"
#include "services/speech/SpeechModelFiles.h"

#include <QDir>
#include <QFile>

PaneRig::PaneRig()
    : PaneRig(Options{})
{
}

PaneRig::PaneRig(const Options& options)
    : now(options.now)
{
    controller.permissions.microphone = options.micGranted;
    controller.permissions.access = options.keyboardAccess;
    controller.permissions.wayland = options.waylandSession;
    prefs = std::make_unique<Preferences>(
        SettingsStore::forFile(dir.filePath(QStringLiteral("settings.ini"))));
    SpeechEngine::Options engineOptions;
    engineOptions.modelsFolder = dir.filePath(QStringLiteral("Models"));
    engineOptions.settingsFile = dir.filePath(QStringLiteral("engine.ini"));
    engine = std::make_unique<SpeechEngine>(engineOptions);
    Library::Setup setup;
    setup.inMemory = true;
    // The lambda captures a copy, so the library's clock stays at the construction time even if
    // the public now field is changed later.
    const QDateTime fixed = now;
    setup.clock = [fixed] { return fixed; };
    library = std::make_unique<Library>(setup);
    if (options.demoHistory) {
        // The demo history is dated from the same now, so it matches the library's frozen clock.
        const DemoData::Content content = DemoData::content(now);
        library->setHistory(content.history);
    }
    state = controller.make();
}

PaneRig::~PaneRig() = default;

UiEnvironment PaneRig::env()
{
    UiEnvironment env;
    env.state = state.get();
    env.prefs = prefs.get();
    env.engine = engine.get();
    env.library = library.get();
    return env;
}

// Writes a four-byte placeholder model.bin into the folder the engine derives for the model, then
// asks the engine to rescan; an unknown ID does nothing.
void PaneRig::installModel(const QString& modelID)
{
    const auto model = SpeechModel::find(modelID);
    if (!model) return;
    const QString folder = SpeechModelFiles::folder(engine->modelsFolder(), *model);
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(QStringLiteral("model.bin")));
    file.open(QIODevice::WriteOnly);
    file.write("ggml");
    file.close();
    engine->refreshInstalled();
}
