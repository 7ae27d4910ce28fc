#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Reads plain PCM WAV files (8, 16, 24 or 32-bit integer, 32 or 64-bit float,
// any number of channels, also in the extensible header) without FFmpeg, a
// block at a time, mixed to mono: the common case of a transcribed file needs
// no decoder library at all. Anything else in a RIFF/WAVE file (compressed
// formats, RF64, a missing or empty data size, an implausible rate) is left to
// FFmpeg: open() answers false and the file is untouched by it.
class WavReader {
public:
    // Reads the header of the open file `fd` (from its start); true when this
    // reader can decode it. The descriptor stays the caller's.
    bool open(int fd, int64_t fileSize);

    int rate() const { return m_rate; }

    // The next block of samples, mixed to mono, into `mono` (replacing its
    // contents); empty at the end. False when the file can't be read.
    bool next(std::vector<float>& mono);

    double progress() const;

private:
    enum class Encoding { u8, s16, s24, s32, f32, f64 };

    bool readHeader();
    bool readExactly(void* data, std::size_t bytes);
    void mix(const uint8_t* data, int frames, float* out) const;

    int m_fd = -1;
    int64_t m_fileSize = 0;
    int64_t m_dataLeft = 0;  // bytes of whole frames still to read
    int m_rate = 0;
    int m_channels = 0;
    int m_frameBytes = 0;
    Encoding m_encoding = Encoding::s16;
    std::vector<uint8_t> m_block;
};
