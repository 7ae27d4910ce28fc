/*
 * Builds the interface's test objects over one temporary folder: preferences in prefs.ini, the
 * engine's models under Models with its settings in engine.ini, an in-memory library, and the app
 * state from the controller rig. env hands out raw pointers owned by the rig, valid while it
 * lives.
 */
#include "support/UiRig.h"

#include "app/Preferences.h"
#include "model/store/Library.h"
#include "services/speech/SpeechEngine.h"

#include <QDir>
#include <QFile>

UiRig::UiRig(const Launch& launch)
{
    prefs = std::make_unique<Preferences>(
        SettingsStore::forFile(folder.filePath(QStringLiteral("prefs.ini"))));
    library = std::make_unique<Library>(true);
    SpeechEngine::Options options;
    options.modelsFolder = folder.filePath(QStringLiteral("Models"));
    options.settingsFile = folder.filePath(QStringLiteral("engine.ini"));
    engine = std::make_unique<SpeechEngine>(options);
    state = controller.make(launch);
}

UiRig::~UiRig() = default;

UiEnvironment UiRig::env() const
{
    UiEnvironment env;
    env.state = state.get();
    env.prefs = prefs.get();
    env.engine = engine.get();
    env.library = library.get();
    return env;
}

void UiRig::install(const QString& modelID)
{
    const QString modelFolder = folder.filePath(QStringLiteral("Models/") + modelID);
    QDir().mkpath(modelFolder);
    QFile file(modelFolder + QStringLiteral("/model.bin"));
    // A failed open is ignored; the folder setting is still written.
    if (file.open(QIODevice::WriteOnly)) file.write("model");
    // The engine's own store: the one of that file in this process.
    const std::shared_ptr<SettingsStore> settings = SettingsStore::forFile(folder.filePath(QStringLiteral("engine.ini")));
    settings->setValue(QStringLiteral("whisperFolder.") + modelID, modelFolder);
    settings->save();
    // Runs after save, so the engine rescans with the saved folder in place.
    engine->refreshInstalled();
}
