/*
 * Converts between a file name's raw bytes and a QString without loss: decode takes each valid
 * UTF-8 sequence as its character and any other byte as a lone low surrogate at U+DC00 plus the
 * byte; encode reverses it, and fromUrl, display and absolute build on the two.
 */
#include "platform/NativePath.h"

#include <cstdlib>
#include <unistd.h>

namespace {

constexpr char16_t keptByteBase = 0xDC00;  // byte b (0x80...0xFF) is kept as U+DC00 + b

bool isKeptByte(char16_t unit) { return unit >= keptByteBase + 0x80 && unit <= keptByteBase + 0xFF; }

// The length of the valid UTF-8 sequence at `at`, and its code point; 0 when there is none.
int validSequence(const QByteArray& bytes, qsizetype at, char32_t& codePoint)
{
    const auto byte = [&](qsizetype i) { return uchar(bytes[i]); };
    const uchar lead = byte(at);
    int length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, codePoint = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the bytes is not valid; its bytes are then kept one by one.
    if (at + length > bytes.size()) return 0;
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (byte(at + i) & 0x3F);
    }
    // Encoded surrogates such as ED A0 80 are refused, so every lone surrogate in a decoded text
    // came from a kept byte.
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (codePoint < minimum || codePoint > 0x10FFFF || surrogate) return 0;  // overlong, beyond Unicode
    return length;
}

void appendUtf8(QByteArray& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

}  // namespace

QString NativePath::decode(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        char32_t codePoint = 0;
        if (const int length = validSequence(bytes, at, codePoint)) {
            text += QString::fromUcs4(&codePoint, 1);
            at += length;
        } else {
            text += QChar(char16_t(keptByteBase + uchar(bytes[at])));
            ++at;
        }
    }
    return text;
}

QByteArray NativePath::encode(const QString& path)
{
    QByteArray out;
    out.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        // A valid pair is one character beyond U+FFFF and becomes four UTF-8 bytes.
        if (QChar::isHighSurrogate(unit) && i + 1 < path.size() && path[i + 1].isLowSurrogate()) {
            appendUtf8(out, QChar::surrogateToUcs4(unit, path[i + 1].unicode()));
            ++i;
        } else if (isKeptByte(unit)) {
            out += char(unit - keptByteBase);
        } else if (QChar::isSurrogate(unit)) {
            // Any other lone surrogate cannot be written as UTF-8, so it becomes U+FFFD (EF BF
            // BD).
            appendUtf8(out, QChar::ReplacementCharacter);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

QString NativePath::fromUrl(const QUrl& url)
{
    if (!url.isLocalFile()) return QString();
    // The path's bytes, percent-encoded in the URL exactly as they are.
    return decode(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QString NativePath::display(const QString& path)
{
    QString shown = path;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // Pairs are skipped whole because low surrogates (U+DC00...U+DFFF) overlap the kept-byte
        // range, and a pair's low half must not be replaced.
        if (shown[i].isHighSurrogate() && i + 1 < shown.size() && shown[i + 1].isLowSurrogate()) ++i;  // a pair
        else if (isKeptByte(shown[i].unicode())) shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}

QString NativePath::absolute(const QString& path)
{
    if (path.startsWith(u'/')) return path;
    // With a null buffer and size 0, glibc's getcwd allocates a buffer of the needed size, freed
    // just below; on failure the path is returned still relative.
    char* here = ::getcwd(nullptr, 0);
    if (!here) return path;
    const QByteArray folder(here);
    std::free(here);
    // The folder's bytes go through decode so a current folder with non-UTF-8 bytes still reaches
    // its file.
    return decode(folder) + (folder.endsWith('/') ? QString() : QStringLiteral("/")) + path;
}

bool NativePath::hasUnreadableBytes(const QString& path) { return path.contains(QChar::ReplacementCharacter); }
