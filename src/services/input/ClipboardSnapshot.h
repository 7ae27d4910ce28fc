#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QMimeData;

// A copy of every real format on the clipboard, in the owner's order, so the
// user's clipboard can be put back byte for byte. X11 meta-targets (TARGETS,
// MULTIPLE, TIMESTAMP, ...) and Qt's own image alias are not formats of the
// content and are left out, as are formats that give no data.
struct ClipboardSnapshot {
    struct Format {
        QString mimeType;
        QByteArray data;
        friend bool operator==(const Format&, const Format&) = default;
    };
    QList<Format> formats;

    bool isEmpty() const { return formats.isEmpty(); }

    static ClipboardSnapshot of(const QMimeData* data);
    // New mime data holding the snapshot's formats; the caller owns it.
    QMimeData* toMimeData() const;
};
