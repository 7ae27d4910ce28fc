#include "model/store/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString DataFolder::path()
{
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
    if (QFileInfo::exists(folder)) return;
    if (QDir().mkpath(folder)) {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}
