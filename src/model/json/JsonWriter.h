#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QStringView>
#include <QStringList>
#include <QUuid>
#include <optional>

// Writes JSON in the layout of the library's files: every array element and
// object member on a line of its own, two spaces of indent per level, " : "
// between a member's name and its value, "/" escaped as "\/", text outside
// ASCII as UTF-8, whole numbers without a fraction, dates as
// "yyyy-MM-ddTHH:mm:ssZ" in UTC and UUIDs upper-case without braces. Empty
// containers are written as "[]" and "{}"; the document ends with a line feed.
//
// Members are written in the order the caller gives them. A value JSON cannot
// hold (a non-finite number, an invalid date) marks the writer as failed, and
// `finish()` then returns nothing: a failed document is never half-valid JSON.
//
// Given a device, the writer passes the text on in large pieces as it goes
// instead of holding all of it; the caller then discards what reached the
// device when the writer fails (an atomic save is never completed).
class JsonWriter {
public:
    JsonWriter();
    explicit JsonWriter(QIODevice* device);
    // Writes one value as it stands `depth` levels down in a document: its
    // lines indented to match and without the document's final line feed.
    struct Nested {
        int depth = 1;
    };
    explicit JsonWriter(Nested nested);

    void beginArray();
    void endArray();
    void beginObject();
    void endObject();

    void key(QLatin1StringView name);

    void value(QStringView text);
    void value(const QString& text) { value(QStringView(text)); }
    void value(QLatin1StringView text);
    void value(bool flag);
    void value(double number);
    void value(const QDateTime& date);
    void value(const QUuid& uuid);
    void value(const QStringList& texts);

    bool failed() const { return m_failed; }
    // The document (the part not yet passed to the device), or nothing when
    // a value could not be written, a container was left open, or the device
    // failed.
    std::optional<QByteArray> finish();

    // The text forms used in the files, for callers that need them alone.
    static QByteArray dateText(const QDateTime& date);  // empty for an invalid date
    static QByteArray uuidText(const QUuid& uuid);

private:
    void beforeValue();
    void indent();
    void writeString(QStringView text);
    char* space(qsizetype bytes);  // room for `bytes` more at the end
    void put(const char* text, qsizetype length);
    void put(char c);
    void passOn();  // hands the text so far to the device

    struct Level {
        bool object = false;
        bool empty = true;
    };
    QByteArray m_out;  // its size is the room; m_size bytes are written
    qsizetype m_size = 0;
    QIODevice* m_device = nullptr;
    int m_depth = 0;  // levels above the value written
    QList<Level> m_levels;
    bool m_started = false;  // the top-level value has begun
    bool m_afterKey = false;
    bool m_failed = false;
};
