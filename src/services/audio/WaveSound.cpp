#include "services/audio/WaveSound.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace {

constexpr quint16 pcmFormat = 1;

quint32 u32(const char* at) { return qFromLittleEndian<quint32>(at); }
quint16 u16(const char* at) { return qFromLittleEndian<quint16>(at); }

}  // namespace

std::optional<WaveSound> WaveSound::fromWav(const QByteArray& file)
{
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE") return std::nullopt;
    const char* data = file.constData();
    const qsizetype size = file.size();
    bool formatSeen = false;
    WaveSound result;
    for (qsizetype at = 12; at + 8 <= size;) {
        const QByteArray id = file.mid(at, 4);
        const quint32 length = u32(data + at + 4);
        const qsizetype body = at + 8;
        if (quint64(length) > quint64(size - body)) {
            if (id != "data" || !formatSeen) return std::nullopt;
        }
        const qsizetype available = std::min<qsizetype>(qsizetype(length), size - body);
        if (id == "fmt ") {
            if (available < 16) return std::nullopt;
            if (u16(data + body) != pcmFormat || u16(data + body + 14) != 16) return std::nullopt;
            result.channels = u16(data + body + 2);
            result.rate = int(u32(data + body + 4));
            if (result.channels < 1 || result.channels > 8 || result.rate < 1000 || result.rate > 384000)
                return std::nullopt;
            formatSeen = true;
        } else if (id == "data") {
            if (!formatSeen) return std::nullopt;
            const qsizetype frameBytes = qsizetype(result.channels) * 2;
            result.samples = file.mid(body, available - available % frameBytes);
            if (result.samples.isEmpty()) return std::nullopt;
            return result;
        }
        at = body + available + (available & 1);  // chunks are padded to even lengths
    }
    return std::nullopt;
}

WaveSound WaveSound::scaled(float factor) const
{
    WaveSound copy = *this;
    char* bytes = copy.samples.data();
    for (qsizetype at = 0; at + 1 < copy.samples.size(); at += 2) {
        const float value = float(qFromLittleEndian<qint16>(bytes + at)) * factor;
        qToLittleEndian<qint16>(qint16(std::clamp(std::lround(value), -32768L, 32767L)), bytes + at);
    }
    return copy;
}
