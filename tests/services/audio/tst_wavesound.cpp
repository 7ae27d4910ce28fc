// Reading the short WAV files the sounds are made of, and scaling them.
#include "services/audio/WaveSound.h"

#include <QTest>
#include <QtEndian>

namespace {

QByteArray le16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray chunk(const QByteArray& id, const QByteArray& body, quint32 declared = 0)
{
    QByteArray bytes = id + le32(declared ? declared : quint32(body.size())) + body;
    if (body.size() % 2) bytes += '\0';
    return bytes;
}

QByteArray format(quint16 kind, quint16 channels, quint32 rate, quint16 bits)
{
    return chunk("fmt ", le16(kind) + le16(channels) + le32(rate) + le32(rate * channels * bits / 8) +
                             le16(channels * bits / 8) + le16(bits));
}

QByteArray wav(const QList<QByteArray>& chunks)
{
    QByteArray body = "WAVE";
    for (const QByteArray& c : chunks) body += c;
    return "RIFF" + le32(quint32(body.size())) + body;
}

const QByteArray fourSamples = le16(1000) + le16(quint16(-1000)) + le16(32767) + le16(quint16(-32768));

}  // namespace

class TestWaveSound : public QObject {
    Q_OBJECT

private slots:
    void reads_data();
    void reads();
    void scalesEverySample();
};

void TestWaveSound::reads_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("rate");  // 0: refused
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bytes");

    QTest::newRow("mono 44.1 kHz") << wav({format(1, 1, 44100, 16), chunk("data", fourSamples)}) << 44100 << 1 << 8;
    QTest::newRow("stereo") << wav({format(1, 2, 48000, 16), chunk("data", fourSamples)}) << 48000 << 2 << 8;
    QTest::newRow("odd chunk before the data is padded")
        << wav({format(1, 1, 22050, 16), chunk("LIST", "abc"), chunk("data", fourSamples)}) << 22050 << 1 << 8;
    QTest::newRow("data cut short: the whole frames that are there")
        << wav({format(1, 2, 44100, 16), chunk("data", fourSamples.left(6), 1000)}) << 44100 << 2 << 4;
    QTest::newRow("not RIFF") << QByteArray("RIFX0000WAVEfmt ") << 0 << 0 << 0;
    QTest::newRow("empty") << QByteArray() << 0 << 0 << 0;
    QTest::newRow("float samples") << wav({format(3, 1, 44100, 32), chunk("data", fourSamples)}) << 0 << 0 << 0;
    QTest::newRow("8-bit samples") << wav({format(1, 1, 44100, 8), chunk("data", fourSamples)}) << 0 << 0 << 0;
    QTest::newRow("data before its format") << wav({chunk("data", fourSamples), format(1, 1, 44100, 16)}) << 0 << 0 << 0;
    QTest::newRow("no data") << wav({format(1, 1, 44100, 16)}) << 0 << 0 << 0;
    QTest::newRow("empty data") << wav({format(1, 1, 44100, 16), chunk("data", {})}) << 0 << 0 << 0;
    QTest::newRow("format chunk cut short") << wav({chunk("fmt ", le16(1) + le16(1), 16)}) << 0 << 0 << 0;
    QTest::newRow("absurd rate") << wav({format(1, 1, 7, 16), chunk("data", fourSamples)}) << 0 << 0 << 0;
    QTest::newRow("no channels") << wav({format(1, 0, 44100, 16), chunk("data", fourSamples)}) << 0 << 0 << 0;
}

void TestWaveSound::reads()
{
    QFETCH(QByteArray, file);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(int, bytes);
    const std::optional<WaveSound> sound = WaveSound::fromWav(file);
    if (rate == 0) {
        QVERIFY(!sound);
        return;
    }
    QVERIFY(sound);
    QCOMPARE(sound->rate, rate);
    QCOMPARE(sound->channels, channels);
    QCOMPARE(sound->samples, fourSamples.left(bytes));
}

void TestWaveSound::scalesEverySample()
{
    const WaveSound sound{44100, 1, fourSamples};
    const WaveSound quiet = sound.scaled(0.35f);
    QCOMPARE(quiet.rate, 44100);
    QCOMPARE(quiet.samples, le16(350) + le16(quint16(-350)) + le16(11468) + le16(quint16(-11469)));
    QCOMPARE(sound.scaled(1.0f).samples, fourSamples);
}

QTEST_MAIN(TestWaveSound)
#include "tst_wavesound.moc"
