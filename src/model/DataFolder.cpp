/*
 * Returns the per-user data folder, created on the first call and cached as one path for the rest
 * of the run.
 */
#include "model/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

QString DataFolder::path()
{
    static const QString folder = [] {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        const QString path = base + QStringLiteral("/Tovrin");
        if (QDir().mkpath(path)) {
            // Owner-only access, reapplied even when the folder already existed.
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        return path;
    }();
    return folder;
}
