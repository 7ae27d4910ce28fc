/*
 * Answers the permission queries and opens the desktop's sound settings for the microphone page.
 * The command comes from an ordered table. Entries tied to desktops are tried only when one of
 * those desktops is named in XDG_CURRENT_DESKTOP, and entries with no desktops are always tried.
 * The first entry whose program the lookup finds wins and is started detached. Keyboard access is
 * left to KeyboardAccess, and any page that cannot be opened is logged.
 */
#include "services/system/Permissions.h"

#include "platform/KeyboardAccess.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtDebug>

namespace {
struct SoundSettings {
    QStringList desktops;  // empty: any desktop
    QString program;
    QStringList arguments;
};

// Each desktop's own sound settings first, then the volume controls that work anywhere.
const QList<SoundSettings>& soundSettingsPrograms()
{
    // Order decides the result, because the first installed match is returned. Desktop-specific
    // programs come before the generic ones, and two entries for one desktop try one program name,
    // then the other.
    static const QList<SoundSettings> programs{
        {{"GNOME", "Unity"}, "gnome-control-center", {"sound"}},
        {{"Budgie"}, "budgie-control-center", {"sound"}},
        {{"KDE"}, "systemsettings", {"kcm_pulseaudio"}},
        {{"KDE"}, "systemsettings5", {"kcm_pulseaudio"}},
        {{"X-Cinnamon", "Cinnamon"}, "cinnamon-settings", {"sound"}},
        {{"MATE"}, "mate-volume-control", {}},
        {{}, "pavucontrol", {"--tab=4"}},  // the input devices
        {{}, "pavucontrol-qt", {}},
    };
    return programs;
}

bool runsOn(const SoundSettings& settings, const QStringList& desktops)
{
    if (settings.desktops.isEmpty()) return true;
    // Case is ignored, so a lowercase desktop name still selects its entries.
    for (const QString& desktop : desktops)
        if (settings.desktops.contains(desktop, Qt::CaseInsensitive)) return true;
    return false;
}

void log(const QString& line) { qWarning().noquote() << QStringLiteral("Tovrin: ") + line; }

void openSoundSettings()
{
    const auto command = Permissions::soundSettingsCommand(
        qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
        [](const QString& name) { return QStandardPaths::findExecutable(name); });
    if (!command) {
        log(QStringLiteral("no sound settings to open for the microphone"));
        return;
    }
    if (!QProcess::startDetached(command->program, command->arguments))
        log(QStringLiteral("could not open the sound settings: ") + command->program);
}
}  // namespace

bool Permissions::microphoneAuthorized() { return true; }

bool Permissions::keyboardAccessGranted() { return KeyboardAccess::granted(); }

bool Permissions::waylandSession() { return KeyboardAccess::waylandSession(); }

std::optional<Permissions::Command> Permissions::soundSettingsCommand(
    const QString& currentDesktop, const std::function<QString(const QString& name)>& findExecutable)
{
    // "ubuntu:GNOME" gives the list ubuntu, GNOME, and the first table entry matches through
    // GNOME. An empty variable gives no desktops, which leaves only the generic entries.
    const QStringList desktops = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const SoundSettings& candidate : soundSettingsPrograms()) {
        if (!runsOn(candidate, desktops)) continue;
        const QString path = findExecutable(candidate.program);
        // An empty path means the program was not found, and the next candidate is tried.
        if (!path.isEmpty()) return Command{path, candidate.arguments};
    }
    return std::nullopt;
}

void Permissions::openSettings(const QString& anchor)
{
    if (anchor == microphonePage) {
        openSoundSettings();
    } else if (anchor == keyboardAccessPage) {
        log(QStringLiteral("keyboard access has no settings page; it needs an X11 session"));
    } else {
        log(QStringLiteral("no settings page for ") + anchor);
    }
}
