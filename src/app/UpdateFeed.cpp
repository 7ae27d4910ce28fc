/*
 * Parses and checks the update feed, and compares dotted version strings. `parse` streams through
 * one JSON object with JsonReader. It collects the three known members and skips the rest. It then
 * rejects the document unless the version passes `isVersion` and the page passes
 * `isSecureAddress`. `compareVersions` compares the dotted parts as whole numbers of any length,
 * without converting them to integers, so large parts cannot overflow.
 */
#include "app/UpdateFeed.h"

#include "model/json/JsonReader.h"

#include <QList>

namespace {

using Parsed = UpdateFeed::Parsed;

// A failed parse carries no release, only a message for the log.
Parsed failure(const QString& error) { return {std::nullopt, error}; }

// One dotted part without its leading zeros ("007" → "7", "0" → "").
QStringView significant(QStringView part)
{
    while (!part.isEmpty() && part.front() == u'0') part = part.mid(1);
    return part;
}

// Compares two runs of digits as whole numbers, whatever their length.
int compareNumbers(QStringView left, QStringView right)
{
    // After stripping leading zeros, a longer run of digits is the larger number. For example,
    // "010" against "9" becomes "10" against "9": the lengths 2 and 1 give 1. Equal lengths
    // compare character by character, which matches numeric order for digits. "0" and "000" both
    // become empty and compare equal.
    left = significant(left);
    right = significant(right);
    if (left.size() != right.size()) return left.size() < right.size() ? -1 : 1;
    return left.compare(right);
}

bool readOptionalString(JsonReader& reader, QString& text)
{
    // Consumes a null without changing `text`, so a null "notes" leaves the release's notes empty.
    if (reader.peek() == JsonReader::Type::null) return reader.readNull();
    return reader.readString(text);
}

}  // namespace

bool UpdateFeed::isVersion(QStringView text)
{
    if (text.isEmpty()) return false;
    bool partHasDigit = false;
    // Each dot must close a part that held at least one digit. "1..2" fails at the second dot,
    // ".1" at the first, and "1." fails on the final `partHasDigit` check.
    for (const QChar c : text) {
        if (c == u'.') {
            if (!partHasDigit) return false;
            partHasDigit = false;
        } else if (c >= u'0' && c <= u'9') {
            partHasDigit = true;
        } else {
            return false;
        }
    }
    return partHasDigit;
}

int UpdateFeed::compareVersions(QStringView left, QStringView right)
{
    const QList<QStringView> a = left.split(u'.');
    const QList<QStringView> b = right.split(u'.');
    for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i) {
        // `value(i)` past the end gives an empty view, which counts as zero. "1.4" against "1.4.0"
        // compares the empty third part with "0", both empty after stripping, so the versions are
        // equal.
        const int order = compareNumbers(a.value(i), b.value(i));
        if (order != 0) return order;
    }
    return 0;
}

bool UpdateFeed::isSecureAddress(const QUrl& url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() &&
           url.userInfo().isEmpty();
}

UpdateFeed::Parsed UpdateFeed::parse(QByteArrayView json)
{
    // Checked before any parsing, so an oversized body is rejected without being read.
    if (json.size() > maxBytes) return failure(QStringLiteral("the feed is larger than %1 bytes").arg(maxBytes));
    JsonReader reader(json);
    UpdateRelease release;
    QString version;
    QString page;
    bool hasVersion = false;
    bool hasPage = false;
    if (reader.peek() != JsonReader::Type::object) return failure(QStringLiteral("the feed is not a JSON object"));
    reader.beginObject();
    std::string name;
    // A repeated member is read again, so the flags reflect its last occurrence.
    while (!reader.failed() && reader.nextMember(name)) {
        if (name == "version") {
            hasVersion = reader.readString(version);
        } else if (name == "notes") {
            readOptionalString(reader, release.notes);
        } else if (name == "downloadPage") {
            hasPage = reader.readString(page);
        } else {
            reader.skipValue();
        }
    }
    // After the object ends, anything but the end of input is rejected, so "{...} x" fails as a
    // whole.
    if (reader.failed() || !reader.atEnd()) {
        return failure(reader.failed() ? reader.error() : QStringLiteral("text after the JSON object"));
    }
    if (!hasVersion) return failure(QStringLiteral("the feed names no version"));
    if (!isVersion(version)) return failure(QStringLiteral("the version is not dotted numbers"));
    if (!hasPage) return failure(QStringLiteral("the feed names no download page"));
    release.version = version;
    // Strict mode keeps a malformed address invalid instead of repairing it, so `isSecureAddress`
    // rejects it.
    release.downloadPage = QUrl(page, QUrl::StrictMode);
    if (!isSecureAddress(release.downloadPage)) {
        return failure(QStringLiteral("the download page is not an https address"));
    }
    return {release, {}};
}
