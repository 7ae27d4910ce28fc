/*
 * Removes temporary files left by interrupted saves, deleting a file only while holding its flock,
 * so a file a live writer still holds stays; removeOurs() adds up the counts from the data folder,
 * the config folder and the settings file's own leftovers.
 */
#include "model/store/Leftovers.h"

#include "model/store/AtomicSave.h"
#include "model/store/DataFolder.h"
#include "model/store/SettingsFile.h"

#include <QDebug>
#include <QFileInfo>
#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Leftovers {

bool lock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

int remove(const QString& folder, const QString& pattern)
{
    int removed = 0;
    // Hidden files are listed because leftover names such as those of saves start with a dot.
    const QStringList names = QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (removeIfUnheld(QFile::encodeName(folder + QLatin1Char('/') + name))) ++removed;
    }
    return removed;
}

bool removeIfUnheld(const QByteArray& path)
{
    // O_NOFOLLOW makes a link fail to open, and O_NONBLOCK keeps the open from blocking on a FIFO
    // before the regular-file check.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat info {};
    // Unlinked while locked: a writer that still runs holds the lock.
    const bool removed = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && lock(fd) && ::unlink(path.constData()) == 0;
    ::close(fd);
    return removed;
}

int removeOurs()
{
    const QString config = QFileInfo(SettingsFile::path()).absolutePath();
    const int removed = remove(DataFolder::path(), AtomicSave::leftoverPattern)
                        + remove(config, AtomicSave::leftoverPattern) + SettingsFile::removeLeftovers();
    if (removed > 0) qInfo("Tovrin: removed %d file(s) left behind by saves that were cut short", removed);
    return removed;
}

}  // namespace Leftovers
