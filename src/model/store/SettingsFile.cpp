#include "model/store/SettingsFile.h"

#include "model/store/FileContents.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <mutex>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace SettingsFile {

namespace {
// Set when this run keeps its settings in memory; the store itself, shared
// while anything holds it.
std::mutex runOnlyMutex;
bool runOnly = false;
std::weak_ptr<SettingsStore> runOnlyStore;

void keepForThisRunOnly()
{
    const std::lock_guard lock(runOnlyMutex);
    runOnly = true;
}
}  // namespace

QString path()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/Tovrin/Tovrin.conf"_s;
}

void setAsideIfNotRegular(bool guest)
{
    const QString file = path();
    const QByteArray name = QFile::encodeName(file);
    struct stat link {};
    if (::lstat(name.constData(), &link) != 0) return;  // none yet
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) return;  // a dangling link: a save creates its target
    if (S_ISREG(info.st_mode)) return;

    if (!guest) {
        const QString kept = u"unreadable-%1-Tovrin.conf"_s.arg(QDateTime::currentSecsSinceEpoch());
        const QString keptPath = QFileInfo(file).dir().filePath(kept);
        // The link or the odd file itself is moved; what a link points to is never touched.
        if (FileContents::moveWithoutReplacing(file, keptPath)) {
            qWarning().noquote() << u"Tovrin: couldn't read Tovrin.conf (not a regular file); kept it as %1"_s.arg(kept);
            return;
        }
    }
    keepForThisRunOnly();
    qWarning().noquote() << u"Tovrin: %1 is not a regular file%2; settings are kept for this run only"_s.arg(
        file, guest ? u""_s : u" and cannot be moved aside"_s);
}

std::shared_ptr<SettingsStore> open()
{
    {
        const std::lock_guard lock(runOnlyMutex);
        if (runOnly) {
            std::shared_ptr<SettingsStore> store = runOnlyStore.lock();
            if (!store) runOnlyStore = store = SettingsStore::runOnly();
            return store;
        }
    }
    return SettingsStore::forFile(path());
}

int removeLeftovers()
{
    // A save holds this lock while it runs: taken, no save runs (a lock left
    // by a program that is gone counts as free).
    const QString lockPath = path() + u".lock"_s;
    if (!QFileInfo::exists(lockPath)) return 0;
    QLockFile lock(lockPath);
    return lock.tryLock(0) ? 1 : 0;  // the lock file goes with the lock
}

}  // namespace SettingsFile
