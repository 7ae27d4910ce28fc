#pragma once

// The store: the user's lists kept as JSON files in the data folder, their
// record coding, retention and usage statistics. Uses Qt Core, the plain value
// types beside it and the JSON reader and writer.

#include "model/AppRule.h"
#include "model/DictionaryTerm.h"
#include "model/store/SaveQueue.h"
#include "model/HistoryRetention.h"
#include "model/Mode.h"
#include "model/Snippet.h"
#include "model/TranscriptEntry.h"
#include "model/store/UsageStatistics.h"

#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class SettingsStore;

// The one store of the user's data: the history (newest first), dictionary,
// snippets, own modes and per-application rules. Each list is mirrored in a
// JSON file of its own in the data folder and every assignment rewrites that
// file at once, atomically. In memory ("-demo") no file and no setting is
// ever read or written.
//
// Main thread only. Each setter assigns, drops the statistics cache (history
// only; add() counts its entry into it instead), hands the new list to the
// writer thread, and then emits, so a slot sees the new statistics. The
// writer encodes and replaces the files in the order the changes were made
// (through AtomicSave); a save that fails leaves the old file whole and is
// reported through saveFailed(). At start-up a file that already holds what a
// save would write is left alone.
//
// The history may be read in the background (Setup::loadHistoryInBackground):
// the library then starts with an empty history, entries added meanwhile are
// kept in front of the loaded ones, a prune asked for meanwhile is applied to
// the whole list, and historyLoaded() says when it is complete.
class Library : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<TranscriptEntry> history READ history WRITE setHistory NOTIFY historyChanged)
    Q_PROPERTY(QList<DictionaryTerm> dictionary READ dictionary WRITE setDictionary NOTIFY dictionaryChanged)
    Q_PROPERTY(QList<Snippet> snippets READ snippets WRITE setSnippets NOTIFY snippetsChanged)
    Q_PROPERTY(QList<Mode> customModes READ customModes WRITE setCustomModes NOTIFY customModesChanged)
    Q_PROPERTY(QList<AppRule> appRules READ appRules WRITE setAppRules NOTIFY appRulesChanged)

public:
    using Stats = UsageStats;
    using Clock = std::function<QDateTime()>;

    // Where the library keeps its data; tests replace the parts.
    struct Setup {
        bool inMemory = false;
        QString folder;                 // empty: the data folder ($XDG_DATA_HOME/Tovrin)
        SettingsStore* settings = nullptr;  // nullptr: the program's settings (SettingsFile::open())
        Clock clock;                    // empty: the current time
        // Beside a running instance (the headless run): nothing is written at
        // start-up, a file that cannot be read is left where it is, the Claude
        // rule is not seeded, and a list is saved only when it is changed and
        // its file is still the one that was read.
        bool guest = false;
        // The history is read on the writer thread; the constructor returns at once.
        bool loadHistoryInBackground = false;
        // With loadHistoryInBackground: the reading starts once the event loop runs, so that
        // it does not compete with building the window (waitForSaves() starts it at once).
        bool loadHistoryOnceRunning = false;
        // A guest that reads only what a file transcription uses (the
        // headless run): the dictionary and the modes. The other lists stay
        // empty and their files are never read or written.
        bool transcriptionOnly = false;
    };

    static constexpr const char* historyFile = "history.json";
    static constexpr const char* dictionaryFile = "dictionary.json";
    static constexpr const char* snippetsFile = "snippets.json";
    static constexpr const char* modesFile = "modes.json";
    static constexpr const char* appRulesFile = "app-rules.json";
    static constexpr const char* seededClaudeRuleKey = "seededClaudeRule";

    // Loads the files (creating any that are missing), or starts empty in memory.
    explicit Library(bool inMemory, QObject* parent = nullptr);
    explicit Library(Setup setup, QObject* parent = nullptr);
    ~Library() override;

    bool inMemory() const { return m_inMemory; }
    bool isHistoryLoaded() const { return m_historyLoaded; }
    // With Setup::loadHistoryOnceRunning: the reading waits for startHistoryLoad() (the
    // window's first paint) instead of the event loop's first round.
    void holdHistoryLoad() { m_historyLoadHeld = true; }
    // Starts reading the history if it is still waiting.
    void startHistoryLoad();
    QString folder() const { return m_folder; }  // empty in memory

    const QList<TranscriptEntry>& history() const { return m_history; }
    const QList<DictionaryTerm>& dictionary() const { return m_dictionary; }
    const QList<Snippet>& snippets() const { return m_snippets; }
    const QList<Mode>& customModes() const { return m_customModes; }
    const QList<AppRule>& appRules() const { return m_appRules; }

    void setHistory(const QList<TranscriptEntry>& history);
    void setDictionary(const QList<DictionaryTerm>& dictionary);
    void setSnippets(const QList<Snippet>& snippets);
    void setCustomModes(const QList<Mode>& modes);
    void setAppRules(const QList<AppRule>& rules);

    // Stores `entry` first in the history and drops what `retention` no
    // longer keeps; with `never` nothing is stored. A duration that is not a
    // finite number is stored as 0.
    void add(TranscriptEntry entry, HistoryRetention retention);
    // Drops the entries `retention` no longer keeps; writes only when some go.
    void prune(HistoryRetention retention);

    // The mode with this id: built-in modes first, then the user's; the
    // "clean" mode when none has it.
    Mode mode(const QString& id) const;
    // The first rule for this application decides; nothing / false without one.
    std::optional<QString> modeID(const std::optional<QString>& bundleID) const;
    bool autoSubmit(const std::optional<QString>& bundleID) const;

    // Today's figures (cached until the history changes or the day ends).
    Stats stats();
    // Words per calendar day of the last `days` days, oldest first, today last.
    QList<DayWords> dailyWords(int days);

    QDateTime now() const;

    // Blocks until the history is loaded and every change so far is on disk
    // (or has failed). For the end of a run and for tests.
    void waitForSaves();

signals:
    void historyChanged();
    void dictionaryChanged();
    void snippetsChanged();
    void customModesChanged();
    void appRulesChanged();
    // A new local calendar day began: "today" figures and the streak change.
    void dayChanged();
    // The history read in the background is in place (also emitted after a
    // load on the spot, from the constructor).
    void historyLoaded();
    // A list could not be saved; its file keeps the previous contents.
    // `message` is meant for the user.
    void saveFailed(const QString& message);

private:
    void start();
    template <typename Record>
    void save(const QList<Record>& records, const char* fileName);
    void saveHistory();
    void post(const char* fileName, std::function<bool(QIODevice&)> write);
    void reportFailure(const QString& fileName, const QString& error);
    template <typename Record>
    struct Loaded;
    template <typename Record>
    Loaded<Record> load(const char* fileName);
    template <typename Record>
    void startList(const char* fileName, QList<Record>& list, QList<Record> fallback);
    void loadHistory();
    void finishHistoryLoad();
    QString pathOf(const QString& fileName) const { return m_folder + u'/' + fileName; }
    void seedClaudeRule();
    UsageSummary& summary();
    void scheduleDayCheck();
    void checkDay();

    struct Shared;  // what the writer thread and the GUI thread both reach

    bool m_inMemory = false;
    bool m_guest = false;
    bool m_transcriptionOnly = false;
    bool m_historyLoaded = true;
    bool m_historyChangedBeforeLoad = false;
    bool m_historyLoadWaiting = false;  // the reading is yet to start (Setup::loadHistoryOnceRunning)
    bool m_historyLoadHeld = false;
    std::optional<HistoryRetention> m_pendingPrune;
    QString m_folder;
    SettingsStore* m_settings = nullptr;
    std::shared_ptr<SettingsStore> m_ownSettings;
    Clock m_clock;

    QList<TranscriptEntry> m_history;
    QList<DictionaryTerm> m_dictionary;
    QList<Snippet> m_snippets;
    QList<Mode> m_customModes;
    QList<AppRule> m_appRules;
    std::optional<UsageSummary> m_summary;

    QDate m_today;
    QTimer m_dayTimer;

    std::unique_ptr<Shared> m_shared;
    std::unique_ptr<SaveQueue> m_saves;  // the writer thread; stopped first on destruction
};
