/*
 * Decodes plain integer and float WAV audio from a file descriptor without a decoder library.
 * open() stores the descriptor and size, then readHeader() walks the RIFF chunks, takes channels,
 * rate, frame size and encoding from the first fmt chunk, and stops at the data chunk with the
 * descriptor on its first sample. next() then reads blocks of whole frames into the reused m_block
 * buffer, and mix() turns each block to mono through SampleMixing. m_dataLeft links the two
 * stages: set from the data chunk's size, then counted down by next() until it reaches zero.
 */
#include "services/audio/WavReader.h"

#include "services/audio/SampleMixing.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// At 2 channels of 16 bits (4 bytes a frame), one block is 65,536 bytes.
constexpr int framesPerBlock = 16384;
constexpr int maximumChannels = 64;
constexpr uint16_t formatPcm = 1;
constexpr uint16_t formatFloat = 3;
constexpr uint16_t formatExtensible = 0xFFFE;
// The tail of the subformat GUID of the extensible header (its first four
// bytes are the format code).
constexpr uint8_t guidTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Fields are read byte by byte as little-endian, so the result does not depend on the buffer's
// alignment.
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// Samples are copied as they lie in the file.
static_assert(std::endian::native == std::endian::little);

}  // namespace

bool WavReader::open(int fd, int64_t fileSize)
{
    m_fd = fd;
    m_fileSize = fileSize;
    return readHeader();
}

// Loops over short reads and EINTR; an error or an early end of file gives false, so a truncated
// header is refused rather than half read.
bool WavReader::readExactly(void* data, std::size_t bytes)
{
    auto* target = static_cast<uint8_t*>(data);
    while (bytes > 0) {
        const ssize_t n = ::read(m_fd, target, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        target += n;
        bytes -= std::size_t(n);
    }
    return true;
}

bool WavReader::readHeader()
{
    uint8_t riff[12];
    if (!readExactly(riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    // Counts the bytes consumed from the file's start, so that chunk sizes can be checked against
    // what the file really holds.
    int64_t position = 12;
    bool haveFormat = false;
    for (;;) {
        uint8_t chunk[8];
        if (!readExactly(chunk, sizeof chunk)) return false;
        position += 8;
        const int64_t size = u32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            // A streamed file's unknown size (0 or the largest value) is FFmpeg's to guess.
            if (!haveFormat || size == 0 || size == 0xFFFFFFFF) return false;
            // The data size is clipped to the file and rounded down to whole frames: a claim of
            // 1,000,000 bytes at position 44 in a 500,044-byte file with 6-byte frames leaves
            // 499,998. haveFormat guarantees m_frameBytes is nonzero here.
            const int64_t available = std::min<int64_t>(size, m_fileSize - position);
            m_dataLeft = available / m_frameBytes * m_frameBytes;
            return m_dataLeft > 0;
        }
        // Only the first fmt chunk is read; any later one takes the skipping branch.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
            // At least the 16 bytes of fixed fields, and at most what the stack buffer holds.
            if (size < 16 || size > 1024) return false;
            uint8_t format[1024];
            if (!readExactly(format, std::size_t(size))) return false;
            uint16_t code = u16(format);
            const int channels = u16(format + 2);
            const int64_t rate = u32(format + 4);
            const int blockAlign = u16(format + 12);
            const int bits = u16(format + 14);
            if (code == formatExtensible) {
                // The extensible header needs 40 bytes to reach its subformat; the subformat's
                // first four bytes carry the real format code, which must fit in 16 bits.
                if (size < 40 || std::memcmp(format + 28, guidTail, sizeof guidTail) != 0 || u32(format + 24) > 0xFFFF)
                    return false;
                code = uint16_t(u32(format + 24));
            }
            if (code == formatPcm && bits == 8) m_encoding = Encoding::u8;
            else if (code == formatPcm && bits == 16) m_encoding = Encoding::s16;
            else if (code == formatPcm && bits == 24) m_encoding = Encoding::s24;
            else if (code == formatPcm && bits == 32) m_encoding = Encoding::s32;
            else if (code == formatFloat && bits == 32) m_encoding = Encoding::f32;
            else if (code == formatFloat && bits == 64) m_encoding = Encoding::f64;
            else return false;
            // Sample rates a real recording can have; FFmpeg judges the rest.
            if (channels < 1 || channels > maximumChannels || rate < 1000 || rate > 1'536'000) return false;
            // The frame size must match the fields: 2 channels of 24 bits must say 6 bytes. This
            // also makes m_frameBytes at least 1.
            if (blockAlign != channels * bits / 8) return false;
            m_channels = channels;
            m_rate = int(rate);
            m_frameBytes = blockAlign;
            haveFormat = true;
            position += size;
        } else {
            // Skipped chunks are sought over, not read; the size check keeps a skip from passing
            // the file's end.
            if (size > m_fileSize - position) return false;
            if (::lseek(m_fd, off_t(size), SEEK_CUR) < 0) return false;
            position += size;
        }
        if (size % 2 == 1) {  // chunks are padded to an even length
            uint8_t pad;
            if (!readExactly(&pad, 1)) return false;
            ++position;
        }
    }
}

// The descriptor's offset includes the header, so progress starts above zero and reaches 1 at the
// end of the data.
double WavReader::progress() const
{
    if (m_fileSize <= 0) return 0.0;
    const int64_t position = ::lseek(m_fd, 0, SEEK_CUR);
    return position < 0 ? 0.0 : std::clamp(double(position) / double(m_fileSize), 0.0, 1.0);
}

void WavReader::mix(const uint8_t* data, int frames, float* out) const
{
    using namespace SampleMixing;
    const std::size_t samples = std::size_t(frames) * std::size_t(m_channels);
    // The bytes are copied into a typed vector first, so m_block never has to be aligned for T;
    // 8-bit data is mixed straight from the bytes.
    auto mixAs = [&]<typename T>(T*) {
        std::vector<T> values(samples);
        std::memcpy(values.data(), data, samples * sizeof(T));
        mixInterleaved(values.data(), frames, m_channels, out);
    };
    switch (m_encoding) {
    case Encoding::u8: mixInterleaved(data, frames, m_channels, out); return;
    case Encoding::s16: mixAs(static_cast<int16_t*>(nullptr)); return;
    case Encoding::s32: mixAs(static_cast<int32_t*>(nullptr)); return;
    case Encoding::f32: mixAs(static_cast<float*>(nullptr)); return;
    case Encoding::f64: mixAs(static_cast<double*>(nullptr)); return;
    case Encoding::s24: {
        // As FFmpeg decodes it: the 24 bits at the top of a 32-bit sample.
        std::vector<int32_t> values(samples);
        for (std::size_t i = 0; i < samples; ++i) {
            const uint8_t* p = data + i * 3;
            // Bytes 0x01 0x02 0x03 become 0x03020100: the sample moves up 8 bits, and its top byte
            // carries the sign.
            values[i] = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24);
        }
        mixInterleaved(values.data(), frames, m_channels, out);
        return;
    }
    }
}

bool WavReader::next(std::vector<float>& mono)
{
    mono.clear();
    if (m_dataLeft <= 0) return true;
    // Both values are multiples of m_frameBytes, so a block always holds whole frames.
    const int64_t bytes = std::min<int64_t>(m_dataLeft, int64_t(framesPerBlock) * m_frameBytes);
    m_block.resize(std::size_t(bytes));
    std::size_t got = 0;
    while (got < m_block.size()) {
        const ssize_t n = ::read(m_fd, m_block.data() + got, m_block.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;  // the file got shorter meanwhile: its end is here
        got += std::size_t(n);
    }
    // Bytes of a trailing partial frame are dropped.
    const int frames = int(got / std::size_t(m_frameBytes));
    // A short read ends the data, so the next call returns an empty block.
    m_dataLeft = got < m_block.size() ? 0 : m_dataLeft - bytes;
    mono.resize(std::size_t(frames));
    mix(m_block.data(), frames, mono.data());
    return true;
}
