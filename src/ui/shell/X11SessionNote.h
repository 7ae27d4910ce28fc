#pragma once

#include <QString>

// What the panes say in a Wayland session, where no program may watch the
// dictation key or post the paste keys.
namespace X11SessionNote {

inline const QString needsX11 =
    QStringLiteral("The dictation key and pasting need an X11 session (for example “GNOME on Xorg” at login).");
// The same, where a status line has room for a few words only.
inline const QString needsX11Short = QStringLiteral("Key and paste need X11");
inline const QString recordButtonWorks =
    QStringLiteral("The record button still works and leaves the text on the clipboard.");
inline const QString youCanContinue =
    QStringLiteral("You can continue: the record button still works and leaves the text on the clipboard.");

}  // namespace X11SessionNote
