#pragma once

#include "app/Services.h"
#include "services/audio/CuePlayer.h"

// The start ("Tink") and stop ("Pop") sounds: two short WAV files of our own,
// played at a gentle volume. A sound still playing starts over.
class Sounds : public SoundPort {
public:
    static constexpr float volume = 0.35f;

    Sounds();
    void play(Sound sound) override;
    // The sound as it is played: the bundled file at the sounds' volume.
    static WaveSound load(Sound sound);

private:
    CuePlayer m_player;
};
