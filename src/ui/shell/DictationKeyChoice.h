#pragma once

#include "model/HotkeyChoice.h"

#include <QString>

class QComboBox;
struct UiEnvironment;

// The dictation-key pickers of the Settings pane and the first-run guide.
namespace DictationKeyChoice {

// Lists every key, each with its raw value as the item's data.
void fill(QComboBox* picker);

// The picker's key at `index`, stored in the settings and handed to the
// running key monitor (it reads its key at every event, so the next press of
// the new key starts a dictation, without a restart). Nothing when the key is
// already the chosen one or the index is out of range.
void choose(const UiEnvironment& env, int index);

// The line shown next to a picker on `key`: where the keyboard layout makes
// Right Alt the AltGr key and Right Alt is chosen, that typing AltGr characters
// briefly starts a recording; otherwise empty.
QString altGrWarning(HotkeyChoice key);

}  // namespace DictationKeyChoice
