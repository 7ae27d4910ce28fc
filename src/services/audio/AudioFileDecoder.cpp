#include "services/audio/AudioFileDecoder.h"

#include "services/audio/AudioResampler.h"
#include "services/audio/FfmpegHandles.h"

#include <QByteArrayList>
#include <QDebug>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/samplefmt.h>
}

namespace {

// Containers that carry their media inside the file. Playlists and formats
// that name other files or network addresses (hls, concat, dash, sdp, rtsp,
// image sequences, ...) are left out on purpose.
constexpr std::array allowedFormats = {
    "wav", "w64", "aiff", "caf", "au", "flac", "mp3", "aac", "loas", "ac3", "eac3", "dts", "truehd", "mlp",
    "ogg", "matroska,webm", "mov,mp4,m4a,3gp,3g2,mj2", "asf", "avi", "flv", "mpegts", "mpeg",
    "amr", "amrnb", "amrwb", "wv", "ape", "tta", "tak", "mpc", "mpc8", "dsf", "xwma", "voc", "gsm",
};

// The allowed formats as FFmpeg takes a format whitelist: joined by commas.
const QByteArray& formatWhitelist()
{
    static const QByteArray list = [] {
        QByteArrayList names;
        for (const char* name : allowedFormats) names.append(name);
        return names.join(',');
    }();
    return list;
}

constexpr int ioBufferSize = 64 * 1024;

// The file as FFmpeg reads it: our own descriptor, so nothing but this one
// regular file is ever opened on its behalf.
struct FileSource {
    int fd = -1;
    int64_t size = 0;

    ~FileSource()
    {
        if (fd >= 0) ::close(fd);
    }

    static int read(void* opaque, uint8_t* buffer, int size)
    {
        auto* self = static_cast<FileSource*>(opaque);
        for (;;) {
            const ssize_t n = ::read(self->fd, buffer, std::size_t(size));
            if (n > 0) return int(n);
            if (n == 0) return AVERROR_EOF;
            if (errno != EINTR) return AVERROR(errno);
        }
    }

    static int64_t seek(void* opaque, int64_t offset, int whence)
    {
        auto* self = static_cast<FileSource*>(opaque);
        if (whence & AVSEEK_SIZE) return self->size;
        const off_t result = ::lseek(self->fd, off_t(offset), whence & ~AVSEEK_FORCE);
        return result < 0 ? AVERROR(errno) : int64_t(result);
    }
};

// Opens a regular file without following it into a FIFO or a device.
std::optional<AudioError> openRegularFile(const QString& path, FileSource& source)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty()) return AudioError::system(ENOENT);
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
    source.fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (source.fd < 0) return AudioError::system(errno);
    struct stat info {};
    if (::fstat(source.fd, &info) != 0) return AudioError::system(errno);
    if (!S_ISREG(info.st_mode)) return AudioError::unreadableFile();
    ::fcntl(source.fd, F_SETFL, ::fcntl(source.fd, F_GETFL) & ~O_NONBLOCK);
    source.size = int64_t(info.st_size);
    return std::nullopt;
}

template <typename T>
float toFloat(T value)
{
    if constexpr (std::is_same_v<T, uint8_t>) return (float(value) - 128.0f) / 128.0f;
    else if constexpr (std::is_same_v<T, int16_t>) return float(value) / 32768.0f;
    else if constexpr (std::is_same_v<T, int32_t>) return float(double(value) / 2147483648.0);
    else if constexpr (std::is_same_v<T, int64_t>) return float(double(value) / 9223372036854775808.0);
    else return float(value);
}

template <typename T>
void mixFrame(const AVFrame& frame, int channels, bool planar, float* out)
{
    const int n = frame.nb_samples;
    if (channels == 1) {
        const auto* in = reinterpret_cast<const T*>(frame.extended_data[0]);
        for (int i = 0; i < n; ++i) out[i] = toFloat(in[i]);
        return;
    }
    std::fill(out, out + n, 0.0f);
    if (planar) {
        for (int c = 0; c < channels; ++c) {
            const auto* in = reinterpret_cast<const T*>(frame.extended_data[c]);
            for (int i = 0; i < n; ++i) out[i] += toFloat(in[i]);
        }
    } else {
        const auto* in = reinterpret_cast<const T*>(frame.extended_data[0]);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c) out[i] += toFloat(in[std::size_t(i) * std::size_t(channels) + std::size_t(c)]);
    }
    const auto count = float(channels);
    for (int i = 0; i < n; ++i) out[i] /= count;
}

// Mixes one decoded frame to mono float (the plain mean of its channels).
bool mixToMono(const AVFrame& frame, std::vector<float>& mono)
{
    const int channels = frame.ch_layout.nb_channels;
    if (channels <= 0 || frame.nb_samples <= 0) return false;
    mono.resize(std::size_t(frame.nb_samples));
    const auto format = AVSampleFormat(frame.format);
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8: mixFrame<uint8_t>(frame, channels, planar, mono.data()); return true;
    case AV_SAMPLE_FMT_S16: mixFrame<int16_t>(frame, channels, planar, mono.data()); return true;
    case AV_SAMPLE_FMT_S32: mixFrame<int32_t>(frame, channels, planar, mono.data()); return true;
    case AV_SAMPLE_FMT_S64: mixFrame<int64_t>(frame, channels, planar, mono.data()); return true;
    case AV_SAMPLE_FMT_FLT: mixFrame<float>(frame, channels, planar, mono.data()); return true;
    case AV_SAMPLE_FMT_DBL: mixFrame<double>(frame, channels, planar, mono.data()); return true;
    default: return false;
    }
}

// Large output buffers are fresh memory that is written once: with 2 MiB
// pages the kernel takes one fault where it would take 512 (on some virtual
// machines that alone costs more than decoding an MP3).
void preferHugePages(void* data, std::size_t bytes)
{
    constexpr std::uintptr_t page = 4096;
    if (bytes < (std::size_t(4) << 20)) return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Decoded frames go through here: mixed, resampled, appended, and bounded.
class Sink {
public:
    Sink(int64_t expectedSamples, std::size_t limit) : m_limit(limit)
    {
        // The container's duration is only a hint (and may lie): reserve for at most an hour.
        if (expectedSamples > 0) {
            out.reserve(std::size_t(std::min<int64_t>(expectedSamples + expectedSamples / 64 + 4096, 3600 * 16000)));
            preferHugePages(out.data(), out.capacity() * sizeof(float));
        }
    }

    // False when the output would grow past the limit or the frame can't be read.
    bool take(const AVFrame& frame)
    {
        if (!mixToMono(frame, m_mono)) return false;
        if (!m_resampler || frame.sample_rate != m_rate) {
            if (m_resampler) m_resampler->finish(out);
            m_rate = frame.sample_rate;
            m_resampler = std::make_unique<StreamResampler>(double(m_rate));
        }
        m_resampler->push(m_mono.data(), m_mono.size(), out);
        return !tooLong();
    }

    bool finish()
    {
        if (m_resampler) m_resampler->finish(out);
        return !tooLong();
    }

    bool tooLong() const { return out.size() > m_limit; }

    std::vector<float> out;

private:
    std::size_t m_limit;
    std::vector<float> m_mono;
    std::unique_ptr<StreamResampler> m_resampler;
    int m_rate = 0;
};

enum class Step { more, done, failed, tooLong };

Step drain(AVCodecContext* codec, AVFrame* frame, Sink& sink, int& errors)
{
    for (;;) {
        const int status = avcodec_receive_frame(codec, frame);
        if (status == AVERROR(EAGAIN)) return Step::more;
        if (status == AVERROR_EOF) return Step::done;
        if (status < 0) {
            ++errors;  // a damaged packet: skip it, as players do
            return Step::more;
        }
        const bool kept = sink.take(*frame);
        av_frame_unref(frame);
        if (!kept) return sink.tooLong() ? Step::tooLong : Step::failed;
    }
}

// FFmpeg's own errors, as our log lines; its warnings and chatter are dropped.
void logFfmpeg(void* context, int level, const char* format, va_list arguments)
{
    if (level > AV_LOG_ERROR) return;
    char line[1024];
    int prefix = 1;
    av_log_format_line2(context, level, format, arguments, line, sizeof line, &prefix);
    QByteArray text(line);
    qWarning("Tovrin: FFmpeg: %s", text.trimmed().constData());
}

DecodedAudio failure(AudioError error)
{
    return {{}, std::move(error)};
}

DecodedAudio decodeFile(const QString& path, std::size_t limit)
{
    static std::once_flag logOnce;
    std::call_once(logOnce, [] { av_log_set_callback(&logFfmpeg); });
    FileSource source;
    if (auto error = openRegularFile(path, source)) return failure(*error);

    Ffmpeg::Buffer ioBuffer(av_malloc(ioBufferSize));
    if (!ioBuffer) return failure(AudioError::unreadableFile());
    Ffmpeg::IoContext io(avio_alloc_context(static_cast<unsigned char*>(ioBuffer.get()), ioBufferSize, 0, &source,
                                            &FileSource::read, nullptr, &FileSource::seek));
    if (!io) return failure(AudioError::unreadableFile());
    ioBuffer.release();  // the I/O context owns it now
    io->seekable = AVIO_SEEKABLE_NORMAL;

    const QByteArray url = QFileInfo(path).fileName().toUtf8();  // only for the extension hint
    const AVInputFormat* format = nullptr;
    if (av_probe_input_buffer2(io.get(), &format, url.constData(), nullptr, 0, 0) < 0 || !format)
        return failure(AudioError::unreadableFile());
    if (!AudioFileDecoder::isAllowedFormat(format->name)) return failure(AudioError::unsupportedFormat());

    AVFormatContext* rawContext = avformat_alloc_context();
    if (!rawContext) return failure(AudioError::unreadableFile());
    rawContext->pb = io.get();
    rawContext->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* rawOptions = nullptr;
    av_dict_set(&rawOptions, "protocol_whitelist", "file", 0);
    av_dict_set(&rawOptions, "format_whitelist", formatWhitelist().constData(), 0);
    std::unique_ptr<AVDictionary, Ffmpeg::DictionaryDeleter> options(rawOptions);
    {
        AVDictionary* opts = options.release();
        const int opened = avformat_open_input(&rawContext, url.constData(), format, &opts);  // frees the context on failure
        options.reset(opts);
        if (opened < 0) return failure(AudioError::unreadableFile());
    }
    Ffmpeg::FormatContext context(rawContext);
    if (avformat_find_stream_info(context.get(), nullptr) < 0) return failure(AudioError::unreadableFile());

    const AVCodec* decoder = nullptr;
    const int streamIndex = av_find_best_stream(context.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (streamIndex < 0 || !decoder) return failure(AudioError::unsupportedFormat());
    for (unsigned i = 0; i < context->nb_streams; ++i)
        if (int(i) != streamIndex) context->streams[i]->discard = AVDISCARD_ALL;
    AVStream* stream = context->streams[streamIndex];

    Ffmpeg::CodecContext codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0)
        return failure(AudioError::unsupportedFormat());
    codec->pkt_timebase = stream->time_base;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0) return failure(AudioError::unsupportedFormat());

    int64_t expected = 0;
    if (context->duration > 0 && context->duration != AV_NOPTS_VALUE)
        expected = av_rescale(context->duration, speechSampleRate, AV_TIME_BASE);
    Sink sink(expected, limit);
    Ffmpeg::Packet packet(av_packet_alloc());
    Ffmpeg::Frame frame(av_frame_alloc());
    if (!packet || !frame) return failure(AudioError::unreadableFile());

    int errors = 0;
    int packets = 0;
    for (;;) {
        const int read = av_read_frame(context.get(), packet.get());
        if (read == AVERROR_EOF) break;
        if (read < 0) {
            if (read == AVERROR_INVALIDDATA && ++errors < 1000) continue;  // damaged data: look for the next packet
            break;  // the end of what can be read
        }
        if (packet->stream_index == streamIndex) {
            ++packets;
            if (avcodec_send_packet(codec.get(), packet.get()) < 0) ++errors;
            av_packet_unref(packet.get());
            const Step step = drain(codec.get(), frame.get(), sink, errors);
            if (step == Step::tooLong) return failure(AudioError::unreadableFile());
            if (step == Step::failed) return failure(AudioError::unsupportedFormat());
        } else {
            av_packet_unref(packet.get());
        }
    }
    avcodec_send_packet(codec.get(), nullptr);
    const Step last = drain(codec.get(), frame.get(), sink, errors);
    if (last == Step::tooLong || !sink.finish()) return failure(AudioError::unreadableFile());
    if (last == Step::failed) return failure(AudioError::unsupportedFormat());
    if (sink.out.empty() && (errors > 0 || packets > 0)) return failure(AudioError::unreadableFile());
    if (sink.out.capacity() > sink.out.size() + sink.out.size() / 8) sink.out.shrink_to_fit();
    return {std::move(sink.out), std::nullopt};
}

}  // namespace

bool AudioFileDecoder::isAllowedFormat(const char* demuxerName)
{
    if (!demuxerName) return false;
    const std::string_view name(demuxerName);
    return std::find(allowedFormats.begin(), allowedFormats.end(), name) != allowedFormats.end();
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
