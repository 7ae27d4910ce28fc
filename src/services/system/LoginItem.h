#pragma once

#include <QString>

// Start at login, as an XDG autostart entry: $XDG_CONFIG_HOME/autostart/tovrin.desktop.
// A failed change is logged ("Tovrin: login item change failed: ...") and
// nothing is reported to the caller.
namespace LoginItem {
// Adds (true) or removes (false) the entry for this program.
void set(bool enabled);
// The same for another executable (the entry starts `program` with no arguments).
void set(bool enabled, const QString& program);
// Whether an entry exists that the desktop will start (not hidden or switched off).
bool isEnabled();

QString entryPath();
// `program` as the value of an Exec key: quoted and escaped as desktop entries require.
QString execValue(const QString& program);
}  // namespace LoginItem
