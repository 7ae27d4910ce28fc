/*
 * Copies a clipboard's formats into a list, in the owner's order, and rebuilds QMimeData from that
 * list. Meta-targets, repeated names and formats with no data are skipped.
 */
#include "services/input/ClipboardSnapshot.h"

#include <QMimeData>
#include <QSet>

namespace {
// X11 selection targets and Qt's image alias, which name no content of their own.
bool isMetaTarget(const QString& format)
{
    static const QSet<QString> meta{
        "TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE", "INSERT_SELECTION", "INSERT_PROPERTY",
        "application/x-qt-image",
    };
    return meta.contains(format);
}
}  // namespace

ClipboardSnapshot ClipboardSnapshot::of(const QMimeData* data)
{
    ClipboardSnapshot snapshot;
    if (!data) return snapshot;
    QSet<QString> seen;
    const QStringList formats = data->formats();
    for (const QString& format : formats) {
        // The first occurrence of a repeated format is the one kept.
        if (isMetaTarget(format) || seen.contains(format)) continue;
        seen.insert(format);
        QByteArray bytes = data->data(format);
        if (!bytes.isEmpty()) snapshot.formats.append({format, std::move(bytes)});
    }
    return snapshot;
}

QMimeData* ClipboardSnapshot::toMimeData() const
{
    auto* data = new QMimeData;
    for (const Format& format : formats) data->setData(format.mimeType, format.data);
    return data;
}
