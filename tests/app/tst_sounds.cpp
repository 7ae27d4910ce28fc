// The start and stop sounds: bundled, played at 0.35 through the sound server,
// and silent (never stuck) without one.
// test-needs: pulse
#include "app/Sounds.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The loudest sample, in 16-bit units.
int peak(const QByteArray& samples)
{
    // Reads the bytes as little-endian 16-bit pairs; the loop stops while a full pair remains, so
    // an odd trailing byte is skipped. Each sample is widened to int before std::abs, so -32768
    // gives 32768 and does not overflow.
    int loudest = 0;
    for (qsizetype at = 0; at + 1 < samples.size(); at += 2)
        loudest = std::max(loudest, std::abs(int(qFromLittleEndian<qint16>(samples.constData() + at))));
    return loudest;
}

// Float samples are scaled by 32768 and rounded so both overloads report peaks in the same units.
// For example, a float peak of 0.5 becomes 16384.
int peak(const std::vector<float>& samples)
{
    float loudest = 0;
    for (float sample : samples) loudest = std::max(loudest, std::abs(sample));
    return int(std::lround(loudest * 32768));
}

// A timeout after 5 s or a nonzero exit gives the non-empty "failed". That makes an isEmpty check
// fail and a comparison with an empty array keep waiting, instead of passing by accident.
QByteArray pactl(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(5000) || process.exitCode() != 0) return "failed";
    return process.readAllStandardOutput().trimmed();
}

}  // namespace

class TestSounds : public QObject {
    Q_OBJECT

private slots:
    void bundledWaveFiles_data();
    void bundledWaveFiles();
    void playsThroughTheSoundServer_data();
    void playsThroughTheSoundServer();
    void silentWithoutASoundServer();
};

// These rows are reused by playsThroughTheSoundServer_data.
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
    const WaveSound played = Sounds::load(sound);  // also registers the resources
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const std::optional<WaveSound> original = WaveSound::fromWav(file.readAll());
    QVERIFY(original);
    QVERIFY2(file.size() < 64 * 1024, "a short sound");
    QCOMPARE(played.rate, original->rate);
    QCOMPARE(played.samples.size(), original->samples.size());
    // A loud original keeps the one-unit tolerance below small compared with the scaled peak.
    QVERIFY(peak(original->samples) > 10000);
    // If the volume is 0.35 and the original peak is 20000, the played peak must fall between 6999
    // and 7001. The spare unit covers rounding.
    QVERIFY(std::abs(peak(played.samples) - int(peak(original->samples) * Sounds::volume)) <= 1);
}

void TestSounds::playsThroughTheSoundServer_data()
{
    bundledWaveFiles_data();
}

void TestSounds::playsThroughTheSoundServer()
{
    QFETCH(Sound, sound);
    const WaveSound expected = Sounds::load(sound);

    // Listens to the test server's only output while the sound plays. (With the
    // default latency, the null sink renders far ahead, and a sound that starts
    // on the idle sink is rewound past its monitor.)
    QProcess listener;
    listener.start(QStringLiteral("parec"), {QStringLiteral("--latency-msec=20"), QStringLiteral("--device=out.monitor"), QStringLiteral("--raw"),
                                             QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                                             QStringLiteral("--rate=%1").arg(expected.rate)});
    QVERIFY2(listener.waitForStarted(5000), "parec (pulseaudio-utils) runs");
    // Playing starts only once parec's recording stream shows up as a source output, so the start
    // of the sound is not lost.
    QTRY_VERIFY_WITH_TIMEOUT(!pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")})
                                  .isEmpty(),
                             10000);

    {
        Sounds sounds;
        QElapsedTimer asked;
        asked.start();
        sounds.play(sound);
        // The 50 ms bound holds play() to handing the sound off instead of waiting for the server
        // to accept it.
        QVERIFY2(asked.elapsed() < 50, "play() doesn't wait for the server");
        // The stream closes by itself once the sound has played out.
        QTest::qWait(300);
        // An empty sink-input list means the stream was closed. A pactl failure returns "failed",
        // which keeps the wait going until the 10 s timeout.
        QTRY_COMPARE_WITH_TIMEOUT(pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")}),
                                  QByteArray(), 10000);
    }
    // The extra wait lets the tail of the sound reach parec before it is stopped.
    QTest::qWait(200);
    listener.terminate();
    QVERIFY(listener.waitForFinished(5000));
    const QByteArray heard = listener.readAllStandardOutput();
    const int expectedPeak = peak(expected.samples);
    // parec records mono 16-bit audio at the sound's rate, so two bytes per expected sample is the
    // least a complete recording can hold.
    QVERIFY2(heard.size() >= qsizetype(expected.samples.size() * sizeof(qint16)), "the whole sound was heard");
    const int heardPeak = peak(heard);
    // With integer division, an expected peak of 7000 accepts heard peaks strictly between 5600
    // and 8400.
    QVERIFY2(heardPeak > expectedPeak * 8 / 10 && heardPeak < expectedPeak * 12 / 10,
             qPrintable(QStringLiteral("peak %1, expected about %2").arg(heardPeak).arg(expectedPeak)));
}

void TestSounds::silentWithoutASoundServer()
{
    // The scope guard unsets the variable on every way out of the test, including a failed check.
    qputenv("PULSE_SERVER", "unix:/nonexistent/tovrin-test-socket");
    auto restore = qScopeGuard([] { qunsetenv("PULSE_SERVER"); });
    QElapsedTimer elapsed;
    elapsed.start();
    {
        Sounds sounds;
        sounds.play(Sound::tink);
        sounds.play(Sound::pop);
        sounds.play(Sound::tink);
        QTest::qWait(100);
    }
    // The bound covers all three play() calls, the 100 ms wait and the destruction of Sounds at
    // the end of the block.
    QVERIFY2(elapsed.elapsed() < 2000, "neither play() nor quitting waits for a server that isn't there");
}

QTEST_MAIN(TestSounds)
#include "tst_sounds.moc"
