/*
 * Builds the objects of a windowed run, wires them together and owns them for the whole run. The
 * constructor sets the settings file aside if needed, then makes the preferences, speech engine,
 * hotkey monitor and library. Ports wraps those in the adapters that AppState receives as
 * Services, and the updater and ModelDownloads come last, working through lambdas that point back
 * at the engine, preferences and state. The recorder is made only on first use, and the overlay
 * forwards to nothing until setOverlay gives it a target.
 */
#include "app/AppRuntime.h"

#include "app/DemoData.h"
#include "app/ModelDownloads.h"
#include "app/Preferences.h"
#include "model/store/SettingsFile.h"
#include "app/Sounds.h"
#include "app/SystemClock.h"
#include "app/Updater.h"
#include "app/adapters/ServiceAdapters.h"
#include "model/store/Leftovers.h"
#include "model/store/Library.h"
#include "platform/KeyboardLayout.h"
#include "services/ai/AIPolisher.h"
#include "services/audio/AudioRecorder.h"
#include "services/input/HotkeyMonitor.h"
#include "services/speech/SpeechEngine.h"
#include "services/system/LoginItem.h"

#include <QFileInfo>

namespace {

// Forwards to the interface's overlay once there is one.
class SwitchableOverlay : public OverlayPort {
public:
    // Null until setOverlay is called, and setOverlay(nullptr) sets it back, so show and hide do
    // nothing while no interface overlay is set.
    OverlayPort* target = nullptr;
    void show() override { if (target) target->show(); }
    void hide() override { if (target) target->hide(); }
};

}  // namespace

// Owns one adapter per service, and services() hands AppState pointers into these members. m_ports
// is declared before m_state, so it is destroyed after the state that holds those pointers.
struct AppRuntime::Ports {
    // The recorder arrives as a function rather than an object; AppRuntime passes one that calls
    // recorder(), which makes the AudioRecorder on its first call. The two polisher lambdas read
    // prefs each time they run, so a changed key or polisher takes effect without rebuilding the
    // adapter.
    Ports(Preferences& prefs, Library& library, SpeechEngine& engine, std::function<AudioRecorder&()> recorder,
          HotkeyMonitor& hotkey)
        : settings(prefs),
          library(library),
          recorder(std::move(recorder)),
          speech(engine),
          ai([&prefs] { return prefs.polisherWithoutKey(); },
             [&prefs](AIProvider provider) { return prefs.apiKey(provider); }),
          hotkey(hotkey)
    {
    }

    // Every pointer refers to a member of this Ports, so the Services stay valid only as long as
    // this object lives.
    Services services()
    {
        return Services{&settings,  &library, &recorder,  &decoder,     &speech, &ai,     &inserter,
                        &hotkey,    &frontmost, &permissions, &sounds, &overlay, &clock, &cleaner};
    }

    PreferencesSettings settings;
    LibraryStore library;
    MicrophoneRecorder recorder;
    BackgroundFileDecoder decoder;
    EngineSpeech speech;
    PolisherAI ai;
    ClipboardInserter inserter;
    DictationKey hotkey;
    DesktopFrontmost frontmost;
    SystemPermissions permissions;
    Sounds sounds;  // connects to the sound server only at the first sound played
    SwitchableOverlay overlay;
    SystemClock clock;
    BackgroundCleaner cleaner;
};

// The order matters: Ports keeps references to prefs, library, engine and hotkey, so those come
// first. AppState's constructor already uses the services (it starts the hotkey and may load a
// model), so it must come after Ports.
AppRuntime::AppRuntime(const Launch& launch, QObject* parent) : QObject(parent)
{
    // The window's run; the headless transcription has its own (TranscriptionRuntime).
    SettingsFile::setAsideIfNotRegular(false);  // before anything reads the settings
    m_prefs = std::make_unique<Preferences>();
    // A first run picks a dictation key that typing never presses.
    if (!launch.demo) m_prefs->settleFirstDictationKey(KeyboardLayout::rightAltIsAltGr());
    m_engine = std::make_unique<SpeechEngine>();
    m_hotkey = std::make_unique<HotkeyMonitor>();
    // The window comes up while a long history is still being read.
    Library::Setup setup;
    // The demo's library is in memory only, and it is filled with demo data instead of being
    // pruned to the retention setting.
    setup.inMemory = launch.demo;
    setup.loadHistoryInBackground = true;
    setup.loadHistoryOnceRunning = true;
    setup.settings = &m_prefs->settings();
    m_library = std::make_unique<Library>(setup);
    if (launch.demo) DemoData::fill(*m_library);
    else m_library->prune(m_prefs->retention());
    // A list or a setting that could not be saved is the user's to know about.
    auto tellUser = [engine = m_engine.get()](const QString& message) { engine->setLastError(message); };
    connect(m_library.get(), &Library::saveFailed, m_engine.get(), tellUser);
    connect(m_prefs.get(), &Preferences::saveFailed, m_engine.get(), tellUser);

    m_ports = std::make_unique<Ports>(*m_prefs, *m_library, *m_engine, [this]() -> AudioRecorder& { return recorder(); },
                                      *m_hotkey);
    m_state = std::make_unique<AppState>(m_ports->services(), launch);
    m_updater = std::make_unique<Updater>(launch, m_prefs->settings());

    SpeechEngine* engine = m_engine.get();
    Preferences* prefs = m_prefs.get();
    AppState* state = m_state.get();
    // The hooks capture raw pointers to objects this runtime owns, which live as long as
    // m_downloads.
    ModelDownloads::Hooks hooks;
    hooks.download = [engine](const SpeechModel& model) { engine->download(model); };
    hooks.installed = [engine] { return engine->installed(); };
    hooks.selectedID = [prefs] { return prefs->modelID(); };
    hooks.select = [prefs](const QString& id) { prefs->setModelID(id); };
    hooks.warmUp = [state] { state->warmUp(); };
    m_downloads = std::make_unique<ModelDownloads>(std::move(hooks));
    // Each finished download is reported to ModelDownloads through downloadEnded.
    connect(engine, &SpeechEngine::downloadFinished, m_downloads.get(), &ModelDownloads::downloadEnded);
}

// Defined here rather than in the header because Ports is only complete in this file.
AppRuntime::~AppRuntime() = default;

void AppRuntime::removeLeftovers()
{
    Leftovers::removeOurs();
    const QFileInfo loginItem(LoginItem::entryPath());
    Leftovers::remove(loginItem.path(), u'.' + loginItem.fileName() + QStringLiteral(".saving-??????"));
}

// The recorder is made lazily, so a run that never records never creates one.
AudioRecorder& AppRuntime::recorder()
{
    if (!m_recorder) m_recorder = std::make_unique<AudioRecorder>();
    return *m_recorder;
}

void AppRuntime::setOverlay(OverlayPort* overlay)
{
    m_ports->overlay.target = overlay;
}

#include "moc_AppRuntime.cpp"
