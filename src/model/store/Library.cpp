#include "model/store/Library.h"

#include "model/store/DataFolder.h"
#include "model/store/FileContents.h"
#include "model/store/HistoryPruning.h"
#include "model/store/RecordCoding.h"
#include "model/SettingValue.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
constexpr auto claudeBundleID = "com.anthropic.claudefordesktop"_L1;

// Replaces the file in one step: the old contents stay until the new ones are
// complete on disk. Nothing is written when a record cannot be encoded.
template <typename Record>
void writeAtomically(const QString& path, const QList<Record>& records)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    if (!RecordCoding::encodeTo(file, records)) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

// The same for a list's file put together from its records' texts.
void writeAtomically(const QString& path, const QList<QByteArray>& elements)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    if (!RecordCoding::writeElements(file, elements)) {
        file.cancelWriting();
        return;
    }
    file.commit();
}
}  // namespace

template <typename Record>
struct Library::Loaded {
    std::optional<QList<Record>> records;  // nothing: no usable file
    bool writable = true;                  // false: an unloadable file is still in place
};

Library::Library(bool inMemory, QObject* parent) : Library(Setup{inMemory, {}, nullptr, {}}, parent) {}

Library::Library(Setup setup, QObject* parent)
    : QObject(parent), m_inMemory(setup.inMemory), m_settings(setup.settings), m_clock(std::move(setup.clock))
{
    if (!m_inMemory) {
        m_folder = setup.folder.isEmpty() ? DataFolder::path() : setup.folder;
        DataFolder::createPrivate(m_folder);
    }
    m_dayTimer.setSingleShot(true);
    m_dayTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_dayTimer, &QTimer::timeout, this, &Library::checkDay);
    m_today = now().toLocalTime().date();
    scheduleDayCheck();
    start();
}

Library::~Library() = default;

QDateTime Library::now() const { return m_clock ? m_clock() : QDateTime::currentDateTimeUtc(); }

// ---- Start-up -------------------------------------------------------------

void Library::start()
{
    if (m_inMemory) return;

    // Each list is assigned and written back, except over a file that could
    // not be loaded and could not be moved aside either.
    auto history = load<TranscriptEntry>(historyFile);
    m_history = history.records.value_or(QList<TranscriptEntry>());
    m_summary.reset();
    if (history.writable) saveHistory();
    emit historyChanged();

    auto dictionary = load<DictionaryTerm>(dictionaryFile);
    m_dictionary = dictionary.records.value_or(QList<DictionaryTerm>());
    if (dictionary.writable) save(m_dictionary, dictionaryFile);
    emit dictionaryChanged();

    auto snippets = load<Snippet>(snippetsFile);
    m_snippets = snippets.records.value_or(QList<Snippet>());
    if (snippets.writable) save(m_snippets, snippetsFile);
    emit snippetsChanged();

    auto modes = load<Mode>(modesFile);
    m_customModes = modes.records.value_or(QList<Mode>());
    if (modes.writable) save(m_customModes, modesFile);
    emit customModesChanged();

    auto rules = load<AppRule>(appRulesFile);
    m_appRules = rules.records.value_or(AppRule::defaults());
    if (rules.writable) save(m_appRules, appRulesFile);
    emit appRulesChanged();

    seedClaudeRule();
}

// The Claude rule is added once: a user who deletes it later keeps it deleted.
void Library::seedClaudeRule()
{
    if (!m_settings) {
        m_ownSettings = std::make_unique<QSettings>(u"Tovrin"_s, u"Tovrin"_s);
        m_settings = m_ownSettings.get();
    }
    if (SettingValue::boolean(m_settings->value(QLatin1StringView(seededClaudeRuleKey))).value_or(false)) return;
    m_settings->setValue(QLatin1StringView(seededClaudeRuleKey), true);
    m_settings->sync();
    for (const AppRule& rule : std::as_const(m_appRules)) {
        if (rule.bundleID == claudeBundleID) return;
    }
    QList<AppRule> rules = m_appRules;
    rules.prepend(AppRule::claude());
    setAppRules(rules);
}

template <typename Record>
Library::Loaded<Record> Library::load(const char* fileName)
{
    const QString name = QString::fromLatin1(fileName);
    const QString path = m_folder + u'/' + name;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return {};

    QString error;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
    } else {
        const QByteArray data = FileContents::read(file);
        if (file.error() != QFileDevice::NoError) {
            error = file.errorString();
        } else if (auto records = RecordCoding::decode<Record>(data, error)) {
            return {std::move(records), true};
        }
    }
    file.close();

    // Keep what could not be read under a new name, never overwriting anything.
    const QString keptName = u"unreadable-%1-%2"_s.arg(now().toSecsSinceEpoch()).arg(name);
    const bool moved = QFile::rename(path, m_folder + u'/' + keptName);
    qWarning().noquote() << u"Tovrin: couldn't read %1 (%2); kept it as %3"_s.arg(name, error, keptName);
    return {std::nullopt, moved};
}

template <typename Record>
void Library::save(const QList<Record>& records, const char* fileName)
{
    if (m_inMemory) return;
    writeAtomically(m_folder + u'/' + QString::fromLatin1(fileName), records);
}

void Library::saveHistory()
{
    if (m_inMemory || !m_historyText.update(m_history)) return;
    writeAtomically(m_folder + u'/' + QString::fromLatin1(historyFile), m_historyText.texts());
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
    QList<TranscriptEntry> entries;
    entries.reserve(m_history.size() + 1);
    entries.append(std::move(entry));
    entries.append(m_history);
    setHistory(pruned(retention, entries, now()));
}

void Library::prune(HistoryRetention retention)
{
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
