/*
 * Mounts a size-limited tmpfs over the object's temporary folder, and offers helpers on that
 * folder's path: fill it with a filler file, delete the filler, and remount it read-only.
 */
#include "support/SmallTmpfs.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

SmallTmpfs::SmallTmpfs(qint64 bytes)
{
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData())
        == 0) {
        m_mounted = true;
    } else {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
}

SmallTmpfs::~SmallTmpfs()
{
    // The detached unmount runs in the destructor body, before m_dir is destroyed and removes the
    // folder.
    if (m_mounted) ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

bool SmallTmpfs::fill()
{
    const QByteArray name = QFile::encodeName(m_dir.path() + QStringLiteral("/.filler"));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const QByteArray block(4096, 'x');
    bool full = false;
    // Partial writes just loop again; on ENOSPC the piece halves, 4096, 2048 and so on down to 1
    // and then 0, so the last free bytes are taken and full becomes true.
    for (qsizetype size = block.size(); size > 0 && !full;) {
        const ssize_t n = ::write(fd, block.constData(), size_t(size));
        if (n < 0 && errno == ENOSPC) {
            size /= 2;  // the last bytes of the last page
            full = size == 0;
        } else if (n < 0) {
            // Any other write error ends the loop with full still false.
            break;
        }
    }
    ::close(fd);
    return full;
}

void SmallTmpfs::makeRoom() { ::unlink(QFile::encodeName(m_dir.path() + QStringLiteral("/.filler")).constData()); }

bool SmallTmpfs::makeReadOnly()
{
    return m_mounted
           && ::mount(nullptr, QFile::encodeName(m_dir.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr)
                  == 0;
}
