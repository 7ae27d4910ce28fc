#pragma once

#include <algorithm>
#include <array>
#include <string_view>

// The container formats that audio and movie files are read in (FFmpeg demuxer
// names): those that carry their media inside the file. Playlists and formats
// that name other files or network addresses (hls, concat, dash, sdp, rtsp,
// image sequences, ...) are left out on purpose.
namespace AudioFormats {

inline constexpr auto allowed = std::to_array<const char*>({
    "wav", "w64", "aiff", "caf", "au", "flac", "mp3", "aac", "loas", "ac3", "eac3", "dts", "truehd", "mlp",
    "ogg", "matroska,webm", "mov,mp4,m4a,3gp,3g2,mj2", "asf", "avi", "flv", "mpegts", "mpeg",
    "amr", "amrnb", "amrwb", "wv", "ape", "tta", "tak", "mpc", "mpc8", "dsf", "xwma", "voc", "gsm",
});

// The file name endings of those formats, for a file chooser's filter. A
// playlist (m3u, pls, asx, ...) names other files and is not among them.
inline constexpr auto fileExtensions = std::to_array<const char*>({
    "wav", "wave", "w64", "aif", "aiff", "aifc", "caf", "au", "snd", "flac", "mp3", "mp2", "m2a", "mpa", "aac",
    "adts", "latm", "loas", "ac3", "eac3", "ec3", "dts", "thd", "mlp", "ogg", "oga", "ogv", "opus", "spx", "mkv",
    "mka", "webm", "mov", "qt", "mp4", "m4a", "m4b", "m4v", "3gp", "3g2", "mj2", "asf", "wma", "wmv", "avi", "flv",
    "ts", "mts", "m2ts", "mpg", "mpeg", "amr", "awb", "wv", "ape", "tta", "tak", "mpc", "dsf", "xwma", "voc", "gsm",
});

inline bool isAllowed(const char* demuxerName)
{
    if (!demuxerName) return false;
    const std::string_view name(demuxerName);
    return std::find_if(allowed.begin(), allowed.end(), [name](const char* entry) { return name == entry; }) !=
           allowed.end();
}

}  // namespace AudioFormats
