// The FFmpeg side of reading audio and movie files: the container is opened
// through the program's own file descriptor (nothing else is ever opened on
// its behalf), only in the allowed formats, and each decoded frame comes back
// mixed to mono at its own rate.
#include "FfmpegHandles.h"
#include "FfmpegModule.h"

#include "services/audio/AudioFormats.h"
#include "services/audio/SampleMixing.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QtGlobal>
#include <cerrno>
#include <mutex>
#include <unistd.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/samplefmt.h>
}

using FfmpegModule::Status;

namespace {

constexpr int ioBufferSize = 64 * 1024;

// The allowed formats as FFmpeg takes a format whitelist: joined by commas.
const QByteArray& formatWhitelist()
{
    static const QByteArray list = [] {
        QByteArrayList names;
        for (const char* name : AudioFormats::allowed) names.append(name);
        return names.join(',');
    }();
    return list;
}

// The file as FFmpeg reads it.
struct FileSource {
    int fd = -1;
    int64_t size = 0;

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

// Mixes one decoded frame to mono float.
bool mixToMono(const AVFrame& frame, std::vector<float>& mono)
{
    using namespace SampleMixing;
    const int channels = frame.ch_layout.nb_channels;
    const int n = frame.nb_samples;
    if (channels <= 0 || n <= 0) return false;
    mono.resize(std::size_t(n));
    const auto format = AVSampleFormat(frame.format);
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    auto mix = [&]<typename T>(T*) {
        if (planar) mixPlanar(reinterpret_cast<const T* const*>(frame.extended_data), n, channels, mono.data());
        else mixInterleaved(reinterpret_cast<const T*>(frame.extended_data[0]), n, channels, mono.data());
        return true;
    };
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8: return mix(static_cast<uint8_t*>(nullptr));
    case AV_SAMPLE_FMT_S16: return mix(static_cast<int16_t*>(nullptr));
    case AV_SAMPLE_FMT_S32: return mix(static_cast<int32_t*>(nullptr));
    case AV_SAMPLE_FMT_S64: return mix(static_cast<int64_t*>(nullptr));
    case AV_SAMPLE_FMT_FLT: return mix(static_cast<float*>(nullptr));
    case AV_SAMPLE_FMT_DBL: return mix(static_cast<double*>(nullptr));
    default: return false;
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

class FfmpegDecoder final : public FfmpegModule::Decoder {
public:
    Status open(int fd, int64_t size, const char* name);
    Status next(std::vector<float>& mono, int& rate, bool& end) override;
    double progress() const override;
    bool sawInput() const override { return m_errors > 0 || m_packets > 0; }

private:
    Status receive(std::vector<float>& mono, int& rate, bool& end, bool& wantsInput);

    // In the order they must be freed.
    FileSource m_source;
    Ffmpeg::IoContext m_io;
    Ffmpeg::FormatContext m_format;
    Ffmpeg::CodecContext m_codec;
    Ffmpeg::Packet m_packet;
    Ffmpeg::Frame m_frame;
    int m_stream = -1;
    int m_errors = 0;
    int m_packets = 0;
    bool m_flushed = false;  // the decoder has been told the input ended
    bool m_drained = false;  // and has given back everything
};

Status FfmpegDecoder::open(int fd, int64_t size, const char* name)
{
    m_source.fd = fd;
    m_source.size = size;
    Ffmpeg::Buffer ioBuffer(av_malloc(ioBufferSize));
    if (!ioBuffer) return Status::unreadable;
    m_io.reset(avio_alloc_context(static_cast<unsigned char*>(ioBuffer.get()), ioBufferSize, 0, &m_source,
                                  &FileSource::read, nullptr, &FileSource::seek));
    if (!m_io) return Status::unreadable;
    ioBuffer.release();  // the I/O context owns it now
    m_io->seekable = AVIO_SEEKABLE_NORMAL;

    const AVInputFormat* format = nullptr;
    if (av_probe_input_buffer2(m_io.get(), &format, name, nullptr, 0, 0) < 0 || !format) return Status::unreadable;
    if (!AudioFormats::isAllowed(format->name)) return Status::unsupported;

    AVFormatContext* rawContext = avformat_alloc_context();
    if (!rawContext) return Status::unreadable;
    rawContext->pb = m_io.get();
    rawContext->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* rawOptions = nullptr;
    av_dict_set(&rawOptions, "protocol_whitelist", "file", 0);
    av_dict_set(&rawOptions, "format_whitelist", formatWhitelist().constData(), 0);
    std::unique_ptr<AVDictionary, Ffmpeg::DictionaryDeleter> options(rawOptions);
    {
        AVDictionary* opts = options.release();
        const int opened = avformat_open_input(&rawContext, name, format, &opts);  // frees the context on failure
        options.reset(opts);
        if (opened < 0) return Status::unreadable;
    }
    m_format.reset(rawContext);
    if (avformat_find_stream_info(m_format.get(), nullptr) < 0) return Status::unreadable;

    const AVCodec* decoder = nullptr;
    m_stream = av_find_best_stream(m_format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (m_stream < 0 || !decoder) return Status::unsupported;
    for (unsigned i = 0; i < m_format->nb_streams; ++i)
        if (int(i) != m_stream) m_format->streams[i]->discard = AVDISCARD_ALL;
    AVStream* stream = m_format->streams[m_stream];
    // Refused before anything is allocated for the audio itself.
    if (!FfmpegModule::plausibleRate(stream->codecpar->sample_rate)) return Status::unsupported;

    m_codec.reset(avcodec_alloc_context3(decoder));
    if (!m_codec || avcodec_parameters_to_context(m_codec.get(), stream->codecpar) < 0) return Status::unsupported;
    m_codec->pkt_timebase = stream->time_base;
    if (avcodec_open2(m_codec.get(), decoder, nullptr) < 0) return Status::unsupported;

    m_packet.reset(av_packet_alloc());
    m_frame.reset(av_frame_alloc());
    if (!m_packet || !m_frame) return Status::unreadable;
    return Status::ok;
}

double FfmpegDecoder::progress() const
{
    if (m_source.size <= 0) return 0.0;
    if (m_drained) return 1.0;
    return std::clamp(double(avio_tell(m_io.get())) / double(m_source.size), 0.0, 1.0);
}

// One frame the decoder has ready; `wantsInput` when it has none yet.
Status FfmpegDecoder::receive(std::vector<float>& mono, int& rate, bool& end, bool& wantsInput)
{
    wantsInput = false;
    for (;;) {
        const int status = avcodec_receive_frame(m_codec.get(), m_frame.get());
        if (status == AVERROR(EAGAIN)) {
            wantsInput = true;
            return Status::ok;
        }
        if (status == AVERROR_EOF) {
            m_drained = true;
            end = true;
            return Status::ok;
        }
        if (status < 0) {
            ++m_errors;  // a damaged packet: skip it, as players do
            if (!m_flushed) {
                wantsInput = true;
                return Status::ok;
            }
            if (m_errors < 1000) continue;
            m_drained = true;  // a decoder that keeps failing at the end
            end = true;
            return Status::ok;
        }
        rate = m_frame->sample_rate;
        const bool mixed = FfmpegModule::plausibleRate(rate) && mixToMono(*m_frame, mono);
        av_frame_unref(m_frame.get());
        return mixed ? Status::ok : Status::unsupported;
    }
}

Status FfmpegDecoder::next(std::vector<float>& mono, int& rate, bool& end)
{
    mono.clear();
    end = false;
    while (!m_drained) {
        bool wantsInput = false;
        const Status status = receive(mono, rate, end, wantsInput);
        if (status != Status::ok || !wantsInput) return status;
        if (m_flushed) {  // wants input after the end: there is no more
            m_drained = true;
            break;
        }
        const int read = av_read_frame(m_format.get(), m_packet.get());
        if (read == AVERROR_EOF || (read < 0 && !(read == AVERROR_INVALIDDATA && ++m_errors < 1000))) {
            avcodec_send_packet(m_codec.get(), nullptr);  // the end of what can be read
            m_flushed = true;
            continue;
        }
        if (read < 0) continue;  // damaged data: look for the next packet
        if (m_packet->stream_index == m_stream) {
            ++m_packets;
            if (avcodec_send_packet(m_codec.get(), m_packet.get()) < 0) ++m_errors;
        }
        av_packet_unref(m_packet.get());
    }
    end = true;
    return Status::ok;
}

}  // namespace

Status FfmpegModule::openDecoder(int fd, int64_t size, const char* name, std::unique_ptr<Decoder>& decoder)
{
    static std::once_flag logOnce;
    std::call_once(logOnce, [] { av_log_set_callback(&logFfmpeg); });
    auto opened = std::make_unique<FfmpegDecoder>();
    const Status status = opened->open(fd, size, name);
    if (status == Status::ok) decoder = std::move(opened);
    return status;
}
