/*
 * Owning handles for FFmpeg objects. Each deleter calls FFmpeg's matching free function, and those
 * that take a pointer to a pointer are given the address of their own copy.
 */
#pragma once

// Owning handles for the FFmpeg objects the file decoder uses.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <memory>

namespace Ffmpeg {

struct FormatContextDeleter {
    // avformat_close_input frees the context as well as closing it.
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct IoContextDeleter {
    void operator()(AVIOContext* context) const
    {
        // The I/O context does not free its buffer, so the buffer is freed here first. Buffer
        // holds that memory only until an I/O context takes it over.
        if (context) av_freep(&context->buffer);
        avio_context_free(&context);
    }
};
struct DictionaryDeleter {
    void operator()(AVDictionary* dictionary) const { av_dict_free(&dictionary); }
};
struct BufferDeleter {
    void operator()(void* buffer) const { av_free(buffer); }
};

using FormatContext = std::unique_ptr<AVFormatContext, FormatContextDeleter>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using IoContext = std::unique_ptr<AVIOContext, IoContextDeleter>;
using Buffer = std::unique_ptr<void, BufferDeleter>;

}  // namespace Ffmpeg
