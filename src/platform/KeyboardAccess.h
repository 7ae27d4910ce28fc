#pragma once

// "Keyboard access": whether Tovrin may read the dictation key and post
// synthetic key events. True in an X11 session whose server has XTEST and
// XInput 2.2; false on the offscreen platform and in a Wayland session.
namespace KeyboardAccess {
bool granted();
}
