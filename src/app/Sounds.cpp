/*
 * Loads the two bundled WAV cues from the Qt resource file, scales each to `volume`, and hands
 * both to a CuePlayer. `play` passes the Sound's numeric value as the cue index, which picks from
 * the constructor's list in order.
 */
#include "app/Sounds.h"

#include <QFile>

static void initSoundResources()
{
    Q_INIT_RESOURCE(sounds);
}

namespace {

QString resourcePath(Sound sound)
{
    return sound == Sound::tink ? QStringLiteral(":/sounds/tink.wav") : QStringLiteral(":/sounds/pop.wav");
}

}  // namespace

WaveSound Sounds::load(Sound sound)
{
    initSoundResources();
    QFile file(resourcePath(sound));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const std::optional<WaveSound> wave = WaveSound::fromWav(file.readAll());
    // An unopenable or unparsable file yields a default WaveSound instead of failing construction.
    return wave ? wave->scaled(volume) : WaveSound{};
}

Sounds::Sounds() : m_player({load(Sound::tink), load(Sound::pop)}) {}

void Sounds::play(Sound sound)
{
    m_player.play(std::size_t(sound));
}
