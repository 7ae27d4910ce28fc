#pragma once

#include <QByteArray>
#include <optional>

// A short sound held in memory: 16-bit little-endian PCM, interleaved.
struct WaveSound {
    int rate = 0;
    int channels = 0;
    QByteArray samples;

    // Reads a RIFF/WAVE file of 16-bit PCM; nothing for any other form.
    static std::optional<WaveSound> fromWav(const QByteArray& file);
    // The same sound with every sample scaled by `factor` (0...1), so it plays
    // at that volume whatever the sound server's stream volumes do.
    WaveSound scaled(float factor) const;
};
