#pragma once

// "Keyboard access": whether Tovrin may read the dictation key and post
// synthetic key events. True in an X11 session whose server has XTEST and
// XInput 2.2; false on the offscreen platform and in a Wayland session.
namespace KeyboardAccess {
bool granted();
// A Wayland session (native, or X11 programs through Xwayland): no program may
// watch the keyboard or post keys there, so keyboard access cannot be granted.
bool waylandSession();
}
