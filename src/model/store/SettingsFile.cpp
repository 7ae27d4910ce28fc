#include "model/store/SettingsFile.h"

#include "model/store/FileContents.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace SettingsFile {

QString path()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/Tovrin/Tovrin.conf"_s;
}

void setAsideIfNotRegular()
{
    const QString file = path();
    const QByteArray name = QFile::encodeName(file);
    struct stat link {};
    if (::lstat(name.constData(), &link) != 0) return;  // none yet
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) return;  // a dangling link: a save creates its target
    if (S_ISREG(info.st_mode)) return;

    const QString kept = u"unreadable-%1-Tovrin.conf"_s.arg(QDateTime::currentSecsSinceEpoch());
    const QString keptPath = QFileInfo(file).dir().filePath(kept);
    // The link or the odd file itself is moved; what a link points to is never touched.
    if (FileContents::moveWithoutReplacing(file, keptPath)) {
        qWarning().noquote() << u"Tovrin: couldn't read Tovrin.conf (not a regular file); kept it as %1"_s.arg(kept);
        return;
    }
    static QTemporaryDir privateFolder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, privateFolder.path());
    QSettings::setPath(format(), QSettings::UserScope, privateFolder.path());
    qWarning().noquote() << u"Tovrin: %1 is not a regular file and cannot be moved aside; settings are kept "
                            u"for this run only"_s.arg(file);
}

namespace {
// The saves in the checked format on this thread, and how the last one went.
thread_local quint64 saves = 0;
thread_local bool lastSaveFailed = false;

// A folder for Qt to write and read INI text in: in memory where the system
// has one (/dev/shm), so that the full disk being saved to is not needed.
std::unique_ptr<QTemporaryDir> scratchFolder()
{
    auto folder = std::make_unique<QTemporaryDir>(u"/dev/shm/tovrin-settings-XXXXXX"_s);
    if (!folder->isValid()) folder = std::make_unique<QTemporaryDir>();
    return folder->isValid() ? std::move(folder) : nullptr;
}

// Qt's INI text for these keys, made by Qt itself.
std::optional<QByteArray> iniText(const QSettings::SettingsMap& map)
{
    const auto scratch = scratchFolder();
    if (!scratch) return std::nullopt;
    const QString file = scratch->filePath(u"settings.ini"_s);
    {
        QSettings ini(file, QSettings::IniFormat);
        for (auto it = map.cbegin(); it != map.cend(); ++it) ini.setValue(it.key(), it.value());
        ini.sync();
        if (ini.status() != QSettings::NoError) return std::nullopt;
    }
    QFile text(file);
    if (!text.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = text.readAll();
    if (text.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

bool readIni(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray bytes = device.readAll();
    const auto scratch = scratchFolder();
    if (!scratch) return false;
    const QString file = scratch->filePath(u"settings.ini"_s);
    {
        QFile copy(file);
        if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.flush()) return false;
    }
    QSettings ini(file, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) return false;
    for (const QString& key : ini.allKeys()) map.insert(key, ini.value(key));
    return true;
}

bool writeIni(QIODevice& device, const QSettings::SettingsMap& map)
{
    ++saves;
    const std::optional<QByteArray> text = iniText(map);
    // Qt commits the new file after this returns true: the bytes must be out
    // of every buffer by then, or a full disk goes unnoticed.
    auto* file = qobject_cast<QFileDevice*>(&device);
    const bool written = text && device.write(*text) == text->size() && (!file || file->flush());
    lastSaveFailed = !written;
    return written;
}
}  // namespace

QSettings::Format format()
{
    static const QSettings::Format checked = QSettings::registerFormat(u"conf"_s, readIni, writeIni);
    return checked;
}

std::unique_ptr<QSettings> open()
{
    return std::make_unique<QSettings>(format(), QSettings::UserScope, u"Tovrin"_s, u"Tovrin"_s);
}

SaveCheck::SaveCheck(const QSettings& settings)
    : m_settings(settings),
      m_checkedFormat(settings.format() == format()),
      m_errorBefore(settings.status() != QSettings::NoError),
      m_savesBefore(saves)
{
}

bool SaveCheck::failed() const
{
    if (!m_errorBefore && m_settings.status() != QSettings::NoError) return true;
    if (!m_checkedFormat) return false;
    if (saves == m_savesBefore) {
        // Qt creates no file for settings without keys: nothing was due.
        if (m_settings.allKeys().isEmpty() && !QFileInfo::exists(m_settings.fileName())) return false;
        return true;  // not written at all (the file could not even be created)
    }
    return lastSaveFailed;  // written short
}

bool save(QSettings& settings)
{
    const SaveCheck check(settings);
    settings.sync();
    if (!check.failed()) return true;
    qWarning().noquote() << u"Tovrin: couldn't save the settings to %1"_s.arg(settings.fileName());
    return false;
}

}  // namespace SettingsFile
