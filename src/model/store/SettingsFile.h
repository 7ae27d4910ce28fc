#pragma once

#include <QSettings>
#include <QString>
#include <memory>

// The settings file ($XDG_CONFIG_HOME/Tovrin/Tovrin.conf), checked before
// anything reads it: Qt's settings would block forever on a FIFO, and replace
// a device a link points to with a regular file on the next save. Anything
// but a regular file (or a link to one) is moved aside under the name
// "unreadable-<seconds>-Tovrin.conf", as the library does with its files;
// when even that fails, this run keeps its settings in a private temporary
// folder and leaves the odd file alone. Either way one log line says so.
//
// Saving goes through a format of our own that writes exactly Qt's INI text
// but checks that it reached the disk before Qt puts the new file in place:
// Qt's own saving reports success when the disk fills up during the last
// write and replaces the settings with a short or empty file. A failed save
// keeps the old file and shows as QSettings::AccessError. The text is made in
// memory and read through an unnamed copy: no other file ever holds it.
namespace SettingsFile {
QString path();
void setAsideIfNotRegular();

// The checked INI format, registered on first use.
QSettings::Format format();
// The program's settings (organisation and application "Tovrin") in that format.
std::unique_ptr<QSettings> open();

// Whether one sync() of `settings` saved what was pending. QSettings keeps
// only its first error, so each save is watched on its own: made before the
// sync, asked after it.
class SaveCheck {
public:
    explicit SaveCheck(const QSettings& settings);
    bool failed() const;

private:
    const QSettings& m_settings;
    bool m_checkedFormat;
    bool m_errorBefore;
    quint64 m_savesBefore;
};

// Removes what saves of the settings cut short left beside the file (Qt's
// temporary copies and its lock), unless a save is running. Returns how many
// files went.
int removeLeftovers();

// Saves what is pending in `settings` (one sync(), watched by a SaveCheck);
// false, with one log line, when it could not be saved.
bool save(QSettings& settings);
}
