#include "services/speech/PartialFile.h"

#include "model/store/Leftovers.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

QString describe(int error)
{
    switch (error) {
    case ENOSPC: return QStringLiteral("the disk is full");
    case EDQUOT: return QStringLiteral("the disk quota is used up");
    case EFBIG: return QStringLiteral("the file is larger than this system lets a program write");
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

}  // namespace

PartialFile::~PartialFile()
{
    close();
    if (!m_installed && !m_path.isEmpty()) ::unlink(QFile::encodeName(m_path).constData());
}

void PartialFile::close()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

void PartialFile::fail(int error)
{
    if (m_error.isEmpty()) m_error = describe(error);
}

bool PartialFile::create(const QString& folder, const QString& prefix)
{
    // Past a file-size limit the kernel would end the whole program with
    // SIGXFSZ; ignored, the write fails with EFBIG and is reported instead.
    static std::once_flag ignoreSizeSignal;
    std::call_once(ignoreSizeSignal, [] { std::signal(SIGXFSZ, SIG_IGN); });

    QByteArray name = QFile::encodeName(folder + QLatin1Char('/') + prefix) + "XXXXXX";
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0) {
        fail(errno);
        return false;
    }
    m_path = QFile::decodeName(name);
    // Held for as long as the file is written, so that a sweep by another
    // start of the program leaves it alone; the kernel lets go at a crash.
    Leftovers::lock(m_fd);
    return true;
}

int PartialFile::sweep(const QString& folder, const QString& prefix)
{
    return Leftovers::remove(folder, prefix + QLatin1Char('*'));
}

bool PartialFile::write(const char* data, qint64 size)
{
    if (m_fd < 0 || !m_error.isEmpty()) return false;
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(errno);
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool PartialFile::install(const QString& target)
{
    if (m_fd < 0 || !m_error.isEmpty()) return false;
    // On disk before the rename: a crash must not leave an empty model behind.
    if (::fsync(m_fd) != 0) {
        fail(errno);
        return false;
    }
    // Renamed while still open (and locked), so no sweep can take it first.
    if (std::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(target).constData()) != 0) {
        fail(errno);
        close();
        return false;
    }
    close();
    m_installed = true;
    return true;
}
