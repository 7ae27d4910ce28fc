// Reading the short WAV files the sounds are made of, and scaling them.
#include "services/audio/WaveSound.h"

#include <QTest>
#include <QtEndian>

namespace {

// Writes value as two little-endian bytes, the byte order of WAV fields.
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

// A nonzero `declared` replaces the real body size in the header. An odd-sized body gets one pad
// byte so the next chunk starts on an even offset, as RIFF requires; "abc" becomes four bytes.
QByteArray chunk(const QByteArray& id, const QByteArray& body, quint32 declared = 0)
{
    QByteArray bytes = id + le32(declared ? declared : quint32(body.size())) + body;
    if (body.size() % 2) bytes += '\0';
    return bytes;
}

// Builds a fmt chunk whose byte rate and block align follow from the other fields. For example,
// 48000 Hz stereo at 16 bits gives 192000 bytes per second and 4 bytes per frame.
QByteArray format(quint16 kind, quint16 channels, quint32 rate, quint16 bits)
{
    return chunk("fmt ", le16(kind) + le16(channels) + le32(rate) + le32(rate * channels * bits / 8) +
                             le16(channels * bits / 8) + le16(bits));
}

QByteArray wav(const QList<QByteArray>& chunks)
{
    QByteArray body = "WAVE";
    for (const QByteArray& c : chunks) body += c;
    // The RIFF size counts "WAVE" and every chunk after it, not the eight-byte RIFF header itself.
    return "RIFF" + le32(quint32(body.size())) + body;
}

// As 16-bit samples scaled by 32768, these are 0.5, -0.5, 0.25 and 0.
const QByteArray fourSamples = le16(16384) + le16(quint16(-16384)) + le16(8192) + le16(0);

}  // namespace

// The reading itself is the file decoder's WAV reader (tested with the decoder);
// here: that a file in memory gets through it whole, and the scaling.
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
    QTest::addColumn<QList<float>>("samples");

    QTest::newRow("mono") << wav({format(1, 1, 44100, 16), chunk("data", fourSamples)}) << 44100
                          << QList<float>{0.5f, -0.5f, 0.25f, 0.0f};
    // The same four samples read as two stereo frames give (0.5 - 0.5) / 2 = 0 and (0.25 + 0) / 2
    // = 0.125.
    QTest::newRow("stereo, mixed to mono") << wav({format(1, 2, 48000, 16), chunk("data", fourSamples)}) << 48000
                                           << QList<float>{0.0f, 0.125f};
    // The reader must skip an unknown chunk, including its pad byte, to reach the data.
    QTest::newRow("odd chunk before the data")
        << wav({format(1, 1, 22050, 16), chunk("LIST", "abc"), chunk("data", fourSamples)}) << 22050
        << QList<float>{0.5f, -0.5f, 0.25f, 0.0f};
    QTest::newRow("not RIFF") << QByteArray("RIFX0000WAVEfmt ") << 0 << QList<float>{};
    QTest::newRow("empty") << QByteArray() << 0 << QList<float>{};
    QTest::newRow("no data") << wav({format(1, 1, 44100, 16)}) << 0 << QList<float>{};
    // A data chunk with no samples is refused, the same as no data chunk at all.
    QTest::newRow("empty data") << wav({format(1, 1, 44100, 16), chunk("data", {})}) << 0 << QList<float>{};
}

void TestWaveSound::reads()
{
    QFETCH(QByteArray, file);
    QFETCH(int, rate);
    QFETCH(QList<float>, samples);
    const std::optional<WaveSound> sound = WaveSound::fromWav(file);
    // Rows that expect a refusal only check that no sound came back.
    if (rate == 0) {
        QVERIFY(!sound);
        return;
    }
    QVERIFY(sound);
    QCOMPARE(sound->rate, rate);
    QCOMPARE(QList<float>(sound->samples.begin(), sound->samples.end()), samples);
}

void TestWaveSound::scalesEverySample()
{
    const WaveSound sound{44100, {0.5f, -1.0f, 0.0f}};
    // Each sample is multiplied by 0.35 and the rate is kept: 0.5 becomes 0.175 and -1 becomes
    // -0.35.
    const WaveSound quiet = sound.scaled(0.35f);
    QCOMPARE(quiet.rate, 44100);
    QCOMPARE(QList<float>(quiet.samples.begin(), quiet.samples.end()), (QList<float>{0.175f, -0.35f, 0.0f}));
}

QTEST_MAIN(TestWaveSound)
#include "tst_wavesound.moc"
