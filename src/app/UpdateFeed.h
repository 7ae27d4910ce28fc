#pragma once

#include <QByteArrayView>
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <optional>

// The newest release as the update feed describes it.
struct UpdateRelease {
    QString version;    // dotted numbers, e.g. "1.4.2"
    QString notes;      // plain text, shown as it is
    QUrl downloadPage;  // https; opened in the browser, never downloaded by Tovrin

    bool operator==(const UpdateRelease&) const = default;
};
Q_DECLARE_METATYPE(UpdateRelease)

// The update feed: one small JSON document (UTF-8) served over https that
// names the newest release:
//
//   {
//     "version": "1.4.2",
//     "notes": "Faster start.\nFixes pasting into terminals.",
//     "downloadPage": "https://example.org/tovrin/1.4.2"
//   }
//
// "version" (required): one or more non-negative whole numbers joined by dots;
// no letters, signs, spaces or empty parts.
// "notes" (optional): plain text; line breaks are kept, nothing is interpreted
// as markup. Missing or null reads as no notes.
// "downloadPage" (required): an absolute https address with a host and no user
// name or password.
// Other members are ignored, so later feeds may add some. The whole document
// is at most `maxBytes` long.
namespace UpdateFeed {

inline constexpr qint64 maxBytes = 64 * 1024;

struct Parsed {
    std::optional<UpdateRelease> release;
    QString error;  // what was wrong, for the log, when there is no release
};

Parsed parse(QByteArrayView json);

// True for "1", "1.4", "1.4.0", "10.0.12"; false for "", "1.", "v1", "1.4-beta".
bool isVersion(QStringView text);

// Compares two versions number by number; missing parts count as 0, so "1.4"
// equals "1.4.0", and "1.10" is newer than "1.9". Numbers of any length
// compare correctly. Both must pass isVersion(). Returns <0, 0 or >0.
int compareVersions(QStringView left, QStringView right);

// An absolute https address with a host and no credentials.
bool isSecureAddress(const QUrl& url);

}  // namespace UpdateFeed
