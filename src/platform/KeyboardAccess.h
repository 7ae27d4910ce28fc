#pragma once

// "Keyboard access": whether Tovrin may read the dictation key and post
// synthetic key events. True in an X11 session whose server has XTEST and
// XInput 2.2; false on the offscreen platform and in a Wayland session.
namespace KeyboardAccess {
bool granted();
// Starts asking the X server on a thread of its own (a connection of its own
// takes 10-20 ms at start-up); granted() then waits only for what is left.
// Call after the application object exists, in an X11 session.
void checkAhead();
// A Wayland session (native, or X11 programs through Xwayland): no program may
// watch the keyboard or post keys there, so keyboard access cannot be granted.
bool waylandSession();
}
