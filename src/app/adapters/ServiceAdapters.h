#pragma once

// The real services behind the controller's ports. Each adapter only
// translates calls and results; the services keep all behaviour.

#include "app/Services.h"
#include "model/AIProvider.h"

#include <QObject>
#include <QThreadPool>

class AudioRecorder;
class HotkeyMonitor;
class Library;
class Preferences;
class SpeechEngine;

class PreferencesSettings : public SettingsPort {
public:
    explicit PreferencesSettings(Preferences& prefs) : m_prefs(prefs) {}
    HotkeyChoice hotkey() const override;
    QString modelID() const override;
    QString language() const override;
    QString defaultModeID() const override;
    bool useAppRules() const override;
    bool spokenCommands() const override;
    bool trailingSpace() const override;
    bool restoreClipboard() const override;
    bool sounds() const override;
    bool showOverlay() const override;
    bool hideDockIcon() const override;
    HistoryRetention retention() const override;

private:
    Preferences& m_prefs;
};

class LibraryStore : public LibraryPort {
public:
    explicit LibraryStore(Library& library) : m_library(library) {}
    Mode mode(const QString& id) const override;
    std::optional<QString> modeID(const std::optional<QString>& bundleID) const override;
    bool autoSubmit(const std::optional<QString>& bundleID) const override;
    QList<DictionaryTerm> dictionary() const override;
    QList<Snippet> snippets() const override;
    void add(const TranscriptEntry& entry, HistoryRetention retention) override;

private:
    Library& m_library;
};

// The recorder is made at its first use, so a run that never records (the
// headless transcription) never talks to the sound server.
class MicrophoneRecorder : public RecorderPort {
public:
    explicit MicrophoneRecorder(std::function<AudioRecorder&()> recorder) : m_make(std::move(recorder)) {}
    std::optional<QString> start() override;
    Samples stop() override;
    bool isRecording() const override;
    void setLevelHandler(std::function<void(float)> handler) override;

private:
    AudioRecorder& recorder();

    std::function<AudioRecorder&()> m_make;
    AudioRecorder* m_recorder = nullptr;
    std::function<void(float)> m_levels;
};

// Decodes files piece by piece on the global thread pool and answers on the
// GUI thread.
class BackgroundFileDecoder : public FileDecoderPort {
public:
    std::shared_ptr<FileReading> open(const QString& path) override;

private:
    QObject m_context;  // answers are dropped once the decoder is gone
};

class EngineSpeech : public SpeechPort {
public:
    explicit EngineSpeech(SpeechEngine& engine) : m_engine(engine) {}
    bool isInstalled(const QString& modelID) const override;
    void load(const SpeechModel& model) override;
    void transcribe(Samples samples, const SpeechModel& model, const std::optional<QString>& language,
                    const QStringList& vocabulary, TextCallback done) override;
    void download(const SpeechModel& model, std::function<void()> done) override;
    QString lastError() const override;
    void setLastError(const QString& description) override;

private:
    SpeechEngine& m_engine;
    QObject m_context;
};

struct AIPolisher;

// Builds the AI rewrite from the current settings on every call, and reads
// the provider's key afresh for every request, on a worker thread (the keyring
// may take its time; the user may have changed or removed the key meanwhile).
class PolisherAI : public AIPort {
public:
    using KeyReader = std::function<QString(AIProvider)>;  // blocking; runs off the GUI thread
    PolisherAI(std::function<AIPolisher()> settings, KeyReader readKey)
        : m_settings(std::move(settings)), m_readKey(std::move(readKey))
    {
    }
    // Provider and model are set; the key is checked when a request is made,
    // and a missing one fails that request as "AI cleanup isn't set up.".
    bool isConfigured() const override;
    void polish(const QString& text, const Mode& mode, const QStringList& vocabulary, TextCallback done) override;
    void transform(const QString& selection, const QString& instruction, TextCallback done) override;

private:
    void withKey(std::function<void(const AIPolisher&)> then, TextCallback done);

    std::function<AIPolisher()> m_settings;
    KeyReader m_readKey;
    QObject m_context;
};

// Cleans on a worker thread of its own, one text after another, and answers
// on the GUI thread. Going away drops the texts still waiting, waits for the
// one being cleaned (the cleaning's time is bounded) and drops the answers
// still due.
class BackgroundCleaner : public CleanerPort {
public:
    BackgroundCleaner();
    ~BackgroundCleaner() override;
    void clean(const QString& raw, const TextProcessor::Options& options, std::function<void(QString)> done) override;

private:
    QObject m_context;
    QThreadPool m_worker;  // after the context: gone first
};

class ClipboardInserter : public InserterPort {
public:
    void insert(const QString& text, bool restoreClipboard, bool submit, std::function<void(PasteOutcome)> done) override;
    void copySelection(std::function<void(std::optional<QString>)> done) override;

private:
    QObject m_context;
};

class DictationKey : public HotkeyPort {
public:
    explicit DictationKey(HotkeyMonitor& monitor) : m_monitor(monitor) {}
    void setKey(HotkeyChoice key) override;
    void start() override;
    void setEventHandler(std::function<void(HotkeyEvent)> handler) override;
    void setIsRecording(std::function<bool()> query) override;

private:
    HotkeyMonitor& m_monitor;
};

class DesktopFrontmost : public FrontmostPort {
public:
    std::optional<FrontApp> frontmost() const override;
};

class SystemPermissions : public PermissionsPort {
public:
    bool microphoneGranted() const override;
    bool keyboardAccess() const override;
    bool waylandSession() const override;
    void requestMicrophone(std::function<void()> done) override;
};
