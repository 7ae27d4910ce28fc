#include "ui/shell/ShellCommands.h"

#include "app/Updater.h"
#include "ui/shell/UiEnvironment.h"

namespace ShellCommands {

bool canCheckForUpdates(const UiEnvironment& env)
{
    return env.updater && env.updater->isEnabled();
}

void checkForUpdates(const UiEnvironment& env)
{
    // The update dialog attached to the updater shows the check and its outcome.
    if (canCheckForUpdates(env)) env.updater->checkForUpdates();
}

}  // namespace ShellCommands
