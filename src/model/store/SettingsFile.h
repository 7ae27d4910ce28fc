#pragma once

#include "model/store/SettingsStore.h"

#include <QString>
#include <memory>

// The settings file ($XDG_CONFIG_HOME/Tovrin/Tovrin.conf), checked before
// anything reads it: anything but a regular file (or a link to one) is moved
// aside under the name "unreadable-<seconds>-Tovrin.conf", as the library
// does with its files; when even that fails, or for a guest (the headless run
// beside a running program, which leaves the user's files as it found them),
// this run keeps its settings in memory and leaves the odd file alone. Either
// way one log line says so.
//
// The settings are kept in a SettingsStore: read once, saved in Qt's own INI
// text through AtomicSave. Nothing but our own ".saving-" files is ever made
// beside it (and the lock while a save runs).
namespace SettingsFile {
QString path();
void setAsideIfNotRegular(bool guest = false);

// The program's settings: the one store of this process.
std::shared_ptr<SettingsStore> open();

// Removes the lock that a save cut short left beside the file, unless a save
// is running. Returns how many files went (0 or 1).
int removeLeftovers();
}  // namespace SettingsFile
