#include "model/store/FileContents.h"

QByteArray FileContents::read(QFile& file)
{
    const qint64 size = file.size();
    if (size > 0) {
        if (const uchar* mapped = file.map(0, size)) {
            file.unsetError();  // a failed attempt to map is not a read error
            return QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), size);
        }
        file.unsetError();
    }
    return file.readAll();
}
