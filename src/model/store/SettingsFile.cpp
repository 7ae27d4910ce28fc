#include "model/store/SettingsFile.h"

#include "model/store/FileContents.h"
#include "model/store/IniText.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace SettingsFile {

QString path()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/Tovrin/Tovrin.conf"_s;
}

void setAsideIfNotRegular()
{
    const QString file = path();
    const QByteArray name = QFile::encodeName(file);
    struct stat link {};
    if (::lstat(name.constData(), &link) != 0) return;  // none yet
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) return;  // a dangling link: a save creates its target
    if (S_ISREG(info.st_mode)) return;

    const QString kept = u"unreadable-%1-Tovrin.conf"_s.arg(QDateTime::currentSecsSinceEpoch());
    const QString keptPath = QFileInfo(file).dir().filePath(kept);
    // The link or the odd file itself is moved; what a link points to is never touched.
    if (FileContents::moveWithoutReplacing(file, keptPath)) {
        qWarning().noquote() << u"Tovrin: couldn't read Tovrin.conf (not a regular file); kept it as %1"_s.arg(kept);
        return;
    }
    static QTemporaryDir privateFolder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, privateFolder.path());
    QSettings::setPath(format(), QSettings::UserScope, privateFolder.path());
    qWarning().noquote() << u"Tovrin: %1 is not a regular file and cannot be moved aside; settings are kept "
                            u"for this run only"_s.arg(file);
}

namespace {
// The saves in the checked format on this thread, and how the last one went.
thread_local quint64 saves = 0;
thread_local bool lastSaveFailed = false;

// A copy of the settings text for Qt's INI reader, which reads only files:
// an unnamed file in the settings' own folder (nothing is left behind
// whatever happens), or where the filesystem has none, one in memory. Each
// copy gets a modification time of its own, so that Qt never takes the text
// it cached for an earlier copy under the same path for this one.
class UnnamedCopy {
public:
    UnnamedCopy(const QString& folder, const QByteArray& bytes)
    {
        if (!folder.isEmpty()) m_fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (m_fd < 0) m_fd = ::memfd_create("tovrin-settings", MFD_CLOEXEC);
        if (m_fd < 0) return;
        static std::atomic<qint64> copies{0};
        const timespec unique{time_t(++copies), 0};
        const timespec times[2] = {unique, unique};
        if (!writeAll(bytes) || ::futimens(m_fd, times) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~UnnamedCopy()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    UnnamedCopy(const UnnamedCopy&) = delete;
    UnnamedCopy& operator=(const UnnamedCopy&) = delete;

    bool isValid() const { return m_fd >= 0; }
    QString path() const { return u"/proc/self/fd/%1"_s.arg(m_fd); }

private:
    bool writeAll(const QByteArray& bytes) const
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += n;
        }
        return true;
    }

    int m_fd = -1;
};

bool readIni(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray bytes = device.readAll();
    const auto* file = qobject_cast<QFileDevice*>(&device);
    const UnnamedCopy copy(file ? QFileInfo(file->fileName()).absolutePath() : QString(), bytes);
    if (!copy.isValid()) return false;
    const QSettings ini(copy.path(), QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) return false;
    for (const QString& key : ini.allKeys()) map.insert(key, ini.value(key));
    return true;
}

bool writeIni(QIODevice& device, const QSettings::SettingsMap& map)
{
    ++saves;
    const QByteArray text = IniText::encode(map);
    // Qt commits the new file after this returns true: the bytes must be out
    // of every buffer by then, or a full disk goes unnoticed.
    auto* file = qobject_cast<QFileDevice*>(&device);
    const bool written = device.write(text) == text.size() && (!file || file->flush());
    lastSaveFailed = !written;
    return written;
}
}  // namespace

QSettings::Format format()
{
    static const QSettings::Format checked = QSettings::registerFormat(u"conf"_s, readIni, writeIni);
    return checked;
}

std::unique_ptr<QSettings> open()
{
    return std::make_unique<QSettings>(format(), QSettings::UserScope, u"Tovrin"_s, u"Tovrin"_s);
}

SaveCheck::SaveCheck(const QSettings& settings)
    : m_settings(settings),
      m_checkedFormat(settings.format() == format()),
      m_errorBefore(settings.status() != QSettings::NoError),
      m_savesBefore(saves)
{
}

bool SaveCheck::failed() const
{
    if (!m_errorBefore && m_settings.status() != QSettings::NoError) return true;
    if (!m_checkedFormat) return false;
    if (saves == m_savesBefore) {
        // Qt creates no file for settings without keys: nothing was due.
        if (m_settings.allKeys().isEmpty() && !QFileInfo::exists(m_settings.fileName())) return false;
        return true;  // not written at all (the file could not even be created)
    }
    return lastSaveFailed;  // written short
}

int removeLeftovers()
{
    const QFileInfo file(path());
    // Qt holds this lock while it saves the settings: taken, no save runs (a
    // lock left by a program that is gone counts as free).
    const QString lockPath = file.filePath() + u".lock"_s;
    const bool lockLeft = QFileInfo::exists(lockPath);
    QLockFile lock(lockPath);
    if (!lock.tryLock(0)) return 0;
    int removed = lockLeft ? 1 : 0;  // the lock file goes with the lock
    const QDir folder = file.dir();
    for (const QString& name : folder.entryList({file.fileName() + u".??????"_s}, QDir::Files | QDir::Hidden | QDir::System)) {
        struct stat info {};
        const QByteArray leftover = QFile::encodeName(folder.filePath(name));
        if (::lstat(leftover.constData(), &info) == 0 && S_ISREG(info.st_mode) && ::unlink(leftover.constData()) == 0)
            ++removed;
    }
    return removed;
}

bool save(QSettings& settings)
{
    const SaveCheck check(settings);
    settings.sync();
    if (!check.failed()) return true;
    qWarning().noquote() << u"Tovrin: couldn't save the settings to %1"_s.arg(settings.fileName());
    return false;
}

}  // namespace SettingsFile
