#include "app/TranscriptionRuntime.h"

#include "app/Preferences.h"
#include "app/SystemClock.h"
#include "app/adapters/ServiceAdapters.h"
#include "model/store/Library.h"
#include "model/store/SettingsFile.h"
#include "services/speech/SpeechEngine.h"

namespace {

// What a transcription of a file never does: record, rewrite, paste, watch
// keys, look at the desktop or make sounds.
class NoRecorder : public RecorderPort {
public:
    // The returned text is the reason recording cannot start, so a caller that tries to record
    // gets a message instead of a recording.
    std::optional<QString> start() override { return QStringLiteral("A transcription of a file doesn't record."); }
    Samples stop() override { return {}; }
    bool isRecording() const override { return false; }
    void setLevelHandler(std::function<void(float)>) override {}
};

class NoAI : public AIPort {
public:
    bool isConfigured() const override { return false; }
    // The callback runs at once, before the call returns, always with a failure result.
    void polish(const QString&, const Mode&, const QStringList&, TextCallback done) override { done(unavailable()); }
    void transform(const QString&, const QString&, TextCallback done) override { done(unavailable()); }

private:
    static Result<QString> unavailable()
    {
        return Result<QString>::failure(QStringLiteral("A transcription of a file doesn't use the AI."));
    }
};

class NoInserter : public InserterPort {
public:
    void insert(const QString&, bool, bool, std::function<void(PasteOutcome)> done) override
    {
        // Reports the outcome for missing keyboard access, so the caller takes its no-paste path.
        done(PasteOutcome::noKeyboardAccess);
    }
    void copySelection(std::function<void(std::optional<QString>)> done) override { done(std::nullopt); }
};

class NoHotkey : public HotkeyPort {
public:
    void setKey(HotkeyChoice) override {}
    void start() override {}
    void setEventHandler(std::function<void(HotkeyEvent)>) override {}
    void setIsRecording(std::function<bool()>) override {}
};

class NoFrontmost : public FrontmostPort {
public:
    std::optional<FrontApp> frontmost() const override { return std::nullopt; }
};

class NoPermissions : public PermissionsPort {
public:
    bool microphoneGranted() const override { return false; }
    bool keyboardAccess() const override { return false; }
    // Calls back at once without granting anything, so `microphoneGranted` stays false.
    void requestMicrophone(std::function<void()> done) override { done(); }
};

class NoSounds : public SoundPort {
public:
    void play(Sound) override {}
};

class NoOverlay : public OverlayPort {
public:
    void show() override {}
    void hide() override {}
};

}  // namespace

// Owns every port that AppState is given pointers to, so it must outlive AppState.
struct TranscriptionRuntime::Ports {
    Ports(Preferences& prefs, Library& library, SpeechEngine& engine)
        : settings(prefs), library(library), speech(engine)
    {
    }

    Services services()
    {
        // AppState gets raw pointers into this struct; the order must match the Services fields it
        // initialises.
        return Services{&settings, &library,     &recorder, &decoder, &speech,  &ai,    &inserter,
                        &hotkey,   &frontmost,   &permissions, &sounds, &overlay, &clock, &cleaner};
    }

    // The first three adapters wrap objects owned by TranscriptionRuntime, and those must be
    // constructed before this struct.
    PreferencesSettings settings;
    LibraryStore library;
    EngineSpeech speech;
    BackgroundFileDecoder decoder;
    BackgroundCleaner cleaner;
    SystemClock clock;
    NoRecorder recorder;
    NoAI ai;
    NoInserter inserter;
    NoHotkey hotkey;
    NoFrontmost frontmost;
    NoPermissions permissions;
    NoSounds sounds;
    NoOverlay overlay;
};

TranscriptionRuntime::TranscriptionRuntime(const Launch& launch, QObject* parent) : QObject(parent)
{
    // Runs first because Preferences, built next, reads the settings file when it is constructed.
    SettingsFile::setAsideIfNotRegular(true);  // before anything reads the settings
    m_prefs = std::make_unique<Preferences>();
    SpeechEngine::Options engineOptions;
    engineOptions.guest = true;
    m_engine = std::make_unique<SpeechEngine>(engineOptions);
    Library::Setup setup;
    setup.guest = true;
    setup.transcriptionOnly = true;
    setup.loadHistoryInBackground = false;
    // The library keeps a pointer into m_prefs, so m_prefs must be created before the library and
    // destroyed after it.
    setup.settings = &m_prefs->settings();
    m_library = std::make_unique<Library>(setup);
    // A setting that could not be saved (a model download selects its model) is the user's to know about.
    auto tellUser = [engine = m_engine.get()](const QString& message) { engine->setLastError(message); };
    // The engine is the connection's context object, so the connection ends when the engine is
    // destroyed and the captured raw pointer is never used after that.
    connect(m_prefs.get(), &Preferences::saveFailed, m_engine.get(), tellUser);

    m_ports = std::make_unique<Ports>(*m_prefs, *m_library, *m_engine);
    // m_state is declared last, so it is destroyed first, while the ports it points into still
    // exist.
    m_state = std::make_unique<AppState>(m_ports->services(), launch);
}

// Defined here, where Ports is complete. Members are destroyed in reverse declaration order:
// state, ports, library, engine, then preferences.
TranscriptionRuntime::~TranscriptionRuntime() = default;

#include "moc_TranscriptionRuntime.cpp"
