#include "model/store/AtomicSave.h"

#include "model/store/Leftovers.h"

#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(const char* what, int code)
{
    return QStringLiteral("%1: %2").arg(QLatin1StringView(what), QString::fromLocal8Bit(std::strerror(code)));
}

// A write-only device on a file descriptor without a buffer of its own: each
// write reaches the system at once, so its failure is seen by the writer.
class DescriptorDevice : public QIODevice {
public:
    explicit DescriptorDevice(int fd) : m_fd(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    int failure() const { return m_errno; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        if (m_errno) return -1;
        qint64 done = 0;
        while (done < length) {
            const ssize_t n = ::write(m_fd, data + done, size_t(length - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                m_errno = n < 0 ? errno : EIO;
                setErrorString(systemError("write", m_errno));
                return -1;
            }
            done += n;
        }
        return done;
    }

private:
    int m_fd;
    int m_errno = 0;
    bool m_couldNotName = false;
};

// A write past the file-size limit must fail like a full disk, not end the program.
void ignoreFileSizeSignal()
{
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

// Read, not set and set back: umask() would change it for every thread meanwhile.
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
        }
    }
    return 022;
}

struct Target {
    QByteArray path;  // the file that is replaced (a link's target)
    mode_t mode = 0666;
    bool keepMode = false;
};

QByteArray folderOf(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : target.left(slash == 0 ? 1 : slash);
}

// As many links as the system follows when it opens a path.
constexpr int maxLinks = 40;

// Where the link at `link` points, as a path that needs no folder of the
// link's own: a relative target is taken from the link's real folder.
bool readLink(const QByteArray& link, QByteArray& next, QString* error)
{
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(link.constData(), target.data(), size_t(target.size()));
    if (length <= 0 || length >= target.size()) return *error = QStringLiteral("cannot follow the link"), false;
    target.truncate(length);
    if (target.startsWith('/')) return next = target, true;
    const std::unique_ptr<char, decltype(&std::free)> folder(::realpath(folderOf(link).constData(), nullptr), &std::free);
    if (!folder) return *error = systemError("realpath", errno), false;
    next = QByteArray(folder.get()) + '/' + target;
    return true;
}

// Where the new contents go: the file at the end of every link, or the name
// the last link gives when nothing is there yet. Refuses anything but a
// regular file or nothing, and a loop of links.
bool resolve(const QString& path, Target& target, QString* error)
{
    QByteArray current = QFile::encodeName(path);
    struct stat info {};
    for (int links = 0;; ++links) {
        if (::lstat(current.constData(), &info) != 0) {
            if (errno != ENOENT) return *error = systemError("stat", errno), false;
            target.path = current;  // a new file
            return true;
        }
        if (!S_ISLNK(info.st_mode)) break;
        if (links == maxLinks) return *error = QStringLiteral("too many links to follow (a loop?); left as it is"), false;
        if (!readLink(current, current, error)) return false;
    }
    if (!S_ISREG(info.st_mode)) return *error = QStringLiteral("not a regular file; left as it is"), false;
    target.path = current;
    target.mode = info.st_mode & 07777;
    target.keepMode = true;
    return true;
}

// The new file's name for the moment before the rename: hidden, beside the
// target (one filesystem), and unique.
QByteArray temporaryName(const QByteArray& target)
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = folderOf(target) + "/." + target.mid(target.lastIndexOf('/') + 1) + ".saving-";
    for (int i = 0; i < 6; ++i) name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return name;
}

// The file the contents go to. Unnamed where the filesystem has such files:
// it then gets a name only for the instant before the rename, and a crash
// while it is written leaves nothing. Otherwise a named hidden file. Either
// way it is locked while it has a name, so that no start of the program
// removes it as a leftover meanwhile.
class NewFile {
public:
    NewFile(const QByteArray& target, bool unnamed) : m_target(target)
    {
        if (unnamed) m_fd = ::open(folderOf(target).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (m_fd >= 0) Leftovers::lock(m_fd);  // nobody else can hold a file without a name
        else createNamed();
    }
    ~NewFile()
    {
        if (m_fd >= 0) ::close(m_fd);
        if (!m_path.isEmpty()) ::unlink(m_path.constData());
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    int fd() const { return m_fd; }
    int error() const { return m_errno; }
    // An unnamed file that could not be given a name (no /proc): the save
    // is done again with a named one.
    bool couldNotName() const { return m_couldNotName; }

    // Takes the target's place; the file is then no longer this object's.
    bool replaceTarget(QString* error)
    {
        if (m_path.isEmpty() && !giveName()) return *error = systemError("link", m_errno), false;
        if (::rename(m_path.constData(), m_target.constData()) != 0) return *error = systemError("rename", errno), false;
        m_path.clear();
        return true;
    }

private:
    void createNamed()
    {
        m_errno = EEXIST;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = temporaryName(m_target);
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0) {
                if (errno != EEXIST) return void(m_errno = errno);
                continue;
            }
            // A sweep of leftovers that found the name before the lock was
            // taken holds it, or has already removed it: another name.
            if (Leftovers::lock(fd) && stillNamed(fd, name)) {
                m_fd = fd;
                m_path = name;
                return;
            }
            ::close(fd);
        }
    }

    static bool stillNamed(int fd, const QByteArray& name)
    {
        struct stat opened {};
        struct stat named {};
        return ::fstat(fd, &opened) == 0 && ::lstat(name.constData(), &named) == 0 && opened.st_dev == named.st_dev
               && opened.st_ino == named.st_ino;
    }

    bool giveName()
    {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = temporaryName(m_target);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0
                || ::linkat(m_fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0) {
                m_path = name;
                return true;
            }
            if (errno != EEXIST) break;
        }
        m_errno = errno;
        m_couldNotName = true;
        return false;
    }

    QByteArray m_target;
    QByteArray m_path;  // empty while the file has no name
    int m_fd = -1;
    int m_errno = 0;
    bool m_couldNotName = false;
};

void syncFolderOf(const QByteArray& target)
{
    const int fd = ::open(folderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // the rename itself; a failure here leaves either file whole
    ::close(fd);
}

// Removes what saves of this same file cut short left beside it (where the
// filesystem has no unnamed files, every kill during a save leaves one) and
// no writer holds. The names are compared as bytes: any name is matched.
void removeLeftoversOf(const QByteArray& target)
{
    const QByteArray folder = folderOf(target);
    const QByteArray prefix = '.' + target.mid(target.lastIndexOf('/') + 1) + ".saving-";
    struct CloseDir {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    const std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.constData()));
    if (!dir) return;
    QList<QByteArray> leftovers;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArrayView name(entry->d_name);
        if (name.size() == prefix.size() + 6 && name.startsWith(prefix)) leftovers.append(folder + '/' + name.toByteArray());
    }
    for (const QByteArray& path : std::as_const(leftovers)) Leftovers::removeIfUnheld(path);
}

enum class Outcome { saved, failed, retryNamed };

Outcome save(const Target& target, const AtomicSave::Writer& write, bool unnamed, QString* error)
{
    NewFile file(target.path, unnamed);
    const int fd = file.fd();
    if (fd < 0) return *error = systemError("create", file.error()), Outcome::failed;

    ::fchmod(fd, target.keepMode ? target.mode : 0666 & ~currentUmask());
    {
        DescriptorDevice device(fd);
        const bool written = write(device);
        if (device.failure() || !written) {
            *error = device.failure() ? device.errorString() : QStringLiteral("the contents could not be written");
            return Outcome::failed;
        }
    }
    if (::fsync(fd) != 0) return *error = systemError("sync", errno), Outcome::failed;
    if (!file.replaceTarget(error)) return file.couldNotName() ? Outcome::retryNamed : Outcome::failed;
    return Outcome::saved;
}

}  // namespace

namespace AtomicSave {

bool replace(const QString& path, const Writer& write, QString* error)
{
    QString ignored;
    if (!error) error = &ignored;
    ignoreFileSizeSignal();

    Target target;
    if (!resolve(path, target, error)) return false;
    removeLeftoversOf(target.path);
    Outcome outcome = save(target, write, true, error);
    if (outcome == Outcome::retryNamed) outcome = save(target, write, false, error);
    if (outcome != Outcome::saved) return false;
    syncFolderOf(target.path);
    return true;
}

bool replace(const QString& path, QByteArrayView contents, QString* error)
{
    return replace(
        path, [contents](QIODevice& device) { return device.write(contents.data(), contents.size()) == contents.size(); },
        error);
}

}  // namespace AtomicSave
