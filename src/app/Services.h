#pragma once

#include "model/DictionaryTerm.h"
#include "model/HistoryRetention.h"
#include "model/HotkeyChoice.h"
#include "model/Mode.h"
#include "model/Snippet.h"
#include "model/SpeechModel.h"
#include "model/TranscriptEntry.h"
#include "services/text/TextProcessor.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The controller's view of the services a dictation drives. AppState talks to
// nothing else, so the whole pipeline runs headlessly against fakes in tests
// and against the real services (through small adapters) in the program.
//
// Every callback handed to a service is called exactly once, on the GUI
// thread; a service may call it before returning.

using Samples = std::vector<float>;  // mono, 16,000 per second

// A value or the description of what went wrong (shown to the user as is).
template <typename T>
struct Result {
    std::optional<T> value;
    QString error;

    bool ok() const { return value.has_value(); }
    static Result success(T v) { return Result{std::move(v), {}}; }
    static Result failure(QString description) { return Result{std::nullopt, std::move(description)}; }
};

using TextCallback = std::function<void(Result<QString>)>;

// The settings the controller reads, each read where it is used.
class SettingsPort {
public:
    virtual ~SettingsPort() = default;
    virtual HotkeyChoice hotkey() const = 0;
    virtual QString modelID() const = 0;
    virtual QString language() const = 0;  // a language code, or "auto"
    virtual QString defaultModeID() const = 0;
    virtual bool useAppRules() const = 0;
    virtual bool spokenCommands() const = 0;
    virtual bool trailingSpace() const = 0;
    virtual bool restoreClipboard() const = 0;
    virtual bool sounds() const = 0;
    virtual bool showOverlay() const = 0;
    virtual bool hideDockIcon() const = 0;
    virtual HistoryRetention retention() const = 0;
};

// The parts of the library the controller uses.
class LibraryPort {
public:
    virtual ~LibraryPort() = default;
    virtual Mode mode(const QString& id) const = 0;  // unknown ids give the "clean" mode
    virtual std::optional<QString> modeID(const std::optional<QString>& bundleID) const = 0;
    virtual bool autoSubmit(const std::optional<QString>& bundleID) const = 0;
    virtual QList<DictionaryTerm> dictionary() const = 0;
    virtual QList<Snippet> snippets() const = 0;
    virtual void add(const TranscriptEntry& entry, HistoryRetention retention) = 0;
};

class RecorderPort {
public:
    virtual ~RecorderPort() = default;
    // Starts the microphone; the description of the failure, or nothing.
    virtual std::optional<QString> start() = 0;
    // Ends the recording; empty when none was running.
    virtual Samples stop() = 0;
    virtual bool isRecording() const = 0;
    // One input level (0...1) per audio buffer, on the GUI thread.
    virtual void setLevelHandler(std::function<void(float)> handler) = 0;
};

// One piece of a file's audio: files are decoded and recognised a piece at a
// time, so their length never decides how much memory a transcription takes.
struct FilePiece {
    Samples samples;
    bool last = false;      // no piece follows
    double progress = 0.0;  // how much of the file has been read with this piece, 0...1
};

// One file being read, piece after piece.
class FileReading {
public:
    virtual ~FileReading() = default;
    // Decodes the next piece off the GUI thread (the first call opens the
    // file). Call again only after `done` has run; not after the last piece.
    virtual void next(std::function<void(Result<FilePiece>)> done) = 0;
};

// Reads audio and movie files.
class FileDecoderPort {
public:
    virtual ~FileDecoderPort() = default;
    virtual std::shared_ptr<FileReading> open(const QString& path) = 0;
};

class SpeechPort {
public:
    virtual ~SpeechPort() = default;
    virtual bool isInstalled(const QString& modelID) const = 0;
    // Starts loading the model in the background; a failure shows only in the
    // engine's own load state.
    virtual void load(const SpeechModel& model) = 0;
    virtual void transcribe(Samples samples, const SpeechModel& model, const std::optional<QString>& language,
                            const QStringList& vocabulary, TextCallback done) = 0;
    // Downloads the model; a failure is left in lastError().
    virtual void download(const SpeechModel& model, std::function<void()> done) = 0;
    virtual QString lastError() const = 0;
    virtual void setLastError(const QString& description) = 0;
};

// The AI rewrite, built from the current settings on each call.
class AIPort {
public:
    virtual ~AIPort() = default;
    virtual bool isConfigured() const = 0;
    virtual void polish(const QString& text, const Mode& mode, const QStringList& vocabulary, TextCallback done) = 0;
    virtual void transform(const QString& selection, const QString& instruction, TextCallback done) = 0;
};

// Cleans a recogniser's text (TextProcessor::process) off the GUI thread.
// Cleanings finish in the order they were asked for.
class CleanerPort {
public:
    virtual ~CleanerPort() = default;
    virtual void clean(const QString& raw, const TextProcessor::Options& options,
                       std::function<void(QString)> done) = 0;
};

// How an insertion ended: pasted, or only copied, and why.
enum class PasteOutcome {
    pasted,
    noKeyboardAccess,  // Tovrin may not post keys here: the text is on the clipboard
    keysHeld,          // the user still held a key (Ctrl, Alt, ...), so no paste was posted
    notTaken,          // the paste keys went out, but the window never asked for the text
};

class InserterPort {
public:
    virtual ~InserterPort() = default;
    // Puts the text on the clipboard and pastes it when it can.
    virtual void insert(const QString& text, bool restoreClipboard, bool submit,
                        std::function<void(PasteOutcome)> done) = 0;
    // The selected text of the application in front, or nothing.
    virtual void copySelection(std::function<void(std::optional<QString>)> done) = 0;
};

struct HotkeyEvent {
    enum class Kind { start, stop, cancel };
    Kind kind = Kind::start;
    bool command = false;  // for start: Shift was held
};

class HotkeyPort {
public:
    virtual ~HotkeyPort() = default;
    virtual void setKey(HotkeyChoice key) = 0;
    virtual void start() = 0;  // (re)installs the key watching
    virtual void setEventHandler(std::function<void(HotkeyEvent)> handler) = 0;
    virtual void setIsRecording(std::function<bool()> query) = 0;
};

// An application of the desktop, identified by its desktop-file ID.
struct FrontApp {
    QString name;
    QString bundleID;
    qint64 pid = 0;

    bool operator==(const FrontApp&) const = default;
};

// The application's ID for the library's app rules and the history; nothing
// when there is no application or it has no ID.
inline std::optional<QString> bundleOf(const std::optional<FrontApp>& app)
{
    if (!app || app->bundleID.isEmpty()) return std::nullopt;
    return app->bundleID;
}

class FrontmostPort {
public:
    virtual ~FrontmostPort() = default;
    virtual std::optional<FrontApp> frontmost() const = 0;
};

class PermissionsPort {
public:
    virtual ~PermissionsPort() = default;
    virtual bool microphoneGranted() const = 0;
    virtual bool keyboardAccess() const = 0;  // may read keys and post key events
    // A Wayland session: keyboard access cannot be had there at all.
    virtual bool waylandSession() const { return false; }
    // Asks for microphone access, or opens the desktop's sound settings.
    virtual void requestMicrophone(std::function<void()> done) = 0;
};

enum class Sound { tink, pop };

class SoundPort {
public:
    virtual ~SoundPort() = default;
    virtual void play(Sound sound) = 0;
};

class OverlayPort {
public:
    virtual ~OverlayPort() = default;
    virtual void show() = 0;
    virtual void hide() = 0;
};

// A scheduled call; destroying the handle cancels it.
class TimerHandle {
public:
    virtual ~TimerHandle() = default;
};

class ClockPort {
public:
    virtual ~ClockPort() = default;
    virtual QDateTime now() const = 0;        // wall clock, for entry dates
    virtual double monotonic() const = 0;     // seconds, for durations
    virtual std::unique_ptr<TimerHandle> after(int milliseconds, std::function<void()> fire) = 0;
    virtual std::unique_ptr<TimerHandle> every(int milliseconds, std::function<void()> fire) = 0;
};

// The one set of services handed to AppState. AppState does not own them.
struct Services {
    SettingsPort* settings = nullptr;
    LibraryPort* library = nullptr;
    RecorderPort* recorder = nullptr;
    FileDecoderPort* decoder = nullptr;
    SpeechPort* speech = nullptr;
    AIPort* ai = nullptr;
    InserterPort* inserter = nullptr;
    HotkeyPort* hotkey = nullptr;
    FrontmostPort* frontmost = nullptr;
    PermissionsPort* permissions = nullptr;
    SoundPort* sounds = nullptr;
    OverlayPort* overlay = nullptr;
    ClockPort* clock = nullptr;
    CleanerPort* cleaner = nullptr;
};
