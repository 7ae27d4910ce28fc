/*
 * Writes, removes and reads an XDG autostart desktop entry for the program. Enabling builds the
 * Exec value by quoting the command as a desktop-entry argument and then escaping that text as a
 * string value, creates the folder, and replaces the file through AtomicSave::replace. Disabling
 * deletes the file. Reading looks only at the [Desktop Entry] group within the file's first 64 KB.
 * Failures are logged and never reported to the caller.
 */
#include "services/system/LoginItem.h"

#include "model/store/AtomicSave.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtDebug>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {
void logFailure(const QString& error)
{
    qWarning().noquote() << QStringLiteral("Tovrin: login item change failed: ") + error;
}

// Inside double quotes these four characters must be escaped with a backslash.
bool needsBackslash(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\');
}

// Characters that make an argument need quoting.
bool isReserved(QChar c)
{
    static const QString reserved = QStringLiteral(" \t\n\r\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

QString quotedArgument(const QString& argument)
{
    // An empty argument is quoted so that it still stands as one argument; /opt/my app/run gets
    // quotes because of its space.
    const bool quote = argument.isEmpty() || std::any_of(argument.begin(), argument.end(), isReserved);
    QString out;
    if (quote) out += QLatin1Char('"');
    for (QChar c : argument) {
        if (quote && needsBackslash(c)) out += QLatin1Char('\\');
        // The percent is doubled whether or not the argument is quoted.
        if (c == QLatin1Char('%')) out += QLatin1Char('%');  // "%%" is a literal percent sign
        out += c;
    }
    if (quote) out += QLatin1Char('"');
    return out;
}

// The escapes of a string value, applied after the argument quoting.
QString escapedValue(const QString& value)
{
    QString out;
    for (QChar c : value) {
        switch (c.unicode()) {
        // This runs on the already quoted text, so quoting backslashes are doubled too: a$b
        // becomes "a\$b" when quoted, then "a\\$b" here.
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

bool makeFolder(const QString& folder)
{
    std::error_code error;
    // This returns no error for a folder that already exists; the error_code overload reports
    // failures instead of throwing.
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
    if (!error) return true;
    logFailure(folder + QStringLiteral(": ") + QString::fromLocal8Bit(error.message()));
    return false;
}

void writeEntry(const QString& program)
{
    const QString path = LoginItem::entryPath();
    if (!makeFolder(QFileInfo(path).path())) return;
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Tovrin\n"
                                         "Exec=%1\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(LoginItem::execValue(program));
    QString error;
    // The folder was made first, because replacing the file needs it to exist.
    if (!AtomicSave::replace(path, entry.toUtf8(), &error)) logFailure(path + QStringLiteral(": ") + error);
}

void removeEntry()
{
    QFile file(LoginItem::entryPath());
    // A dangling symlink reports as not existing, so the symlink check keeps such a link from
    // being left in place.
    if (!file.exists() && !QFileInfo(file.fileName()).isSymLink()) return;
    if (!file.remove()) logFailure(file.fileName() + QStringLiteral(": ") + file.errorString());
}

// The value of `key` in the [Desktop Entry] group, or nothing.
std::optional<QString> entryValue(const QByteArray& entry, QByteArrayView key)
{
    bool inMainGroup = false;
    // Lines are trimmed, so indented groups and keys still match. Another group header ends the
    // main group, and the first matching key wins.
    for (const QByteArray& raw : entry.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        const qsizetype equals = line.indexOf('=');
        // Spaces around the key are ignored, and lines without '=' are skipped.
        if (equals < 0 || line.left(equals).trimmed() != key) continue;
        return QString::fromUtf8(line.mid(equals + 1).trimmed());
    }
    return std::nullopt;
}
}  // namespace

QString LoginItem::entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/autostart/tovrin.desktop");
}

QString LoginItem::execValue(const QString& program) { return escapedValue(quotedArgument(program)); }

// The command that started the program: the "tovrin" command hands its own
// absolute path on as the first argument; else the program itself.
static QString startingCommand()
{
    // value(0) is empty when there are no arguments; an empty path is not absolute, so the
    // application path is used.
    const QString first = QCoreApplication::arguments().value(0);
    const QFileInfo command(first);
    if (command.isAbsolute() && command.isFile() && command.isExecutable()) return first;
    return QCoreApplication::applicationFilePath();
}

void LoginItem::set(bool enabled) { set(enabled, startingCommand()); }

void LoginItem::set(bool enabled, const QString& program)
{
    if (enabled)
        writeEntry(program);
    else
        removeEntry();
}

bool LoginItem::isEnabled()
{
    QFile file(entryPath());
    // A missing or unreadable entry counts as switched off.
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray entry = file.read(64 * 1024);
    // An absent key compares unequal, so only an explicit Hidden=true or autostart flag of false
    // switches the entry off; otherwise it must still have an Exec key.
    if (entryValue(entry, "Hidden") == QLatin1String("true")) return false;
    if (entryValue(entry, "X-GNOME-Autostart-enabled") == QLatin1String("false")) return false;
    return entryValue(entry, "Exec").has_value();
}
