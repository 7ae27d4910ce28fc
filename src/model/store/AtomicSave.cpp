#include "model/store/AtomicSave.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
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

// Where the new contents go; refuses anything but a regular file or nothing.
bool resolve(const QString& path, Target& target, QString* error)
{
    QString real = path;
    struct stat link {};
    if (::lstat(QFile::encodeName(path).constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
        real = QFileInfo(path).symLinkTarget();  // absolute, the link's own folder resolved
        if (real.isEmpty()) return *error = QStringLiteral("cannot follow the link"), false;
    }
    target.path = QFile::encodeName(real);
    struct stat info {};
    if (::stat(target.path.constData(), &info) != 0) {
        if (errno == ENOENT) return true;  // a new file
        return *error = systemError("stat", errno), false;
    }
    if (!S_ISREG(info.st_mode)) return *error = QStringLiteral("not a regular file; left as it is"), false;
    target.mode = info.st_mode & 07777;
    target.keepMode = true;
    return true;
}

QByteArray folderOf(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : target.left(slash == 0 ? 1 : slash);
}

// The new file beside the target, so that the rename stays on one filesystem.
int createBeside(const QByteArray& target, QByteArray& temporary)
{
    const QByteArray name = target.mid(target.lastIndexOf('/') + 1);
    temporary = folderOf(target) + "/." + name + ".saving-XXXXXX";
    return ::mkostemp(temporary.data(), O_CLOEXEC);
}

void syncFolderOf(const QByteArray& target)
{
    const int fd = ::open(folderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // the rename itself; a failure here leaves either file whole
    ::close(fd);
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

    QByteArray temporary;
    const int fd = createBeside(target.path, temporary);
    if (fd < 0) return *error = systemError("create", errno), false;

    auto fail = [&](const QString& why) {
        ::unlink(temporary.constData());
        *error = why;
        return false;
    };

    ::fchmod(fd, target.keepMode ? target.mode : 0666 & ~currentUmask());

    {
        DescriptorDevice device(fd);
        const bool written = write(device);
        if (device.failure() || !written) {
            ::close(fd);
            return fail(device.failure() ? device.errorString() : QStringLiteral("the contents could not be written"));
        }
    }
    if (::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        return fail(systemError("sync", code));
    }
    if (::close(fd) != 0) return fail(systemError("close", errno));
    if (::rename(temporary.constData(), target.path.constData()) != 0) return fail(systemError("rename", errno));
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
