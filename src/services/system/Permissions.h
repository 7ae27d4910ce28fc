#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The two permissions a dictation needs, and the pages that change them.
namespace Permissions {
// The anchors callers pass to openSettings().
inline constexpr QLatin1String microphonePage{"Privacy_Microphone"};
inline constexpr QLatin1String keyboardAccessPage{"Privacy_Accessibility"};

// Linux asks no permission for the microphone: it always counts as authorised.
bool microphoneAuthorized();
// Whether Tovrin may watch the dictation key and post key presses.
bool keyboardAccessGranted();
// Whether the session is a Wayland one, where keyboard access cannot be had at
// all: the dictation key and pasting need an X11 session.
bool waylandSession();

// Opens the settings behind a permission: for the microphone the desktop's
// sound settings where one is installed. Keyboard access has no settings page
// on Linux (it comes with an X11 session). Where nothing can be opened, one
// line is logged. Reports nothing to the caller.
void openSettings(const QString& anchor);

struct Command {
    QString program;
    QStringList arguments;
};
// The sound-settings program for a desktop ($XDG_CURRENT_DESKTOP, a
// colon-separated list) among those `findExecutable` finds, or nothing.
std::optional<Command> soundSettingsCommand(const QString& currentDesktop,
                                            const std::function<QString(const QString& name)>& findExecutable);
}  // namespace Permissions
