#include "services/audio/AudioFileDecoder.h"
#include "services/audio/AudioFileReader.h"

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

// Sample rates a real recording can have; a header claiming another is refused
// before anything is decoded (a 1 Hz "recording" would become 16,000 samples
// for every sample in the file).
constexpr int minimumRate = 1000;
constexpr int maximumRate = 1'536'000;

bool plausibleRate(int rate) { return rate >= minimumRate && rate <= maximumRate; }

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

}  // namespace

// Everything FFmpeg holds for one open file, in the order it must be freed.
struct AudioFileReader::State {
    FileSource source;
    Ffmpeg::IoContext io;
    Ffmpeg::FormatContext format;
    Ffmpeg::CodecContext codec;
    Ffmpeg::Packet packet;
    Ffmpeg::Frame frame;
    int stream = -1;
    std::vector<float> mono;
    std::unique_ptr<StreamResampler> resampler;
    int rate = 0;
    int errors = 0;
    int packets = 0;
    bool flushed = false;  // the decoder has been told the input ended
    bool drained = false;  // and has given back everything
};

AudioFileReader::AudioFileReader() = default;
AudioFileReader::~AudioFileReader() = default;

std::optional<AudioError> AudioFileReader::open(const QString& path)
{
    static std::once_flag logOnce;
    std::call_once(logOnce, [] { av_log_set_callback(&logFfmpeg); });
    m_state.reset();
    auto state = std::make_unique<State>();
    if (auto error = openRegularFile(path, state->source)) return error;

    Ffmpeg::Buffer ioBuffer(av_malloc(ioBufferSize));
    if (!ioBuffer) return AudioError::unreadableFile();
    state->io.reset(avio_alloc_context(static_cast<unsigned char*>(ioBuffer.get()), ioBufferSize, 0, &state->source,
                                       &FileSource::read, nullptr, &FileSource::seek));
    if (!state->io) return AudioError::unreadableFile();
    ioBuffer.release();  // the I/O context owns it now
    state->io->seekable = AVIO_SEEKABLE_NORMAL;

    const QByteArray url = QFileInfo(path).fileName().toUtf8();  // only for the extension hint
    const AVInputFormat* format = nullptr;
    if (av_probe_input_buffer2(state->io.get(), &format, url.constData(), nullptr, 0, 0) < 0 || !format)
        return AudioError::unreadableFile();
    if (!AudioFileDecoder::isAllowedFormat(format->name)) return AudioError::unsupportedFormat();

    AVFormatContext* rawContext = avformat_alloc_context();
    if (!rawContext) return AudioError::unreadableFile();
    rawContext->pb = state->io.get();
    rawContext->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* rawOptions = nullptr;
    av_dict_set(&rawOptions, "protocol_whitelist", "file", 0);
    av_dict_set(&rawOptions, "format_whitelist", formatWhitelist().constData(), 0);
    std::unique_ptr<AVDictionary, Ffmpeg::DictionaryDeleter> options(rawOptions);
    {
        AVDictionary* opts = options.release();
        const int opened = avformat_open_input(&rawContext, url.constData(), format, &opts);  // frees the context on failure
        options.reset(opts);
        if (opened < 0) return AudioError::unreadableFile();
    }
    state->format.reset(rawContext);
    if (avformat_find_stream_info(state->format.get(), nullptr) < 0) return AudioError::unreadableFile();

    const AVCodec* decoder = nullptr;
    state->stream = av_find_best_stream(state->format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (state->stream < 0 || !decoder) return AudioError::unsupportedFormat();
    for (unsigned i = 0; i < state->format->nb_streams; ++i)
        if (int(i) != state->stream) state->format->streams[i]->discard = AVDISCARD_ALL;
    AVStream* stream = state->format->streams[state->stream];
    // Refused before anything is allocated for the audio itself.
    if (!plausibleRate(stream->codecpar->sample_rate)) return AudioError::unsupportedFormat();

    state->codec.reset(avcodec_alloc_context3(decoder));
    if (!state->codec || avcodec_parameters_to_context(state->codec.get(), stream->codecpar) < 0)
        return AudioError::unsupportedFormat();
    state->codec->pkt_timebase = stream->time_base;
    if (avcodec_open2(state->codec.get(), decoder, nullptr) < 0) return AudioError::unsupportedFormat();

    state->packet.reset(av_packet_alloc());
    state->frame.reset(av_frame_alloc());
    if (!state->packet || !state->frame) return AudioError::unreadableFile();
    m_fileSize = state->source.size;
    m_state = std::move(state);
    return std::nullopt;
}

double AudioFileReader::progress() const
{
    if (!m_state || m_fileSize <= 0) return 0.0;
    if (m_state->drained) return 1.0;
    const int64_t position = avio_tell(m_state->io.get());
    return std::clamp(double(position) / double(m_fileSize), 0.0, 1.0);
}

bool AudioFileReader::atEnd() const { return !m_state || m_state->drained; }

// Mixes, resamples and appends one decoded frame.
std::optional<AudioError> AudioFileReader::take(const AVFrame& frame, std::vector<float>& out)
{
    State& s = *m_state;
    if (!plausibleRate(frame.sample_rate)) return AudioError::unsupportedFormat();
    if (!mixToMono(frame, s.mono)) return AudioError::unsupportedFormat();
    if (!s.resampler || frame.sample_rate != s.rate) {
        if (s.resampler) s.resampler->finish(out);
        s.rate = frame.sample_rate;
        s.resampler = std::make_unique<StreamResampler>(double(s.rate));
    }
    s.resampler->push(s.mono.data(), s.mono.size(), out);
    return std::nullopt;
}

// Takes every frame the decoder has ready; false when it wants more input.
std::optional<AudioError> AudioFileReader::drain(std::vector<float>& out, bool& wantsInput)
{
    State& s = *m_state;
    wantsInput = false;
    for (;;) {
        const int status = avcodec_receive_frame(s.codec.get(), s.frame.get());
        if (status == AVERROR(EAGAIN)) {
            wantsInput = true;
            return std::nullopt;
        }
        if (status == AVERROR_EOF) {
            s.drained = true;
            if (s.resampler) s.resampler->finish(out);
            return std::nullopt;
        }
        if (status < 0) {
            ++s.errors;  // a damaged packet: skip it, as players do
            if (!s.flushed) {
                wantsInput = true;
                return std::nullopt;
            }
            if (s.errors < 1000) continue;
            s.drained = true;  // a decoder that keeps failing at the end
            if (s.resampler) s.resampler->finish(out);
            return std::nullopt;
        }
        const std::optional<AudioError> error = take(*s.frame, out);
        av_frame_unref(s.frame.get());
        if (error) return error;
    }
}

std::optional<AudioError> AudioFileReader::read(std::vector<float>& out, std::size_t atLeast)
{
    if (!m_state) return AudioError::unreadableFile();
    State& s = *m_state;
    const std::size_t before = out.size();
    const std::size_t target = before + atLeast;
    while (!s.drained && out.size() < target) {
        bool wantsInput = false;
        if (auto error = drain(out, wantsInput)) return error;
        if (!wantsInput) continue;
        if (s.flushed) {  // wants input after the end: there is no more
            s.drained = true;
            if (s.resampler) s.resampler->finish(out);
            break;
        }
        const int read = av_read_frame(s.format.get(), s.packet.get());
        if (read == AVERROR_EOF || (read < 0 && !(read == AVERROR_INVALIDDATA && ++s.errors < 1000))) {
            avcodec_send_packet(s.codec.get(), nullptr);  // the end of what can be read
            s.flushed = true;
            continue;
        }
        if (read < 0) continue;  // damaged data: look for the next packet
        if (s.packet->stream_index == s.stream) {
            ++s.packets;
            if (avcodec_send_packet(s.codec.get(), s.packet.get()) < 0) ++s.errors;
        }
        av_packet_unref(s.packet.get());
    }
    m_delivered += out.size() - before;
    if (s.drained && m_delivered == 0 && (s.errors > 0 || s.packets > 0)) return AudioError::unreadableFile();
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
        if (auto error = reader.read(samples, std::size_t(16000) * 60)) return failure(*error);
        if (samples.size() > limit) return failure(AudioError::unreadableFile());
    }
    if (samples.capacity() > samples.size() + samples.size() / 8) samples.shrink_to_fit();
    return {std::move(samples), std::nullopt};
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
