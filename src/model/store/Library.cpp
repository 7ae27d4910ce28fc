#include "model/store/Library.h"

#include "model/store/AtomicSave.h"
#include "model/store/DataFolder.h"
#include "model/store/FileContents.h"
#include "model/store/HistoryPruning.h"
#include "model/store/RecordCoding.h"
#include "model/store/SettingsFile.h"
#include "model/SettingValue.h"

#include <QDebug>
#include <QFile>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {
constexpr auto claudeBundleID = "com.anthropic.claudefordesktop"_L1;

// Takes what an encoder writes and only checks it against the bytes a file
// holds: whether a save would write exactly that file, without a second copy.
class SameBytes : public QIODevice {
public:
    explicit SameBytes(const QByteArray& expected) : m_expected(expected) { open(QIODevice::WriteOnly); }
    bool matched() const { return m_same && m_offset == m_expected.size(); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        m_same = m_same && m_offset + length <= m_expected.size()
                 && std::memcmp(m_expected.constData() + m_offset, data, size_t(length)) == 0;
        m_offset += length;
        return length;
    }

private:
    const QByteArray& m_expected;
    qint64 m_offset = 0;
    bool m_same = true;
};

// What the user is told a failed save was about.
QString listName(const QString& fileName)
{
    if (fileName == QLatin1StringView(Library::historyFile)) return u"the history"_s;
    if (fileName == QLatin1StringView(Library::dictionaryFile)) return u"the dictionary"_s;
    if (fileName == QLatin1StringView(Library::snippetsFile)) return u"the snippets"_s;
    if (fileName == QLatin1StringView(Library::modesFile)) return u"your modes"_s;
    if (fileName == QLatin1StringView(Library::appRulesFile)) return u"the per-app rules"_s;
    return fileName;
}
}  // namespace

// Reached from both threads, always under the lock.
struct Library::Shared {
    std::mutex mutex;
    QHash<QString, FileContents::Identity> readVersions;  // guest: the file each list was read from
    std::optional<QList<TranscriptEntry>> loadedHistory;  // handed from the writer to the GUI thread
    bool historyWritable = true;
    bool historyDelivered = false;
};

template <typename Record>
struct Library::Loaded {
    std::optional<QList<Record>> records;  // nothing: no usable file
    bool writable = true;                  // false: an unloadable file is still in place
    bool canonical = false;                // the file holds exactly what a save would write
};

Library::Library(bool inMemory, QObject* parent) : Library(Setup{inMemory, {}, nullptr, {}}, parent) {}

Library::Library(Setup setup, QObject* parent)
    : QObject(parent),
      m_inMemory(setup.inMemory),
      m_guest(setup.guest || setup.transcriptionOnly),
      m_transcriptionOnly(setup.transcriptionOnly),
      m_historyLoadWaiting(!setup.inMemory && setup.loadHistoryInBackground && setup.loadHistoryOnceRunning),
      m_settings(setup.settings),
      m_clock(std::move(setup.clock)),
      m_shared(std::make_unique<Shared>())
{
    if (!m_inMemory) {
        m_folder = setup.folder.isEmpty() ? DataFolder::path() : setup.folder;  // path() creates its folder
        if (!setup.folder.isEmpty()) DataFolder::createPrivate(m_folder);
        m_saves = std::make_unique<SaveQueue>();
    }
    m_dayTimer.setSingleShot(true);
    m_dayTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_dayTimer, &QTimer::timeout, this, &Library::checkDay);
    m_today = now().toLocalTime().date();
    scheduleDayCheck();
    start();
    if (!m_inMemory && !setup.loadHistoryInBackground) waitForSaves();
}

Library::~Library()
{
    // Entries added before the file was read go in front of its entries, never over them.
    if (m_historyLoadWaiting && m_historyChangedBeforeLoad) waitForSaves();
    m_saves.reset();  // every change reaches the disk before the lists go
}

QDateTime Library::now() const { return m_clock ? m_clock() : QDateTime::currentDateTimeUtc(); }

void Library::waitForSaves()
{
    if (!m_saves) return;
    startHistoryLoad();
    m_saves->waitUntilIdle();
    finishHistoryLoad();
    m_saves->waitUntilIdle();  // the merged history's save, if any
}

// ---- Start-up -------------------------------------------------------------

void Library::start()
{
    if (m_inMemory) return;

    // The long history is read on the writer thread; the other lists are
    // short and read here. Each is written back only when its file does not
    // already hold what a save would write, and never over a file that could
    // not be loaded and could not be moved aside either.
    if (m_transcriptionOnly) {
        // What a file transcription uses; the other lists stay empty and unread.
        startList(dictionaryFile, m_dictionary, {});
        emit dictionaryChanged();
        startList(modesFile, m_customModes, {});
        emit customModesChanged();
        return;
    }
    if (m_historyLoadWaiting) {
        m_historyLoaded = false;
        QTimer::singleShot(0, this, [this] {
            if (!m_historyLoadHeld) startHistoryLoad();
        });
    } else {
        loadHistory();
    }
    startList(dictionaryFile, m_dictionary, {});
    emit dictionaryChanged();
    startList(snippetsFile, m_snippets, {});
    emit snippetsChanged();
    startList(modesFile, m_customModes, {});
    emit customModesChanged();
    startList(appRulesFile, m_appRules, AppRule::defaults());
    emit appRulesChanged();

    if (!m_guest) seedClaudeRule();
}

template <typename Record>
void Library::startList(const char* fileName, QList<Record>& list, QList<Record> fallback)
{
    Loaded<Record> loaded = load<Record>(fileName);
    const bool canonical = loaded.canonical;
    list = loaded.records ? std::move(*loaded.records) : std::move(fallback);
    if (loaded.writable && !canonical && !m_guest) save(list, fileName);
}

// The Claude rule is added once: a user who deletes it later keeps it deleted.
void Library::seedClaudeRule()
{
    if (!m_settings) {
        m_ownSettings = SettingsFile::open();
        m_settings = m_ownSettings.get();
    }
    if (SettingValue::boolean(m_settings->value(QLatin1StringView(seededClaudeRuleKey))).value_or(false)) return;
    m_settings->setValue(QLatin1StringView(seededClaudeRuleKey), true);
    m_settings->save();
    for (const AppRule& rule : std::as_const(m_appRules)) {
        if (rule.bundleID == claudeBundleID) return;
    }
    QList<AppRule> rules = m_appRules;
    rules.prepend(AppRule::claude());
    setAppRules(rules);
}

// Runs on either thread: it touches only the folder, the clock and the shared part.
template <typename Record>
Library::Loaded<Record> Library::load(const char* fileName)
{
    const QString name = QString::fromLatin1(fileName);
    const QString path = pathOf(name);
    FileContents::Result file = FileContents::read(path);
    if (file.status == FileContents::Result::Status::missing) return {};

    QString error = file.error;
    if (file.status == FileContents::Result::Status::read) {
        if (auto records = RecordCoding::decode<Record>(file.bytes, error)) {
            {
                std::lock_guard lock(m_shared->mutex);
                m_shared->readVersions.insert(name, file.identity);
            }
            // A file in the layout a save writes needs no rewrite.
            SameBytes again(file.bytes);
            const bool canonical = RecordCoding::encodeTo(again, *records) && again.matched();
            return {std::move(records), true, canonical};
        }
    }

    // A guest leaves the folder as it found it.
    if (m_guest) {
        qWarning().noquote() << u"Tovrin: couldn't read %1 (%2); left it as it is"_s.arg(name, error);
        return {std::nullopt, false, false};
    }
    // Keep what could not be read under a new name, never overwriting
    // anything. A link is moved, never what it points to.
    const QString keptName = u"unreadable-%1-%2"_s.arg(now().toSecsSinceEpoch()).arg(name);
    QString moveError;
    const bool moved = FileContents::moveWithoutReplacing(path, pathOf(keptName), &moveError);
    if (moved)
        qWarning().noquote() << u"Tovrin: couldn't read %1 (%2); kept it as %3"_s.arg(name, error, keptName);
    else
        qWarning().noquote() << u"Tovrin: couldn't read %1 (%2) nor move it aside (%3); left it as it is"_s.arg(
            name, error, moveError);
    return {std::nullopt, moved, false};
}

void Library::loadHistory()
{
    m_historyLoaded = false;
    m_saves->post(QString(), [this] {
        Loaded<TranscriptEntry> loaded = load<TranscriptEntry>(historyFile);
        QList<TranscriptEntry> history = loaded.records.value_or(QList<TranscriptEntry>());
        // Room in front for the entries to come, made here: the first
        // dictation after start-up then moves nothing on the GUI thread.
        if (!history.isEmpty()) {
            history.prepend(history.first());
            history.removeFirst();
        }
        if (loaded.writable && !loaded.canonical && !m_guest) {
            QString error;
            if (!AtomicSave::replace(pathOf(QString::fromLatin1(historyFile)),
                                     [&history](QIODevice& device) { return RecordCoding::encodeTo(device, history); },
                                     &error))
                reportFailure(QString::fromLatin1(historyFile), error);
        }
        {
            std::lock_guard lock(m_shared->mutex);
            m_shared->loadedHistory = std::move(history);
            m_shared->historyWritable = loaded.writable;
        }
        QMetaObject::invokeMethod(this, &Library::finishHistoryLoad, Qt::QueuedConnection);
    });
}

void Library::startHistoryLoad()
{
    if (!std::exchange(m_historyLoadWaiting, false)) return;
    loadHistory();
}

// Puts the loaded history in place, behind what was added while it was read.
void Library::finishHistoryLoad()
{
    std::optional<QList<TranscriptEntry>> loaded;
    {
        std::lock_guard lock(m_shared->mutex);
        if (!m_shared->loadedHistory) return;
        loaded.swap(m_shared->loadedHistory);
    }
    m_historyLoaded = true;
    bool changed = m_historyChangedBeforeLoad;
    if (changed) {
        QSet<QUuid> present;
        for (const TranscriptEntry& entry : std::as_const(m_history)) present.insert(entry.id);
        m_history.reserve(m_history.size() + loaded->size());
        for (TranscriptEntry& entry : *loaded) {
            if (!present.contains(entry.id)) m_history.append(std::move(entry));
        }
    } else {
        m_history = std::move(*loaded);
    }
    m_historyChangedBeforeLoad = false;
    if (m_pendingPrune) {
        QList<TranscriptEntry> kept = pruned(*m_pendingPrune, m_history, now());
        m_pendingPrune.reset();
        if (kept.size() != m_history.size()) {
            m_history = std::move(kept);
            changed = true;
        }
    }
    m_summary.reset();
    if (changed) saveHistory();
    emit historyChanged();
    emit historyLoaded();
}

// ---- Saving ---------------------------------------------------------------

void Library::post(const char* fileName, std::function<bool(QIODevice&)> write)
{
    if (m_inMemory) return;
    const QString name = QString::fromLatin1(fileName);
    m_saves->post(name, [this, name, write = std::move(write)] {
        const QString path = pathOf(name);
        QString error;
        if (m_guest) {
            // Another instance owns the files: never write over a newer version.
            std::lock_guard lock(m_shared->mutex);
            const auto read = m_shared->readVersions.constFind(name);
            const FileContents::Identity now = FileContents::identityOf(path);
            if ((read == m_shared->readVersions.cend() && now.size >= 0)
                || (read != m_shared->readVersions.cend() && *read != now))
                error = u"it was changed by another Tovrin since it was read"_s;
        }
        if (error.isEmpty() && AtomicSave::replace(path, write, &error)) {
            if (m_guest) {
                std::lock_guard lock(m_shared->mutex);
                m_shared->readVersions.insert(name, FileContents::identityOf(path));
            }
            return;
        }
        reportFailure(name, error);
    });
}

void Library::reportFailure(const QString& fileName, const QString& error)
{
    const bool kept = FileContents::identityOf(pathOf(fileName)).size >= 0;
    qWarning().noquote() << u"Tovrin: couldn't save %1 (%2); %3"_s.arg(
        fileName, error, kept ? u"the file keeps its previous contents"_s : u"there is no file of it"_s);
    const QString message = u"Couldn't save %1: %2"_s.arg(listName(fileName), error);
    QMetaObject::invokeMethod(this, [this, message] { emit saveFailed(message); }, Qt::QueuedConnection);
}

template <typename Record>
void Library::save(const QList<Record>& records, const char* fileName)
{
    post(fileName, [records](QIODevice& device) { return RecordCoding::encodeTo(device, records); });
}

void Library::saveHistory()
{
    if (m_inMemory) return;
    if (!m_historyLoaded) {
        // Written once the file's entries are merged in; never over them.
        m_historyChangedBeforeLoad = true;
        return;
    }
    save(m_history, historyFile);
}

// ---- The lists ------------------------------------------------------------

void Library::setHistory(const QList<TranscriptEntry>& history)
{
    m_history = history;
    m_summary.reset();
    saveHistory();
    emit historyChanged();
}

void Library::setDictionary(const QList<DictionaryTerm>& dictionary)
{
    m_dictionary = dictionary;
    save(m_dictionary, dictionaryFile);
    emit dictionaryChanged();
}

void Library::setSnippets(const QList<Snippet>& snippets)
{
    m_snippets = snippets;
    save(m_snippets, snippetsFile);
    emit snippetsChanged();
}

void Library::setCustomModes(const QList<Mode>& modes)
{
    m_customModes = modes;
    save(m_customModes, modesFile);
    emit customModesChanged();
}

void Library::setAppRules(const QList<AppRule>& rules)
{
    m_appRules = rules;
    save(m_appRules, appRulesFile);
    emit appRulesChanged();
}

// ---- Queries --------------------------------------------------------------

void Library::add(TranscriptEntry entry, HistoryRetention retention)
{
    if (retention == HistoryRetention::never) return;
    if (!std::isfinite(entry.duration)) entry.duration = 0;
    // In place: a long history is neither copied nor counted again for one entry.
    m_history.prepend(std::move(entry));
    if (pruneInPlace(retention, m_history, now()) > 0 || m_history.isEmpty() || !m_summary) m_summary.reset();
    else m_summary->add(m_history.first());
    saveHistory();
    emit historyChanged();
}

void Library::prune(HistoryRetention retention)
{
    if (!m_historyLoaded) {
        m_pendingPrune = retention;  // applied to the whole list once it is read
        return;
    }
    QList<TranscriptEntry> kept = pruned(retention, m_history, now());
    if (kept.size() != m_history.size()) setHistory(kept);
}
Mode Library::mode(const QString& id) const
{
    for (const Mode& mode : Mode::builtIns()) {
        if (mode.id == id) return mode;
    }
    for (const Mode& mode : m_customModes) {
        if (mode.id == id) return mode;
    }
    return Mode::fallback();
}

std::optional<QString> Library::modeID(const std::optional<QString>& bundleID) const
{
    if (!bundleID) return std::nullopt;
    for (const AppRule& rule : m_appRules) {
        if (rule.bundleID == *bundleID) return rule.modeID;
    }
    return std::nullopt;
}

bool Library::autoSubmit(const std::optional<QString>& bundleID) const
{
    if (!bundleID) return false;
    for (const AppRule& rule : m_appRules) {
        if (rule.bundleID == *bundleID) return rule.autoSubmit;
    }
    return false;
}

// ---- Statistics -----------------------------------------------------------

UsageSummary& Library::summary()
{
    const QDate today = now().toLocalTime().date();
    if (!m_summary || m_summary->day() != today) m_summary = UsageSummary::compute(m_history, today);
    return *m_summary;
}

Library::Stats Library::stats() { return summary().stats(); }

QList<DayWords> Library::dailyWords(int days) { return summary().dailyWords(days); }

// Checks at the next local midnight, and at least every ten minutes so that a
// suspended machine or a changed clock is noticed soon after.
void Library::scheduleDayCheck()
{
    const QDateTime current = now();
    const QDateTime nextMidnight = current.toLocalTime().date().addDays(1).startOfDay();
    const qint64 untilMidnight = current.msecsTo(nextMidnight) + 50;
    m_dayTimer.start(int(std::clamp<qint64>(untilMidnight, 50, 10 * 60 * 1000)));
}

void Library::checkDay()
{
    const QDate today = now().toLocalTime().date();
    if (today != m_today) {
        m_today = today;
        emit dayChanged();
    }
    scheduleDayCheck();
}

#include "moc_Library.cpp"
