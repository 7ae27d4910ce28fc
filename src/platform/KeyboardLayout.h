#pragma once

#include <optional>

// What the keyboard layout does with the dictation keys.
namespace KeyboardLayout {

// Whether the layout makes Right Alt the AltGr key (it chooses the third level
// or switches the group, as on most European layouts), so that typing "@" or
// "€" holds it down. False where no X11 keyboard can be read.
bool rightAltIsAltGr();

// Makes rightAltIsAltGr() answer `answer` (tests); nothing (std::nullopt) asks the keyboard again.
void setRightAltIsAltGrForTesting(std::optional<bool> answer);

}  // namespace KeyboardLayout
