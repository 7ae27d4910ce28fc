#include "app/AppRuntime.h"

#include "app/DemoData.h"
#include "app/Preferences.h"
#include "app/Sounds.h"
#include "app/SystemClock.h"
#include "app/Updater.h"
#include "app/adapters/ServiceAdapters.h"
#include "model/store/Library.h"
#include "services/ai/AIPolisher.h"
#include "services/audio/AudioRecorder.h"
#include "services/input/HotkeyMonitor.h"
#include "services/speech/SpeechEngine.h"

namespace {

// Forwards to the interface's overlay once there is one.
class SwitchableOverlay : public OverlayPort {
public:
    OverlayPort* target = nullptr;
    void show() override { if (target) target->show(); }
    void hide() override { if (target) target->hide(); }
};

}  // namespace

struct AppRuntime::Ports {
    Ports(Preferences& prefs, Library& library, SpeechEngine& engine, AudioRecorder& recorder, HotkeyMonitor& hotkey)
        : settings(prefs),
          library(library),
          recorder(recorder),
          speech(engine),
          ai([&prefs] { return prefs.polisher(); }),
          hotkey(hotkey)
    {
    }

    Services services()
    {
        return Services{&settings,  &library, &recorder,  &decoder,     &speech, &ai,     &inserter,
                        &hotkey,    &frontmost, &permissions, &sounds, &overlay, &clock};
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
    Sounds sounds;
    SwitchableOverlay overlay;
    SystemClock clock;
};

AppRuntime::AppRuntime(const Launch& launch, QObject* parent) : QObject(parent)
{
    m_prefs = std::make_unique<Preferences>();
    m_engine = std::make_unique<SpeechEngine>();
    m_recorder = std::make_unique<AudioRecorder>();
    m_hotkey = std::make_unique<HotkeyMonitor>();
    m_library = std::make_unique<Library>(launch.demo);
    if (launch.demo) DemoData::fill(*m_library);
    else m_library->prune(m_prefs->retention());

    m_ports = std::make_unique<Ports>(*m_prefs, *m_library, *m_engine, *m_recorder, *m_hotkey);
    m_state = std::make_unique<AppState>(m_ports->services(), launch);
    m_updater = std::make_unique<Updater>(launch, m_prefs->settings());
}

AppRuntime::~AppRuntime() = default;

void AppRuntime::setOverlay(OverlayPort* overlay)
{
    m_ports->overlay.target = overlay;
}
