/*
 * Gives the program's folder for user data, under the standard writable data location, and creates
 * it on first use. The path is worked out once and kept for the life of the process.
 */
#include "model/store/DataFolder.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <filesystem>
#include <system_error>

QString DataFolder::path()
{
    // A function-local static is initialised once, so createPrivate runs at most once per process.
    static const QString folder = [] {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        const QString path = base + QStringLiteral("/Tovrin");
        createPrivate(path);
        return path;
    }();
    return folder;
}

void DataFolder::createPrivate(const QString& folder)
{
    // A folder that already exists keeps its permissions; only a new one is restricted to the
    // owner.
    if (QFileInfo::exists(folder)) return;
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
    if (error) {
        qWarning().noquote() << QStringLiteral("Tovrin: couldn't create the data folder %1 (%2); nothing can be saved")
                                    .arg(folder, QString::fromLocal8Bit(error.message()));
        return;
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
