#pragma once

#include "app/Services.h"

#include <QSoundEffect>
#include <array>

// The start ("Tink") and stop ("Pop") sounds: two short WAV files of our own,
// played at a gentle volume. A sound still playing starts over.
class Sounds : public SoundPort {
public:
    static constexpr float volume = 0.35f;

    Sounds();
    void play(Sound sound) override;
    const QSoundEffect& effect(Sound sound) const;

private:
    std::array<QSoundEffect, 2> m_effects;
};
