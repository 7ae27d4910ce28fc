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

// Where the other sessions name the dictation key, a Wayland session points to the record button.
inline const QString homeSubtitle =
    QStringLiteral("Click the record button, talk, click again. Tovrin puts the text on the clipboard.");
inline const QString clickToDictate = QStringLiteral("Click the button to dictate");
inline const QString clickAgain =
    QStringLiteral("Click it again to stop. The text lands on the clipboard for you to paste.");
inline const QString useTheRecordButton = QStringLiteral("Use the record button on Home");
inline const QString tryItSubtitle = QStringLiteral("Click the record button, say something, then click it again.");
inline const QString tryItButton = QStringLiteral("Click, speak, click again");
inline const QString tryItPaste =
    QStringLiteral("The text lands on the clipboard: click into the box and paste it with Ctrl+V.");

}  // namespace X11SessionNote
