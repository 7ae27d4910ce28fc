#include "platform/UserHome.h"

#include <QByteArray>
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

bool isUsableHome(const QByteArray& path)
{
    if (!path.startsWith('/') || path.count('/') == path.size()) return false;  // relative, or the root folder
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::optional<QString> UserHome::ensure()
{
    const char* home = std::getenv("HOME");
    if (home && *home) return std::nullopt;  // the user's own choice stands
    const QByteArray account = accountHome();
    if (!isUsableHome(account)) {
        return QStringLiteral("Tovrin: there is no home folder to keep settings and data in: HOME is not set, and "
                              "the user account has no home folder (%1).")
            .arg(account.isEmpty() ? QStringLiteral("none given") : QString::fromLocal8Bit(account));
    }
    ::setenv("HOME", account.constData(), 1);
    return std::nullopt;
}
