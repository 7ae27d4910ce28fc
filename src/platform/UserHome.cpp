#include "platform/UserHome.h"

#include <QByteArray>
#include <QDir>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The home folder of the account running this process, as the password
// database has it; empty when there is none.
QByteArray accountHome()
{
    long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (bufferSize < 1024) bufferSize = 16384;
    std::vector<char> buffer(static_cast<size_t>(bufferSize));
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return QByteArray(found->pw_dir);
}

// Relative, or the root folder by any spelling ("//", "/tmp/..", a link to it).
bool isRootOrRelative(const QByteArray& path)
{
    if (!path.startsWith('/') || QDir::cleanPath(QString::fromLocal8Bit(path)) == QLatin1String("/")) return true;
    struct stat info {};
    struct stat root {};
    return ::stat(path.constData(), &info) == 0 && ::stat("/", &root) == 0 && info.st_dev == root.st_dev &&
           info.st_ino == root.st_ino;
}

bool isUsableHome(const QByteArray& path)
{
    if (isRootOrRelative(path)) return false;
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

const char* const noHomeText = "Tovrin: there is no home folder to keep settings and data in: ";

}  // namespace

std::optional<QString> UserHome::ensure()
{
    const char* home = std::getenv("HOME");
    if (home && *home) {
        // The user's own choice stands (a folder that does not exist yet is
        // made), but never the root folder, nor one that depends on where the
        // program happens to be started.
        if (!isRootOrRelative(home)) return std::nullopt;
        return QString::fromLatin1(noHomeText) +
               QStringLiteral("HOME is the root folder or a relative path (%1).").arg(QString::fromLocal8Bit(home));
    }
    const QByteArray account = accountHome();
    if (!isUsableHome(account)) {
        return QString::fromLatin1(noHomeText) +
               QStringLiteral("HOME is not set, and the user account has no home folder (%1).")
                   .arg(account.isEmpty() ? QStringLiteral("none given") : QString::fromLocal8Bit(account));
    }
    ::setenv("HOME", account.constData(), 1);
    return std::nullopt;
}
