// The start and stop sounds ship inside the program and play at 0.35.
#include "app/Sounds.h"

#include <QFile>
#include <QTest>

class TestSounds : public QObject {
    Q_OBJECT

private slots:
    void bundledWaveFiles_data();
    void bundledWaveFiles();
};

void TestSounds::bundledWaveFiles_data()
{
    QTest::addColumn<Sound>("sound");
    QTest::addColumn<QString>("path");
    QTest::newRow("Tink") << Sound::tink << ":/sounds/tink.wav";
    QTest::newRow("Pop") << Sound::pop << ":/sounds/pop.wav";
}

void TestSounds::bundledWaveFiles()
{
    QFETCH(Sound, sound);
    QFETCH(QString, path);
    Sounds sounds;
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("RIFF"));
    QCOMPARE(bytes.mid(8, 4), QByteArray("WAVE"));
    QVERIFY2(bytes.size() < 64 * 1024, "a short sound");

    const QSoundEffect& effect = sounds.effect(sound);
    QCOMPARE(effect.source(), QUrl("qrc" + path));
    QCOMPARE(effect.volume(), 0.35f);
    sounds.play(sound);  // never fails, with or without an audio device
}

QTEST_MAIN(TestSounds)
#include "tst_sounds.moc"
