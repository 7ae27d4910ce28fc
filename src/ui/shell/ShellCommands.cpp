#include "ui/shell/ShellCommands.h"

#include "ui/shell/UiEnvironment.h"

#include <QtGlobal>

namespace ShellCommands {

bool canCheckForUpdates(const UiEnvironment& env)
{
    Q_UNUSED(env);
    return false;
}

void checkForUpdates(const UiEnvironment& env)
{
    Q_UNUSED(env);
}

}  // namespace ShellCommands
