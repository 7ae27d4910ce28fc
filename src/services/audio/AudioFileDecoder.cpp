/*
 * Decodes audio files to 16 kHz mono floats. open() opens the path itself, accepts only a regular
 * file, and lets the built-in WAV reader try it first, passing the same descriptor to the FFmpeg
 * module only when that fails. Each read() pulls mono blocks from whichever decoder owns the file
 * and sends them through a StreamResampler, which is rebuilt when the block rate changes and
 * flushed at the end. decodeFile() calls read() one minute of output at a time until the end,
 * stopping once the samples exceed `limit`, and decode() turns running out of memory into an
 * ordinary error.
 */
#include "services/audio/AudioFileDecoder.h"
#include "services/audio/AudioFileReader.h"

#include "services/audio/AudioFormats.h"
#include "services/audio/AudioResampler.h"
#include "services/audio/FfmpegLibrary.h"
#include "services/audio/WavReader.h"
#include "platform/NativePath.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file, opened by us: nothing but this one regular file is ever read.
struct FileHandle {
    int fd = -1;
    int64_t size = 0;

    FileHandle() = default;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle()
    {
        if (fd >= 0) ::close(fd);
    }
};

// Opens a regular file without following it into a FIFO or a device.
std::optional<AudioError> openRegularFile(const QString& path, FileHandle& file)
{
    const QByteArray name = NativePath::encode(path);
    // A path that can't be encoded for the system is reported as not found.
    if (name.isEmpty()) return AudioError::system(ENOENT);
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
    file.fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // Only a missing file whose name has bytes that can't be read as UTF-8 gets the name error;
    // other failures keep their errno.
    if (file.fd < 0 && errno == ENOENT && NativePath::hasUnreadableBytes(path)) return AudioError::nameNotUtf8();
    if (file.fd < 0) return AudioError::system(errno);
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return AudioError::system(errno);
    // Directories, FIFOs and devices are refused here; the FileHandle destructor closes the
    // descriptor.
    if (!S_ISREG(info.st_mode)) return AudioError::unreadableFile();
    ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
    file.size = int64_t(info.st_size);
    return std::nullopt;
}

// Sample rates a real recording can have (see FfmpegModule::plausibleRate).
bool plausibleRate(int rate) { return rate >= 1000 && rate <= 1'536'000; }

// Only an unsupported status names the format; every other failure reads as an unreadable file.
AudioError errorOf(FfmpegModule::Status status)
{
    return status == FfmpegModule::Status::unsupported ? AudioError::unsupportedFormat() : AudioError::unreadableFile();
}

}  // namespace

// One open file: read by the built-in WAV reader when it can, else by FFmpeg.
// Destroyed in reverse order: the decoder before the file it reads.
struct AudioFileReader::State {
    FileHandle file;
    WavReader wav;
    std::unique_ptr<FfmpegModule::Decoder> ffmpeg;
    std::vector<float> mono;
    std::unique_ptr<StreamResampler> resampler;
    int rate = 0;
    bool drained = false;
};

AudioFileReader::AudioFileReader() = default;
AudioFileReader::~AudioFileReader() = default;

std::optional<AudioError> AudioFileReader::open(const QString& path)
{
    // The old state is dropped first, so a failed open leaves the reader at its end; the new state
    // is stored only when everything succeeded.
    m_state.reset();
    auto state = std::make_unique<State>();
    if (auto error = openRegularFile(path, state->file)) return error;
    if (!state->wav.open(state->file.fd, state->file.size)) {
        // The WAV reader may have moved the file offset, so it is reset before FFmpeg reads from
        // the start.
        if (::lseek(state->file.fd, 0, SEEK_SET) != 0) return AudioError::unreadableFile();
        const FfmpegModule::Api* ffmpeg = FfmpegLibrary::api();
        if (!ffmpeg) return AudioError::unsupportedFormat();
        const QByteArray name = QFileInfo(path).fileName().toUtf8();  // only for the extension hint
        const FfmpegModule::Status status = ffmpeg->open(state->file.fd, state->file.size, name.constData(), state->ffmpeg);
        if (status != FfmpegModule::Status::ok) return errorOf(status);
    }
    m_fileSize = state->file.size;
    m_state = std::move(state);
    return std::nullopt;
}

double AudioFileReader::progress() const
{
    // Zero before a successful open or for an empty file, and 1 once the end has been reached.
    if (!m_state || m_fileSize <= 0) return 0.0;
    if (m_state->drained) return 1.0;
    return m_state->ffmpeg ? m_state->ffmpeg->progress() : m_state->wav.progress();
}

bool AudioFileReader::atEnd() const { return !m_state || m_state->drained; }

// Resamples and appends one block of mono samples at `rate`.
std::optional<AudioError> AudioFileReader::take(int rate, std::vector<float>& out)
{
    State& s = *m_state;
    if (!plausibleRate(rate)) return AudioError::unsupportedFormat();
    // A rate change mid-file flushes the old resampler's tail into `out` before a new one starts.
    // A block at 44,100 Hz and then one at 48,000 Hz gives two resamplers in turn.
    if (!s.resampler || rate != s.rate) {
        if (s.resampler) s.resampler->finish(out);
        s.rate = rate;
        s.resampler = std::make_unique<StreamResampler>(double(rate));
    }
    s.resampler->push(s.mono.data(), s.mono.size(), out);
    return std::nullopt;
}

std::optional<AudioError> AudioFileReader::read(std::vector<float>& out, std::size_t atLeast)
{
    if (!m_state) return AudioError::unreadableFile();
    State& s = *m_state;
    const std::size_t before = out.size();
    const std::size_t target = before + atLeast;
    // Decodes whole blocks until `atLeast` new samples exist, so the last block can overshoot the
    // target.
    while (!s.drained && out.size() < target) {
        int rate = 0;
        bool end = false;
        if (s.ffmpeg) {
            const FfmpegModule::Status status = s.ffmpeg->next(s.mono, rate, end);
            if (status != FfmpegModule::Status::ok) return errorOf(status);
        } else {
            if (!s.wav.next(s.mono)) return AudioError::unreadableFile();
            rate = s.wav.rate();
            // The WAV reader signals its end with an empty block.
            end = s.mono.empty();
        }
        if (end) {
            s.drained = true;
            // Flushes the resampler's remaining samples; with no block ever taken there is none.
            if (s.resampler) s.resampler->finish(out);
            break;
        }
        if (auto error = take(rate, out)) return error;
    }
    // Totals what every read() has delivered since open().
    m_delivered += out.size() - before;
    // Something was there, yet nothing came out of it.
    const bool sawInput = !s.ffmpeg || s.ffmpeg->sawInput();
    // A file that ends having given nothing fails; a WAV always counts as input, and FFmpeg only
    // when its decoder reports that input was seen.
    if (s.drained && m_delivered == 0 && sawInput) return AudioError::unreadableFile();
    return std::nullopt;
}

namespace {

DecodedAudio failure(AudioError error)
{
    return {{}, std::move(error)};
}

DecodedAudio decodeFile(const QString& path, std::size_t limit)
{
    AudioFileReader reader;
    if (auto error = reader.open(path)) return failure(*error);
    std::vector<float> samples;
    while (!reader.atEnd()) {
        // 16,000 × 60 = 960,000 samples per call, one minute at 16 kHz.
        if (auto error = reader.read(samples, std::size_t(16000) * 60)) return failure(*error);
        // Checked after each call, so up to about one call's output past `limit` is held before
        // the decode fails.
        if (samples.size() > limit) return failure(AudioError::unreadableFile());
    }
    // Spare capacity above an eighth is returned: with 8,000,000 samples, a capacity above
    // 9,000,000 is shrunk.
    if (samples.capacity() > samples.size() + samples.size() / 8) samples.shrink_to_fit();
    return {std::move(samples), std::nullopt};
}

}  // namespace

bool AudioFileDecoder::isAllowedFormat(const char* demuxerName)
{
    return AudioFormats::isAllowed(demuxerName);
}

DecodedAudio AudioFileDecoder::decode(const QString& path, std::size_t limit)
{
    try {
        return decodeFile(path, limit);
    } catch (const std::bad_alloc&) {
        qWarning("Tovrin: not enough memory to decode %s", qUtf8Printable(QFileInfo(path).fileName()));
        return failure(AudioError::unreadableFile());
    }
}
