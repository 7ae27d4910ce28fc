/*
 * Picker rows map to hotkey choices by their position in allCases, so fill and choose rely on the
 * same order. choose stores the key in the preferences and in the running state, and altGrWarning
 * looks at the current keyboard layout.
 */
#include "ui/shell/DictationKeyChoice.h"

#include "app/AppState.h"
#include "app/Preferences.h"
#include "platform/KeyboardLayout.h"
#include "ui/shell/UiEnvironment.h"

#include <QComboBox>

void DictationKeyChoice::fill(QComboBox* picker)
{
    for (HotkeyChoice key : allCases<HotkeyChoice>()) picker->addItem(title(key), rawValue(key));
}

void DictationKeyChoice::choose(const UiEnvironment& env, int index)
{
    const auto keys = allCases<HotkeyChoice>();
    // This guard also covers a missing preferences object and the −1 index a combo box reports
    // when it has no current item.
    if (!env.prefs || index < 0 || index >= int(keys.size())) return;
    const HotkeyChoice key = keys[std::size_t(index)];
    if (key == env.prefs->hotkey()) return;
    env.prefs->setHotkey(key);
    if (env.state) env.state->setHotkey(key);
}

QString DictationKeyChoice::altGrWarning(HotkeyChoice key)
{
    if (key != HotkeyChoice::rightOption || !KeyboardLayout::rightAltIsAltGr()) return {};
    return QStringLiteral("Right Alt is AltGr on this keyboard layout, so typing AltGr characters will briefly start "
                          "a recording.");
}
