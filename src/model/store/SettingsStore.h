#pragma once

#include "model/store/FileContents.h"

#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

// Settings kept in memory and saved to an INI file in Qt's own text
// (IniText), through AtomicSave: the file's folder only ever gets the saver's
// own hidden ".saving-" names, and a failed save leaves the old file whole.
//
// One store per file in a process: every part of the program that opens the
// same file shares its values. A save writes the changes made since the last
// one over what the file holds at that moment, so other programs' saves of
// other keys in between (the headless run beside the window) are kept; the
// values another program saved show here after the next save. Every saver,
// here and in other programs, takes the file's lock ("<file>.lock", the one
// Qt's own settings take) for its read and write.
class SettingsStore {
public:
    using Map = QMap<QString, QVariant>;

    // The one store of `path` in this process, read from the file when it is
    // made (while another holder keeps it, the same store).
    static std::shared_ptr<SettingsStore> forFile(const QString& path);
    // Settings for this run only: they start empty and never touch a file.
    static std::shared_ptr<SettingsStore> runOnly();

    // Saves what is still pending.
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The file; empty for settings of this run only.
    QString fileName() const { return m_path; }

    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    bool contains(const QString& key) const;
    QStringList allKeys() const;
    // Changes in memory; save() writes them.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // Writes the changes made since the last save. True when they are in the
    // file (or nothing was pending); otherwise false with one log line, the
    // file as it was and the changes still pending for the next save.
    bool save();

private:
    explicit SettingsStore(const QString& path);
    Map currentLocked() const;
    bool saveLocked(QString& error);
    bool rereadLocked(QString& error);

    const QString m_path;
    mutable QMutex m_mutex;
    Map m_file;  // what the file held when it was last read or written
    QMap<QString, std::optional<QVariant>> m_pending;  // changed since: the new value, or none when removed
    FileContents::Identity m_read;  // of the file m_file came from
};
