#pragma once

#include "model/Enumeration.h"

// The dictation key.
enum class HotkeyChoice { rightOption, rightCommand, rightControl, fn };

template <> std::span<const HotkeyChoice> allCases<HotkeyChoice>();
QString rawValue(HotkeyChoice key);
QString title(HotkeyChoice key);     // for the dictation-key pickers
QString keyLabel(HotkeyChoice key);  // for key caps
