#pragma once

#include <QByteArray>
#include <optional>
#include <vector>

// A short sound held in memory, mixed to mono.
struct WaveSound {
    int rate = 0;
    std::vector<float> samples;

    // Reads a WAV file held in memory, in any form WavReader decodes; nothing
    // for anything else.
    static std::optional<WaveSound> fromWav(const QByteArray& file);
    // The same sound with every sample scaled by `factor` (0...1), so it plays
    // at that volume whatever the sound server's stream volumes do.
    WaveSound scaled(float factor) const;
};
