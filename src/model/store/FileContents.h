#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

// Reading one of the store's files whole, safely whatever is found under its
// name: only a regular file is read (a link is followed to one); a FIFO, a
// device, a socket or a folder is refused without blocking, a file larger
// than the limit is refused, and a file that shrinks or grows while it is read
// gives an error, never a crash or a partial text.
namespace FileContents {

// Far above any real list: 100,000 history entries take about 53 MB.
constexpr qint64 defaultLimit = qint64(1) << 30;

// What identifies one version of a file on disk.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    bool operator==(const Identity&) const = default;
};

struct Result {
    enum class Status { missing, read, failed };
    Status status = Status::missing;
    QByteArray bytes;  // the contents when read
    QString error;     // why it failed
    Identity identity;  // of the file that was read
};

Result read(const QString& path, qint64 limit = defaultLimit);

// The identity of the file now at `path` (a link followed); size -1 when none.
Identity identityOf(const QString& path);

// Renames `from` (a link itself, not what it points to) to `to` unless
// something is there already; false when nothing moved, with the reason in
// `error` when given.
bool moveWithoutReplacing(const QString& from, const QString& to, QString* error = nullptr);

}  // namespace FileContents
