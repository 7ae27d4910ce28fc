#include "app/Sounds.h"

#include <QUrl>

static void initSoundResources()
{
    Q_INIT_RESOURCE(sounds);
}

Sounds::Sounds()
{
    initSoundResources();
    m_effects[size_t(Sound::tink)].setSource(QUrl(QStringLiteral("qrc:/sounds/tink.wav")));
    m_effects[size_t(Sound::pop)].setSource(QUrl(QStringLiteral("qrc:/sounds/pop.wav")));
    for (QSoundEffect& effect : m_effects) effect.setVolume(volume);
}

void Sounds::play(Sound sound)
{
    QSoundEffect& effect = m_effects[size_t(sound)];
    if (effect.status() == QSoundEffect::Error) return;  // no sound rather than a failure
    effect.stop();
    effect.play();
}

const QSoundEffect& Sounds::effect(Sound sound) const
{
    return m_effects[size_t(sound)];
}
