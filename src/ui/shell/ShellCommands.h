#pragma once

struct UiEnvironment;

// The update commands of the application menu, the tray window and the tray's menu.
namespace ShellCommands {
// Updates are possible in this run (never with "-demo").
bool canCheckForUpdates(const UiEnvironment& env);
void checkForUpdates(const UiEnvironment& env);
}
