#pragma once

#include <QByteArray>
#include <QSettings>

// The text of an INI file as Qt's own IniFormat writes it for these keys, made
// in memory: keys without a group under [General], each group in a section of
// its own, keys and values escaped the way Qt's reader undoes. Qt reads it
// back to the same values as a file Qt wrote itself.
namespace IniText {
QByteArray encode(const QSettings::SettingsMap& map);
}
