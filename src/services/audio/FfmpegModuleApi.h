#pragma once

// What the FFmpeg module (libtovrin-ffmpeg.so, built from ffmpeg/) offers the
// program. FFmpeg and the hundred-odd libraries it pulls in are loaded only
// when a file needs it (see FfmpegLibrary), so a program start, and the
// transcription of a plain WAV file, never pay for them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace FfmpegModule {

// Changes whenever anything below changes: a module of another version is not used.
inline constexpr int version = 1;

// The entry point the module exports, returning its Api.
inline constexpr const char* entryPoint = "tovrin_ffmpeg_module";
inline constexpr const char* fileName = "libtovrin-ffmpeg.so";

enum class Status { ok, unreadable, unsupported };

// One open audio or movie file, decoded a frame at a time.
class Decoder {
public:
    virtual ~Decoder() = default;
    // The next decoded frame mixed to mono into `mono` (replacing its
    // contents) with its sample rate; `end` once nothing more follows (then
    // `mono` is empty).
    virtual Status next(std::vector<float>& mono, int& rate, bool& end) = 0;
    // How much of the file has been read, 0...1.
    virtual double progress() const = 0;
    // Whether any packet of the audio stream (or a damaged one) was met.
    virtual bool sawInput() const = 0;
};

// Mono float at an integral rate to 16 kHz (libswresample).
class Resampler {
public:
    virtual ~Resampler() = default;
    // Converts and appends; returns how many input samples it took (fewer
    // than `count` only when libswresample failed: the rest is the caller's).
    virtual std::size_t push(const float* samples, std::size_t count, std::vector<float>& out) = 0;
    virtual void finish(std::vector<float>& out) = 0;
};

struct Api {
    int version;
    // Reads the open regular file `fd` (not taken over; its position is the
    // module's from now on) of `size` bytes, only with the container formats
    // of AudioFormats.h. `name` is only a hint for the format probe.
    Status (*open)(int fd, int64_t size, const char* name, std::unique_ptr<Decoder>& decoder);
    // Null when libswresample can't convert from this rate.
    std::unique_ptr<Resampler> (*resampler)(int rate);
};

}  // namespace FfmpegModule
