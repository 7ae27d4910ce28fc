/*
 * Reads the program's file name from the /proc/<pid>/exe link, only for a positive pid in int
 * range on a window whose client machine is this host.
 */
#include "platform/WindowProgram.h"

#include <QFile>
#include <QSysInfo>
#include <climits>
#include <unistd.h>

QString windowProgram(qint64 pid, const QString& clientMachine)
{
    if (pid <= 0 || pid > INT_MAX || clientMachine.isEmpty() || clientMachine != QSysInfo::machineHostName())
        return {};
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.constData(), target, sizeof target);
    // A result filling the whole buffer may be cut short, so it fails like an error.
    if (length <= 0 || length == ssize_t(sizeof target)) return {};
    QString path = QFile::decodeName(QByteArray(target, length));
    // A program replaced on disk while it runs (an upgrade) keeps its name.
    if (path.endsWith(QLatin1String(" (deleted)"))) path.chop(int(sizeof " (deleted)") - 1);
    return path.mid(path.lastIndexOf('/') + 1);
}
