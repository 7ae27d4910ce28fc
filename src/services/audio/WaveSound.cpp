/*
 * Turns a WAV file held in memory into a mono WaveSound. The bytes are written to an anonymous
 * memfd and rewound, so that WavReader can read them through a descriptor; fromWav() then collects
 * blocks until an empty one. Any failure gives nothing. scaled() returns a copy with each sample
 * multiplied.
 */
#include "services/audio/WaveSound.h"

#include "services/audio/WavReader.h"

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The bytes as an anonymous in-memory file, for the descriptor-based reader.
class MemoryFile {
public:
    // A failed write or rewind closes the descriptor, so fd() returns -1, which fromWav() treats
    // as failure.
    explicit MemoryFile(const QByteArray& bytes) : m_fd(memfd_create("tovrin-sound", MFD_CLOEXEC))
    {
        if (m_fd < 0) return;
        qsizetype written = 0;
        while (written < bytes.size()) {
            const ssize_t n = ::write(m_fd, bytes.constData() + written, std::size_t(bytes.size() - written));
            if (n <= 0) {
                close();
                return;
            }
            written += n;
        }
        // WavReader reads the header from the current offset, which is the end of the written data
        // until this rewind.
        if (::lseek(m_fd, 0, SEEK_SET) != 0) close();
    }
    ~MemoryFile() { close(); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    int fd() const { return m_fd; }

private:
    void close()
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

    int m_fd;
};

}  // namespace

std::optional<WaveSound> WaveSound::fromWav(const QByteArray& file)
{
    MemoryFile memory(file);
    WavReader reader;
    if (memory.fd() < 0 || !reader.open(memory.fd(), file.size())) return std::nullopt;
    WaveSound sound{reader.rate(), {}};
    std::vector<float> block;
    // The loop stops at the first empty block, which marks the end; a read error throws away
    // everything collected so far.
    do {
        if (!reader.next(block)) return std::nullopt;
        sound.samples.insert(sound.samples.end(), block.begin(), block.end());
    } while (!block.empty());
    if (sound.samples.empty()) return std::nullopt;
    return sound;
}

WaveSound WaveSound::scaled(float factor) const
{
    WaveSound copy = *this;
    for (float& sample : copy.samples) sample *= factor;
    return copy;
}
