#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <optional>

// The text of an INI file as Qt's own IniFormat writes it for these keys, made
// in memory: keys without a group under [General], each group in a section of
// its own, keys and values escaped the way Qt's reader undoes. Qt reads it
// back to the same values as a file Qt wrote itself.
//
// decode() reads such a text with Qt's own INI reader, through an unnamed
// copy (Qt reads only files): in `folder` where given and the filesystem
// allows, else in memory. No other file ever holds the text. A text Qt finds
// faults in gives the keys Qt could read; none when no copy could be made.
namespace IniText {
QByteArray encode(const QSettings::SettingsMap& map);
std::optional<QSettings::SettingsMap> decode(const QByteArray& text, const QString& folder = {});
}
