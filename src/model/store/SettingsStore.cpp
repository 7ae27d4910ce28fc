/*
 * Keeps one shared store per absolute path in a process-wide table of weak pointers, so a store
 * lives while any holder keeps it, and its destructor drops its slot. Reads answer from m_pending
 * first, then from m_file, and writes only touch m_pending. save() takes the file's lock, rereads
 * the file when its identity changed, lays the pending changes over it and replaces it atomically,
 * clearing m_pending only on success. A store without a path merges in memory.
 */
#include "model/store/SettingsStore.h"

#include "model/store/AtomicSave.h"
#include "model/store/IniText.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// How long a save waits for another program's save of the same file.
constexpr int lockWaitMs = 5000;

std::mutex storesMutex;
QHash<QString, std::weak_ptr<SettingsStore>>& stores()
{
    static QHash<QString, std::weak_ptr<SettingsStore>> all;
    return all;
}

}  // namespace

std::shared_ptr<SettingsStore> SettingsStore::forFile(const QString& path)
{
    // Keyed by the absolute path, so a relative and a full spelling of the same file share one
    // store.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const std::lock_guard lock(storesMutex);
    std::weak_ptr<SettingsStore>& slot = stores()[absolute];
    if (std::shared_ptr<SettingsStore> store = slot.lock()) return store;
    // The constructor is private, so std::make_shared cannot reach it.
    std::shared_ptr<SettingsStore> store(new SettingsStore(absolute));
    slot = store;
    return store;
}

std::shared_ptr<SettingsStore> SettingsStore::runOnly()
{
    return std::shared_ptr<SettingsStore>(new SettingsStore(QString()));
}

SettingsStore::SettingsStore(const QString& path) : m_path(path)
{
    if (m_path.isEmpty()) return;
    QString error;
    if (!rereadLocked(error))
        qWarning().noquote() << u"Tovrin: couldn't read the settings in %1 (%2)"_s.arg(m_path, error);
}

SettingsStore::~SettingsStore()
{
    // Pending changes are written before the slot goes; a failed save only logs.
    save();
    if (m_path.isEmpty()) return;
    const std::lock_guard lock(storesMutex);
    const auto it = stores().constFind(m_path);
    // Only an expired slot is erased: between the last holder letting go and this lock, forFile
    // may already have put a new store there for the same path.
    if (it != stores().cend() && it->expired()) stores().erase(it);
}

QVariant SettingsStore::value(const QString& key, const QVariant& fallback) const
{
    const QMutexLocker locker(&m_mutex);
    // A pending removal is an empty optional, so value_or gives the fallback: the key counts as
    // gone even though m_file still has it.
    if (const auto pending = m_pending.constFind(key); pending != m_pending.cend())
        return pending->value_or(fallback);
    return m_file.value(key, fallback);
}

bool SettingsStore::contains(const QString& key) const
{
    const QMutexLocker locker(&m_mutex);
    if (const auto pending = m_pending.constFind(key); pending != m_pending.cend()) return pending->has_value();
    return m_file.contains(key);
}

QStringList SettingsStore::allKeys() const
{
    const QMutexLocker locker(&m_mutex);
    return currentLocked().keys();
}

void SettingsStore::setValue(const QString& key, const QVariant& value)
{
    const QMutexLocker locker(&m_mutex);
    m_pending.insert(key, value);
}

void SettingsStore::remove(const QString& key)
{
    const QMutexLocker locker(&m_mutex);
    m_pending.insert(key, std::nullopt);
}

SettingsStore::Map SettingsStore::currentLocked() const
{
    Map map = m_file;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        if (it->has_value()) map.insert(it.key(), **it);
        else map.remove(it.key());
    }
    return map;
}

bool SettingsStore::save()
{
    const QMutexLocker locker(&m_mutex);
    if (m_pending.isEmpty()) return true;
    if (m_path.isEmpty()) {
        m_file = currentLocked();
        m_pending.clear();
        return true;
    }
    QString error;
    if (saveLocked(error)) return true;
    qWarning().noquote() << u"Tovrin: couldn't save the settings to %1 (%2)"_s.arg(m_path, error);
    return false;
}

// Reads the file again when it is not the one last read or written.
bool SettingsStore::rereadLocked(QString& error)
{
    const FileContents::Identity now = FileContents::identityOf(m_path);
    // The identity is unchanged since the last read or write, so m_file is current and nothing is
    // read.
    if (now.size >= 0 && now == m_read) return true;
    if (now.size < 0) {  // none (a link to nothing counts as none: a save creates its target)
        m_file.clear();
        m_read = now;
        return true;
    }
    const FileContents::Result file = FileContents::read(m_path);
    // Sets error and returns false, leaving m_file and m_read as they were.
    if (file.status == FileContents::Result::Status::failed) return error = file.error, false;
    const std::optional<Map> map = IniText::decode(file.bytes, QFileInfo(m_path).absolutePath());
    if (!map) return error = u"no copy of the text could be made to read it"_s, false;
    m_file = *map;
    m_read = file.identity;
    return true;
}

bool SettingsStore::saveLocked(QString& error)
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // Shared with every other saver of the file: nobody's keys are lost
    // between this read and this write.
    QLockFile lock(m_path + u".lock"_s);
    // Waits at most lockWaitMs, 5000 ms, for another saver to finish.
    if (!lock.tryLock(lockWaitMs)) {
        error = lock.error() == QLockFile::LockFailedError ? u"another program holds its lock"_s
                                                           : u"its lock file could not be made"_s;
        return false;
    }
    // A file this run cannot read is never written over.
    if (!rereadLocked(error)) return false;
    const Map merged = currentLocked();
    // For example, a key set and then removed before the first save, with no file on disk, leaves
    // merged empty, and no file is created.
    if (merged.isEmpty() && m_read.size < 0) {  // nothing to keep, and no file to empty
        m_pending.clear();
        return true;
    }
    if (!AtomicSave::replace(m_path, IniText::encode(merged), &error)) return false;
    m_file = merged;
    m_pending.clear();
    // The identity is taken after the write, so the next save finds m_read current unless another
    // program has replaced the file since.
    m_read = FileContents::identityOf(m_path);
    return true;
}
