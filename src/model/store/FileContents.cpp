/*
 * Reads a file whole only after checking what it is, and gives identities of files and a rename
 * that refuses to overwrite. The read first uses lstat to tell a missing file from a failure. It
 * then opens the file without blocking and checks the opened descriptor with fstat, so the checks
 * and the read concern the same file. Reading uses pread at explicit offsets up to the size seen,
 * plus one byte to catch growth. The file's identity (device, inode, size and modification time)
 * must match before and after the read.
 */
#include "model/store/FileContents.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileContents {
namespace {

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

Identity identityFrom(const struct stat& info)
{
    // The time becomes one count of nanoseconds: 2 s and 500 ns give 2000000500.
    return Identity{info.st_dev, info.st_ino, qint64(info.st_size),
                    qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

const char* kindOf(mode_t mode)
{
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// RAII for the descriptor.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

Result read(const QString& path, qint64 limit)
{
    Result result;
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    // A dangling link passes lstat; the later open then fails with ENOENT, which is reported as a
    // failure rather than as missing.
    if (::lstat(name.constData(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return result;  // no file (or not even its folder)
        result.status = Result::Status::failed;
        result.error = systemError(errno);
        return result;
    }
    // From here every early return reports a failure; only a complete, unchanged read sets the
    // status to read.
    result.status = Result::Status::failed;

    // Without blocking: opening a FIFO for reading would wait for a writer.
    const Descriptor file{::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0) {
        result.error = systemError(errno);
        return result;
    }
    if (::fstat(file.fd, &info) != 0) {
        result.error = systemError(errno);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.error = QStringLiteral("it is %1, not a file").arg(QLatin1StringView(kindOf(info.st_mode)));
        return result;
    }
    if (info.st_size > limit) {
        result.error = QStringLiteral("it is larger than %1 bytes").arg(limit);
        return result;
    }

    QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        // One byte more than expected: a file that grew is noticed.
        char extra = 0;
        // Once done reaches the expected size, reads go into a one-byte scratch, and any byte
        // landing there means the file grew.
        char* into = done < bytes.size() ? bytes.data() + done : &extra;
        const size_t wanted = done < bytes.size() ? size_t(bytes.size() - done) : 1;
        const ssize_t n = ::pread(file.fd, into, wanted, done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result.error = systemError(errno);
            return result;
        }
        // End of file. A file that shrank stops short of the expected size, and the check below
        // then reports it as changed.
        if (n == 0) break;
        if (done >= bytes.size()) {
            result.error = QStringLiteral("it changed while it was read");
            return result;
        }
        done += n;
    }
    struct stat after {};
    if (done != bytes.size() || ::fstat(file.fd, &after) != 0 || identityFrom(after) != identityFrom(info)) {
        result.error = QStringLiteral("it changed while it was read");
        return result;
    }
    result.status = Result::Status::read;
    result.bytes = std::move(bytes);
    result.identity = identityFrom(info);
    return result;
}

Identity identityOf(const QString& path)
{
    struct stat info {};
    // stat follows links; a failure gives the default Identity, whose size is -1.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return {};
    return identityFrom(info);
}

bool moveWithoutReplacing(const QString& from, const QString& to, QString* error)
{
    if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData(),
                    RENAME_NOREPLACE)
        == 0)
        return true;
    if (error) *error = systemError(errno);
    return false;
}

}  // namespace FileContents
