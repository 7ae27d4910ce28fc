#include "ui/shell/DictationKeyChoice.h"

#include "app/AppState.h"
#include "app/Preferences.h"
#include "ui/shell/UiEnvironment.h"

#include <QComboBox>

void DictationKeyChoice::fill(QComboBox* picker)
{
    for (HotkeyChoice key : allCases<HotkeyChoice>()) picker->addItem(title(key), rawValue(key));
}

void DictationKeyChoice::choose(const UiEnvironment& env, int index)
{
    const auto keys = allCases<HotkeyChoice>();
    if (!env.prefs || index < 0 || index >= int(keys.size())) return;
    const HotkeyChoice key = keys[std::size_t(index)];
    if (key == env.prefs->hotkey()) return;
    env.prefs->setHotkey(key);
    if (env.state) env.state->setHotkey(key);
}
