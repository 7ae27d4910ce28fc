/*
 * Turns a settings map into INI text in memory and reads such text back through Qt's INI reader.
 * encode() splits each key at its first slash into section and key, sorts both, and writes keys
 * through appendKey and values through valueText and appendString, which escape them the way Qt's
 * reader undoes. decode() puts the text in an unnamed file, lets QSettings open it through a /proc
 * path to that descriptor, and copies out every key while the file still exists.
 */
#include "model/store/IniText.h"

#include <QDataStream>
#include <QFile>
#include <QIODevice>
#include <QDateTime>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A copy of the text for Qt's INI reader: an unnamed file (nothing is left
// behind whatever happens), or where the filesystem has none, one in memory.
// Each copy gets a modification time of its own, so that Qt never takes the
// text it cached for an earlier copy under the same path for this one.
class UnnamedCopy {
public:
    // Tries an O_TMPFILE file in `folder` first, then a memfd; when neither opens, or writing or
    // setting the times fails, the object stays invalid and decode() gives nothing.
    UnnamedCopy(const QString& folder, const QByteArray& bytes)
    {
        if (!folder.isEmpty()) m_fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (m_fd < 0) m_fd = ::memfd_create("tovrin-settings", MFD_CLOEXEC);
        if (m_fd < 0) return;
        static std::atomic<qint64> copies{0};
        // The nth copy made in the process gets n seconds after 1970 as both its access and
        // modification time.
        const timespec unique{time_t(++copies), 0};
        const timespec times[2] = {unique, unique};
        if (!writeAll(bytes) || ::futimens(m_fd, times) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~UnnamedCopy()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    UnnamedCopy(const UnnamedCopy&) = delete;
    UnnamedCopy& operator=(const UnnamedCopy&) = delete;

    bool isValid() const { return m_fd >= 0; }
    // A name that reaches the open descriptor, so Qt can open the file by path while this object
    // keeps it alive.
    QString path() const { return QStringLiteral("/proc/self/fd/%1").arg(m_fd); }

private:
    bool writeAll(const QByteArray& bytes) const
    {
        // An interrupted write is retried, a short one continues from where it stopped, and an
        // error or a write of zero bytes fails the whole copy.
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += n;
        }
        return true;
    }

    int m_fd = -1;
};

constexpr char hexDigits[] = "0123456789ABCDEF";

bool isHexDigit(char32_t ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

// A key (or a group name) as INI allows it: "/" as "\", other characters
// outside [A-Za-z0-9_.-] as %XX or %UXXXX.
void appendKey(const QString& key, QByteArray& out)
{
    for (const QChar qch : key) {
        const char16_t ch = qch.unicode();
        // A slash becomes a backslash so the name is not split into groups on reading; e.g. "a/é
        // b" is written a\%E9%20b.
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_'
                   || ch == '-' || ch == '.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += hexDigits[ch / 16];
            out += hexDigits[ch % 16];
        } else {
            out += "%U";
            // Four hex digits, most significant first: U+263A gives %U263A.
            for (int shift = 12; shift >= 0; shift -= 4) out += hexDigits[(ch >> shift) & 0xF];
        }
    }
}

// One value: C-style escapes, UTF-8 (binary forms byte by byte), in quotes
// when it holds a separator or starts or ends with a space.
void appendString(const QString& text, QByteArray& out)
{
    // Typed forms hold raw bytes as Latin-1 characters, so they are written byte by byte rather
    // than as UTF-8.
    const bool binary = text.startsWith(u"@ByteArray(") || text.startsWith(u"@Variant(") || text.startsWith(u"@DateTime(");
    const qsizetype start = out.size();
    bool needsQuotes = false;
    bool escapeNextIfHexDigit = false;
    for (const QChar qch : text) {
        const char16_t ch = qch.unicode();
        if (ch == ';' || ch == ',' || ch == '=') needsQuotes = true;
        // After a \x or \0 escape a following hex digit would be read into that escape, so it is
        // escaped too: \x1 followed by "a" gives \x1\x61, and a run of such digits is escaped one
        // by one.
        if (escapeNextIfHexDigit && isHexDigit(ch)) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfHexDigit = false;
        switch (ch) {
        case '\0': out += "\\0"; escapeNextIfHexDigit = true; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            // Control characters always become \x escapes; in typed forms every character from
            // 0x7F up does too.
            if (ch <= 0x1F || (ch >= 0x7F && binary)) {
                out += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfHexDigit = true;
            } else if (binary || ch < 0x80) {
                out += char(ch);
            } else {
                out += QString(qch).toUtf8();  // a lone surrogate half becomes "?" here and in Qt alike
            }
        }
    }
    // Quotes go around only this value's own text, from `start` on, so earlier list items and
    // separators stay outside them.
    if (needsQuotes || (start < out.size() && (out.at(start) == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

QString dataStreamForm(const QVariant& value, const char* prefix, QDataStream::Version version)
{
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(version);
        stream << value;
    }
    // Each stream byte becomes one Latin-1 character, which appendString then writes back as that
    // same byte.
    return QLatin1StringView(prefix) + QLatin1StringView(bytes) + QLatin1Char(')');
}

QString valueText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType: return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray:
        return QLatin1StringView("@ByteArray(") + QLatin1StringView(value.toByteArray()) + QLatin1Char(')');
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Float:
    case QMetaType::Double: {
        QString text = value.toString();
        // Text holding a NUL is marked as a string; text already starting with @ gets a second
        // one, "@x" becoming "@@x", so it is not read as a typed form.
        if (text.contains(QChar::Null)) return QStringLiteral("@String(") + text + QLatin1Char(')');
        if (text.startsWith(u'@')) text.prepend(u'@');
        return text;
    }
    case QMetaType::QRect: {
        const QRect r = value.toRect();
        return QStringLiteral("@Rect(%1 %2 %3 %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    case QMetaType::QSize: {
        const QSize s = value.toSize();
        return QStringLiteral("@Size(%1 %2)").arg(s.width()).arg(s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = value.toPoint();
        return QStringLiteral("@Point(%1 %2)").arg(p.x()).arg(p.y());
    }
    case QMetaType::QDateTime: return dataStreamForm(value, "@DateTime(", QDataStream::Qt_5_6);
    default: return dataStreamForm(value, "@Variant(", QDataStream::Qt_4_0);
    }
}

void appendValue(const QVariant& value, QByteArray& out)
{
    // A list of one is written as its item, as Qt does.
    const bool list = value.typeId() == QMetaType::QStringList
                      || (value.typeId() == QMetaType::QVariantList && value.toList().size() != 1);
    if (!list) return appendString(valueText(value), out);
    const QVariantList items = value.toList();
    if (items.isEmpty()) {
        out += "@Invalid()";
        return;
    }
    // Each item is escaped, and quoted if needed, on its own; items are joined by ", ".
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0) out += ", ";
        appendString(valueText(items.at(i)), out);
    }
}

}  // namespace

namespace IniText {

QByteArray encode(const QSettings::SettingsMap& map)
{
    // Section name (empty: General) → its keys, each sorted as Qt sorts them.
    QMap<QString, QSettings::SettingsMap> sections;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const qsizetype slash = it.key().indexOf(u'/');
        // Splits at the first slash only: "a/b/c" goes to section "a" as key "b/c", written b\c.
        if (slash < 0) sections[QString()].insert(it.key(), it.value());
        else sections[it.key().left(slash)].insert(it.key().mid(slash + 1), it.value());
    }
    QByteArray out;
    bool first = true;
    // QMap keeps sections sorted, so the empty name holding the top-level keys comes first.
    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        if (!first) out += '\n';
        first = false;
        QByteArray name;
        appendKey(section.key(), name);
        if (name.isEmpty()) out += "[General]";
        else if (name.compare("general", Qt::CaseInsensitive) == 0) out += "[%General]";
        else out += '[' + name + ']';
        out += '\n';
        for (auto it = section->cbegin(); it != section->cend(); ++it) {
            appendKey(it.key(), out);
            out += '=';
            appendValue(it.value(), out);
            out += '\n';
        }
    }
    return out;
}

std::optional<QSettings::SettingsMap> decode(const QByteArray& text, const QString& folder)
{
    // The copy is declared before the reader so it outlives it; closing the descriptor at the end
    // removes the unnamed file.
    const UnnamedCopy copy(folder, text);
    if (!copy.isValid()) return std::nullopt;
    const QSettings ini(copy.path(), QSettings::IniFormat);
    QSettings::SettingsMap map;
    for (const QString& key : ini.allKeys()) map.insert(key, ini.value(key));
    return map;
}

}  // namespace IniText
