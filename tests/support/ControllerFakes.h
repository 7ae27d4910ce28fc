/*
 * Declares one fake per controller port. Each fake keeps its configuration, recorded calls and
 * queued callbacks in public fields that tests read and write directly. FakeClock is the
 * exception: its time and timers are private and change only through advance() and its timer
 * calls. ControllerRig owns one instance of each fake and exposes them as a single Services set.
 */
#pragma once

// Fakes of every service the controller drives, for headless tests of
// AppState and for the controller benchmark. Each records what it was asked
// and answers from fields the test sets. Asynchronous answers come back at
// once unless the fake is told to hold them (`hold`), in which case the test
// releases them with `release...()`.

#include "app/AppState.h"
#include "app/Services.h"
#include "model/AppRule.h"

#include <QList>
#include <QSet>
#include <functional>
#include <map>
#include <memory>

struct FakeSettings : SettingsPort {
    HotkeyChoice hotkeyValue = HotkeyChoice::rightOption;
    // This id matches FakeSpeech's default installed model, so the default model counts as
    // installed.
    QString modelIDValue = QStringLiteral("parakeet-v3");
    QString languageValue = QStringLiteral("auto");
    QString defaultModeIDValue = QStringLiteral("clean");
    bool useAppRulesValue = true;
    bool spokenCommandsValue = true;
    bool trailingSpaceValue = true;
    bool restoreClipboardValue = true;
    bool soundsValue = true;
    bool showOverlayValue = true;
    bool hideDockIconValue = false;
    HistoryRetention retentionValue = HistoryRetention::forever;

    HotkeyChoice hotkey() const override { return hotkeyValue; }
    QString modelID() const override { return modelIDValue; }
    QString language() const override { return languageValue; }
    QString defaultModeID() const override { return defaultModeIDValue; }
    bool useAppRules() const override { return useAppRulesValue; }
    bool spokenCommands() const override { return spokenCommandsValue; }
    bool trailingSpace() const override { return trailingSpaceValue; }
    bool restoreClipboard() const override { return restoreClipboardValue; }
    bool sounds() const override { return soundsValue; }
    bool showOverlay() const override { return showOverlayValue; }
    bool hideDockIcon() const override { return hideDockIconValue; }
    HistoryRetention retention() const override { return retentionValue; }
};

struct FakeLibrary : LibraryPort {
    QList<Mode> customModes;
    QList<AppRule> rules;
    QList<DictionaryTerm> terms;
    QList<Snippet> snippetList;
    // One entry per add() call, including calls with never retention that store nothing.
    QList<TranscriptEntry> history;  // newest first
    QList<HistoryRetention> addedWith;

    Mode mode(const QString& id) const override;
    std::optional<QString> modeID(const std::optional<QString>& bundleID) const override;
    bool autoSubmit(const std::optional<QString>& bundleID) const override;
    QList<DictionaryTerm> dictionary() const override { return terms; }
    QList<Snippet> snippets() const override { return snippetList; }
    void add(const TranscriptEntry& entry, HistoryRetention retention) override;
};

struct FakeRecorder : RecorderPort {
    std::optional<QString> startError;
    Samples samples = Samples(16000, 0.1f);
    bool recording = false;
    int starts = 0;
    int stops = 0;
    // Set by the controller. emitLevel() lets a test push input levels through it.
    std::function<void(float)> levelHandler;

    std::optional<QString> start() override;
    Samples stop() override;
    bool isRecording() const override { return recording; }
    void setLevelHandler(std::function<void(float)> handler) override { levelHandler = std::move(handler); }
    void emitLevel(float level) { if (levelHandler) levelHandler(level); }
};

struct FakeDecoder : FileDecoderPort {
    std::map<QString, Result<Samples>> files;  // by path, one piece each; others fail
    std::map<QString, QList<Result<Samples>>> pieces;  // by path, piece by piece (before `files`)
    QString missingError = QStringLiteral("Couldn't read this file.");
    // Every path passed to open(), in call order.
    QStringList decoded;
    int reads = 0;  // pieces handed out

    std::shared_ptr<FileReading> open(const QString& path) override;
};

struct FakeSpeech : SpeechPort {
    QSet<QString> installed{QStringLiteral("parakeet-v3")};
    Result<QString> answer = Result<QString>::success(QStringLiteral("Hello world."));
    bool hold = false;
    // Set through setLastError() or by a download with downloadInstalls false.
    QString lastErrorValue;
    QStringList loads;
    QStringList downloads;
    bool downloadInstalls = true;
    QString downloadError;
    std::function<void()> duringDownload;  // e.g. to move a fake clock

    struct Call {
        size_t sampleCount = 0;
        QString modelID;
        std::optional<QString> language;
        QStringList vocabulary;
    };
    QList<Call> calls;
    QList<TextCallback> pending;

    bool isInstalled(const QString& modelID) const override { return installed.contains(modelID); }
    void load(const SpeechModel& model) override { loads.append(model.id); }
    void transcribe(Samples samples, const SpeechModel& model, const std::optional<QString>& language,
                    const QStringList& vocabulary, TextCallback done) override;
    void download(const SpeechModel& model, std::function<void()> done) override;
    QString lastError() const override { return lastErrorValue; }
    void setLastError(const QString& description) override { lastErrorValue = description; }
    void releaseAll();
};

struct FakeAI : AIPort {
    // Off by default, so isConfigured() reports false until a test enables it.
    bool configured = false;
    Result<QString> answer = Result<QString>::success(QStringLiteral("Polished text."));
    bool hold = false;

    struct Call {
        QString kind;  // "polish" or "transform"
        QString text;  // polish: the text; transform: the instruction
        QString selection;
        QString modeID;
        QStringList vocabulary;
    };
    QList<Call> calls;
    QList<std::function<void()>> pending;

    bool isConfigured() const override { return configured; }
    void polish(const QString& text, const Mode& mode, const QStringList& vocabulary, TextCallback done) override;
    void transform(const QString& selection, const QString& instruction, TextCallback done) override;
    void releaseAll();
};

struct FakeInserter : InserterPort {
    PasteOutcome outcome = PasteOutcome::pasted;
    // An empty value makes copySelection() report that nothing was selected.
    std::optional<QString> selection;

    struct Insertion {
        QString text;
        bool restore = false;
        bool submit = false;
    };
    QList<Insertion> insertions;
    int copies = 0;

    void insert(const QString& text, bool restoreClipboard, bool submit, std::function<void(PasteOutcome)> done) override;
    void copySelection(std::function<void(std::optional<QString>)> done) override;
};

struct FakeHotkey : HotkeyPort {
    HotkeyChoice key = HotkeyChoice::rightOption;
    int starts = 0;
    std::function<void(HotkeyEvent)> handler;
    std::function<bool()> isRecording;

    void setKey(HotkeyChoice k) override { key = k; }
    void start() override { ++starts; }
    void setEventHandler(std::function<void(HotkeyEvent)> h) override { handler = std::move(h); }
    void setIsRecording(std::function<bool()> q) override { isRecording = std::move(q); }
    // Does nothing until the controller has installed a handler.
    void send(HotkeyEvent event) { if (handler) handler(event); }
};

struct FakeFrontmost : FrontmostPort {
    std::optional<FrontApp> app;
    std::optional<FrontApp> frontmost() const override { return app; }
};

struct FakePermissions : PermissionsPort {
    bool microphone = true;
    bool access = true;
    bool wayland = false;
    int requests = 0;

    bool microphoneGranted() const override { return microphone; }
    bool keyboardAccess() const override { return access; }
    bool waylandSession() const override { return wayland; }
    // Answers at once and leaves microphone unchanged; a test sets that field itself.
    void requestMicrophone(std::function<void()> done) override { ++requests; done(); }
};

struct FakeSounds : SoundPort {
    QList<Sound> played;
    void play(Sound sound) override { played.append(sound); }
};

struct FakeOverlay : OverlayPort {
    bool visible = false;
    int shows = 0;
    int hides = 0;
    void show() override { visible = true; ++shows; }
    void hide() override { visible = false; ++hides; }
};

// Cleans with the real text processor, at once unless held.
struct FakeCleaner : CleanerPort {
    bool hold = false;
    QStringList raws;  // every text asked to be cleaned
    QList<std::function<void()>> pending;

    void clean(const QString& raw, const TextProcessor::Options& options, std::function<void(QString)> done) override;
    void releaseAll();
};

// A clock that moves only when the test says so; timers fire in time order.
class FakeClock : public ClockPort {
public:
    // A fixed UTC start keeps now() deterministic. now() adds the elapsed virtual time, truncated
    // to whole milliseconds.
    QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

    QDateTime now() const override { return start.addMSecs(qint64(m_seconds * 1000)); }
    // Seconds of virtual time since the clock was created, starting at 0.
    double monotonic() const override { return m_seconds; }
    std::unique_ptr<TimerHandle> after(int milliseconds, std::function<void()> fire) override;
    std::unique_ptr<TimerHandle> every(int milliseconds, std::function<void()> fire) override;

    // Moves time forward, firing every timer that falls due on the way.
    void advance(double seconds);
    int pendingTimers() const;

private:
    struct Timer {
        double due = 0;
        double interval = 0;  // 0: single shot
        std::function<void()> fire;
        // Shared with the returned handle. It is false once the handle is destroyed or a single
        // shot has fired.
        std::shared_ptr<bool> alive;
        quint64 order = 0;
    };
    std::unique_ptr<TimerHandle> add(int milliseconds, bool repeating, std::function<void()> fire);

    double m_seconds = 0;
    // Next creation number, which gives each timer its tie-break order.
    quint64 m_next = 0;
    std::vector<Timer> m_timers;
};

// Every fake, wired into one Services set.
struct ControllerRig {
    FakeSettings settings;
    FakeLibrary library;
    FakeRecorder recorder;
    FakeDecoder decoder;
    FakeSpeech speech;
    FakeAI ai;
    FakeInserter inserter;
    FakeHotkey hotkey;
    FakeFrontmost frontmost;
    FakePermissions permissions;
    FakeSounds sounds;
    FakeOverlay overlay;
    FakeClock clock;
    FakeCleaner cleaner;

    Services services();
    // Every call builds a fresh AppState over the same fakes, so state recorded by earlier
    // instances stays in the rig.
    std::unique_ptr<AppState> make(const Launch& launch = {});
};
