#pragma once

#include "app/DictationPhase.h"
#include "app/Services.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

Q_DECLARE_METATYPE(Mode)

// What the command line asks of the controller at start-up.
struct Launch {
    bool demo = false;                      // "-demo" anywhere
    std::optional<QString> transcribePath;  // the argument after the first "-transcribe"
    bool transcribe = false;                // "-transcribe" anywhere, with or without a path
    bool transcribeWithoutPath = false;     // "-transcribe" is the last argument

    static Launch fromArguments(const QStringList& arguments);
};

// Tovrin's one controller: the dictation phase machine and its pipeline, the
// permission flags, the model warm-up and file transcription. It lives on the
// GUI thread and reaches every service through the injected Services.
class AppState : public QObject {
    Q_OBJECT
public:
    using Phase = DictationPhase;

private:
    Q_PROPERTY(DictationPhase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QList<float> levels READ levels NOTIFY levelsChanged)
    Q_PROPERTY(Mode activeMode READ activeMode NOTIFY activeModeChanged)
    Q_PROPERTY(bool micGranted READ micGranted NOTIFY micGrantedChanged)
    Q_PROPERTY(bool accessibilityGranted READ accessibilityGranted NOTIFY accessibilityGrantedChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY phaseChanged)
    // How far the running (or last) file transcription has got, 0...1.
    Q_PROPERTY(double fileProgress READ fileProgress NOTIFY fileProgressChanged)

public:
    static constexpr int levelCount = 28;
    static constexpr int doneDelayMs = 1100;
    static constexpr int noticeDelayMs = 2600;
    static constexpr int permissionPollMs = 1500;
    static constexpr double minimumRecordingSeconds = 0.3;

    // How the headless run reports: one line on standard output per call, and
    // the end of the process with its exit status.
    struct HeadlessOutput {
        std::function<void(const QString& line)> printLine;
        std::function<void(int status)> exit;
    };

    AppState(const Services& services, const Launch& launch, QObject* parent = nullptr);
    ~AppState() override;

    Phase phase() const { return m_phase; }
    QList<float> levels() const { return m_levels; }
    Mode activeMode() const { return m_activeMode; }
    bool micGranted() const { return m_micGranted; }
    bool accessibilityGranted() const { return m_accessibilityGranted; }
    // A Wayland session: keyboard access cannot be granted at all, and the
    // panes say that the dictation key and pasting need an X11 session.
    bool waylandSession() const;
    bool isBusy() const;
    double fileProgress() const { return m_fileProgress; }
    bool demo() const { return m_launch.demo; }
    const Services& services() const { return m_services; }

    // The selected speech model, or the catalog's fallback.
    SpeechModel selectedModel() const;

    // The dictation key the monitor watches (the settings' pickers copy the
    // new choice here; it takes effect at the next press).
    void setHotkey(HotkeyChoice key);

    void startRecording(bool command);
    void finishRecording();
    void cancelRecording();

    void refreshPermissions();
    void requestMicrophone();
    void warmUp();

    // Decodes the file in the background, transcribes and cleans it, and hands
    // back the entry (stored first when `save` is true). Neither the phase nor
    // the engine's last error is touched. Long files go in pieces of a few
    // minutes; fileProgress follows them.
    void transcribeFile(const QString& path, bool save, std::function<void(Result<TranscriptEntry>)> done);

    // Replaces where the headless "-transcribe" run writes and how it ends the
    // process (tests). Set before the event loop runs.
    void setHeadlessOutput(HeadlessOutput output);

signals:
    void phaseChanged(const DictationPhase& phase);
    void levelsChanged();
    void activeModeChanged();
    void micGrantedChanged(bool granted);
    void accessibilityGrantedChanged(bool granted);
    void fileProgressChanged(double progress);

private:
    struct Recording;
    struct FileJob;

    void setPhase(const Phase& phase);
    void setMicGranted(bool granted);
    void setAccessibilityGranted(bool granted);
    void show(const Phase& phase);
    void onLevel(float level);
    void onHotkey(const HotkeyEvent& event);

    void run(Samples samples, const Recording& recording);
    void afterTranscription(const QString& raw, const Recording& recording);
    void afterCleaning(const QString& text, const Recording& context);
    void runCommand(const QString& instruction, const Recording& recording);
    void deliver(const QString& text, const Recording& recording);
    void store(const QString& text, const Recording& recording, PasteOutcome outcome);
    void fail(const QString& description);

    std::optional<QString> engineLanguage() const;
    // The language that decides short texts the detection cannot place.
    std::optional<QString> fallbackLanguage() const;
    QStringList vocabulary() const;
    void runHeadless(const QString& path);
    void setFileProgress(double progress);
    void pumpFile(const std::shared_ptr<FileJob>& job);
    void failFile(const std::shared_ptr<FileJob>& job, const QString& error);
    void finishFile(const std::shared_ptr<FileJob>& job);
    void storeFile(const std::shared_ptr<FileJob>& job, const QString& raw, const QString& text);

    Services m_services;
    Launch m_launch;
    HeadlessOutput m_headless;

    Phase m_phase;
    QList<float> m_levels;
    Mode m_activeMode;
    bool m_micGranted = false;
    bool m_accessibilityGranted = false;
    double m_fileProgress = 0.0;

    std::optional<FrontApp> m_targetApp;
    double m_recordingStartedAt = 0;
    std::unique_ptr<TimerHandle> m_resetTimer;
    std::unique_ptr<TimerHandle> m_permissionTimer;
};
