#include "services/speech/ModelFileCheck.h"

#include <ggml.h>

#include <QFile>
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr uint32_t ggmlMagic = 0x67676d6c;

// Reads the file's little-endian fields in order; every read and skip is
// checked against the file's real size, so a cut-off file is caught at the
// first field it lacks. Reads go through a small window of the file: the
// vocabulary alone has tens of thousands of fields, and skips over the
// weights only move the position, so the whole walk takes a few hundred
// reads however large the file is.
class Walker {
public:
    explicit Walker(QFile& file) : m_file(file), m_size(file.size()) {}

    bool i32(int32_t& value) { return raw(&value, sizeof value); }

    bool skip(qint64 bytes)
    {
        if (bytes < 0 || bytes > m_size - m_position) return false;
        m_position += bytes;
        return true;
    }

    bool atEnd() const { return m_position == m_size; }
    qint64 position() const { return m_position; }
    qint64 size() const { return m_size; }

private:
    static constexpr qint64 windowBytes = 16 * 1024;

    bool raw(void* data, qint64 bytes)
    {
        if (bytes > m_size - m_position || !fill(bytes)) return false;
        std::memcpy(data, m_window.constData() + (m_position - m_windowStart), size_t(bytes));
        m_position += bytes;
        return true;
    }

    // Makes the window hold `bytes` bytes from the current position.
    bool fill(qint64 bytes)
    {
        if (m_position >= m_windowStart && m_position + bytes <= m_windowStart + m_window.size()) return true;
        if (!m_file.seek(m_position)) return false;
        m_window = m_file.read(std::max(bytes, windowBytes));
        m_windowStart = m_position;
        return m_window.size() >= bytes;
    }

    QFile& m_file;
    qint64 m_size;
    qint64 m_position = 0;
    QByteArray m_window;
    qint64 m_windowStart = 0;
};

QString cutAt(const Walker& walker, const char* part)
{
    return QStringLiteral("the file ends inside its %1 (at byte %2 of %3)")
        .arg(QLatin1String(part))
        .arg(walker.position())
        .arg(walker.size());
}

// A count of `width`-byte items, read and skipped.
bool skipArray(Walker& walker, int64_t count, int64_t width)
{
    return count >= 0 && count <= walker.size() / width && walker.skip(count * width);
}

std::optional<QString> walkVocabulary(Walker& walker)
{
    int32_t count = 0;
    if (!walker.i32(count) || count < 0) return cutAt(walker, "vocabulary");
    for (int32_t i = 0; i < count; ++i) {
        int32_t length = 0;
        if (!walker.i32(length) || length < 0 || !walker.skip(length)) return cutAt(walker, "vocabulary");
    }
    return std::nullopt;
}

// Every tensor: its header, its name and the data its shape and type declare.
std::optional<QString> walkTensors(Walker& walker)
{
    int tensors = 0;
    while (!walker.atEnd()) {
        int32_t dims = 0, nameLength = 0, type = 0;
        if (!walker.i32(dims) || !walker.i32(nameLength) || !walker.i32(type)) return cutAt(walker, "tensors");
        if (dims < 1 || dims > 4 || nameLength < 1 || nameLength > 4096 || type < 0 || type >= GGML_TYPE_COUNT)
            return QStringLiteral("tensor %1 has an impossible header").arg(tensors);
        int64_t elements = 1;
        int64_t rowLength = 0;
        for (int32_t d = 0; d < dims; ++d) {
            int32_t extent = 0;
            if (!walker.i32(extent)) return cutAt(walker, "tensors");
            if (extent < 1 || elements > walker.size() / extent)
                return QStringLiteral("tensor %1 has an impossible shape").arg(tensors);
            if (d == 0) rowLength = extent;
            elements *= extent;
        }
        const auto ggmlType = ggml_type(type);
        const int64_t block = ggml_blck_size(ggmlType);
        const int64_t typeSize = int64_t(ggml_type_size(ggmlType));
        if (block <= 0 || typeSize <= 0 || rowLength % block != 0)
            return QStringLiteral("tensor %1 has an unknown type").arg(tensors);
        if (!walker.skip(nameLength)) return cutAt(walker, "tensors");
        const int64_t bytes = elements / block * typeSize;
        if (!walker.skip(bytes)) return cutAt(walker, "tensor data");
        ++tensors;
    }
    if (tensors == 0) return QStringLiteral("the file holds no weights");
    return std::nullopt;
}

std::optional<QString> walk(Walker& walker, ModelFileCheck::Family family)
{
    int32_t magic = 0;
    if (!walker.i32(magic)) return cutAt(walker, "header");
    if (uint32_t(magic) != ggmlMagic) return QStringLiteral("it is not a ggml model file");

    const bool parakeet = family == ModelFileCheck::Family::parakeet;
    int32_t hparams[15] = {};
    const int hparamCount = parakeet ? 15 : 11;
    for (int i = 0; i < hparamCount; ++i)
        if (!walker.i32(hparams[i])) return cutAt(walker, "header");

    int32_t mels = 0, bins = 0;
    if (!walker.i32(mels) || !walker.i32(bins) || mels < 0 || bins < 0 ||
        !skipArray(walker, int64_t(mels) * bins, sizeof(float)))
        return cutAt(walker, "mel filters");

    if (parakeet) {
        int32_t window = 0;
        if (!walker.i32(window) || !skipArray(walker, window, sizeof(float))) return cutAt(walker, "window");
        const int32_t durations = hparams[13];
        if (!skipArray(walker, durations, sizeof(uint32_t))) return cutAt(walker, "durations");
    }

    if (auto problem = walkVocabulary(walker)) return problem;
    return walkTensors(walker);
}

}  // namespace

std::optional<QString> ModelFileCheck::problem(const QString& path, Family family)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return QStringLiteral("it can't be read: ") + file.errorString();
    Walker walker(file);
    return walk(walker, family);
}
