#pragma once

// JSON for the store and exports: a strict reader (this file) and a writer that
// gives the exact layout stored files use. Depends on Qt Core only.

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <string>

// A strict pull reader of JSON text in UTF-8, for the library's files: it
// accepts every valid JSON spelling (any whitespace, escapes, number forms,
// members in any order, an optional byte-order mark) and rejects everything
// else, including invalid UTF-8 and raw control characters in strings. It
// decodes straight into the values the caller asks for, which keeps loading a
// long history fast.
//
// Every call returns false once the reader has failed; `error()` then says
// what and where.
class JsonReader {
public:
    enum class Type { null, boolean, number, string, array, object, invalid };

    explicit JsonReader(QByteArrayView json);

    bool failed() const { return m_failed; }
    QString error() const;  // "unexpected character at offset 12", ...

    Type peek();  // the type of the next value, without reading it

    // Containers: begin, then loop while next…() is true; the loop ends at
    // the closing bracket (false, without failing) or at an error.
    bool beginArray();
    // For reading part of a long array: as if its opening bracket had been read,
    // the text starts with an element (or the closing bracket).
    void continueArray() { m_first.append(true); }
    bool nextElement();
    bool beginObject();
    bool nextMember(std::string& name);  // the member's name in UTF-8, then the colon

    bool readString(QString& text);
    // A string's text as UTF-8 bytes; fails on a lone surrogate escape, which
    // UTF-8 cannot hold (readString keeps it).
    bool readUtf8(std::string& text);
    bool readNumber(double& number);
    bool readBool(bool& flag);
    bool readNull();
    bool skipValue();

    // True when only whitespace is left.
    bool atEnd();

    // Fails the reader with a message of the caller's.
    void fail(const char* what);

private:
    void skipWhitespace();
    bool nextInContainer(char close);
    // Decodes a string's contents; `append` takes UTF-16 units or UTF-8 bytes.
    template <typename Sink>
    bool readStringInto(Sink& sink);
    bool skipValue(int depth);

    const char* m_begin;
    const char* m_pos;
    const char* m_end;
    QList<bool> m_first;  // per open container: no element read yet
    const char* m_what = nullptr;
    qsizetype m_failedAt = 0;
    bool m_failed = false;
};
