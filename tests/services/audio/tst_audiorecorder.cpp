/*
 * Tests the audio path of the recorder. It checks how a buffer's RMS maps to a meter level, how
 * interleaved channels are averaged to mono, and how either resampler brings common rates to 16
 * kHz. It also checks that the built-in resampler filters out what 16 kHz cannot hold and gives
 * the same result whether fed in pieces or in one block. The last tests cover rates that cannot be
 * used and a recorder that never starts or finds no device. Two helpers build sine tones and
 * measure RMS away from the edges. main() sets the sound-server variable before anything runs, so
 * starting a recording fails the same way on every machine.
 */
#include "services/audio/AudioMix.h"
#include "services/audio/AudioRecorder.h"
#include "services/audio/AudioResampler.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <numbers>

namespace {

// Makes rate × seconds samples, truncated, starting at phase zero; for example 44100 Hz for 0.5 s
// gives 22050 samples.
std::vector<float> sine(double hertz, double amplitude, double rate, double seconds)
{
    std::vector<float> samples(std::size_t(rate * seconds));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(amplitude * std::sin(2 * std::numbers::pi * hertz * double(i) / rate));
    return samples;
}

// Skips `margin` samples at each end, so filter start-up and tail don't count. When nothing is
// left between the margins, it returns 0 instead of dividing by zero: 150 samples with a margin of
// 100 give n = 0.
double rms(const std::vector<float>& samples, std::size_t margin = 0)
{
    double squares = 0;
    std::size_t n = 0;
    for (std::size_t i = margin; i + margin < samples.size(); ++i, ++n) squares += double(samples[i]) * samples[i];
    return n ? std::sqrt(squares / double(n)) : 0;
}

}  // namespace

class TestAudioRecorder : public QObject {
    Q_OBJECT
private slots:
    // The rows imply a linear scale from -50 dBFS (0) to -10 dBFS (1), clamped at both ends. For
    // example, -20 dBFS gives (-20 + 50) / 40 = 0.75, and -120 dBFS and full scale fall outside
    // the range.
    void levelFollowsDecibels_data()
    {
        QTest::addColumn<double>("rms");
        QTest::addColumn<float>("level");
        QTest::newRow("silence") << 0.0 << 0.0f;
        QTest::newRow("-120 dBFS") << 0.000001 << 0.0f;
        QTest::newRow("-50 dBFS") << 0.00316228 << 0.0f;
        QTest::newRow("-40 dBFS") << 0.01 << 0.25f;
        QTest::newRow("-20 dBFS") << 0.1 << 0.75f;
        QTest::newRow("-10 dBFS") << 0.316228 << 1.0f;
        QTest::newRow("full scale") << 1.0 << 1.0f;
    }
    void levelFollowsDecibels()
    {
        QFETCH(double, rms);
        QFETCH(float, level);
        // A square wave: its RMS is its amplitude.
        std::vector<float> buffer(2048);
        for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = float(i % 2 ? rms : -rms);
        QVERIFY(std::abs(AudioMix::inputLevel(buffer.data(), buffer.size()) - level) < 0.001f);
    }

    void mixesChannelsToTheirMean()
    {
        const std::vector<float> opposite{0.5f, -0.5f, -0.25f, 0.25f, 1.0f, -1.0f};
        std::vector<float> mono;
        // The arguments are three frames of two channels. Each pair is equal and opposite, so each
        // mean is exactly 0, and the meter must then read 0.
        AudioMix::appendMono(opposite.data(), 3, 2, mono);
        QCOMPARE(mono, (std::vector<float>{0, 0, 0}));
        QCOMPARE(AudioMix::inputLevel(mono.data(), mono.size()), 0.0f);

        const std::vector<float> four{0.1f, 0.2f, 0.3f, 0.4f, -0.4f, 0.0f, 0.0f, 0.0f};
        mono.clear();
        // Two frames of four channels give (0.1 + 0.2 + 0.3 + 0.4) / 4 = 0.25 and (-0.4 + 0 + 0 +
        // 0) / 4 = -0.1.
        AudioMix::appendMono(four.data(), 2, 4, mono);
        QCOMPARE(mono.size(), std::size_t(2));
        QVERIFY(std::abs(mono[0] - 0.25f) < 1e-6f);
        QVERIFY(std::abs(mono[1] + 0.1f) < 1e-6f);
    }

    // Every rate runs once through each resampler, so both must pass the same checks.
    void resamplesToSpeechRate_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<bool>("fallback");
        for (bool fallback : {false, true}) {
            const char* how = fallback ? "built-in" : "libswresample";
            QTest::addRow("48 kHz, %s", how) << 48000.0 << fallback;
            QTest::addRow("44.1 kHz, %s", how) << 44100.0 << fallback;
            QTest::addRow("8 kHz, %s", how) << 8000.0 << fallback;
            QTest::addRow("22.05 kHz, %s", how) << 22050.0 << fallback;
        }
    }
    void resamplesToSpeechRate()
    {
        QFETCH(double, rate);
        QFETCH(bool, fallback);
        const auto input = sine(1000, 0.5, rate, 1.0);
        const auto output = fallback ? AudioResampling::toSpeechRateWithFallback(input, rate)
                                     : AudioRecorder::resample(input, rate);
        // One second of input must give 16000 samples at 16 kHz, give or take 16.
        QVERIFY2(std::abs(double(output.size()) - 16000) <= 16, qPrintable(QString::number(output.size())));
        // The tone keeps its strength (0.5 / √2), and it is the same tone.
        QVERIFY2(std::abs(rms(output, 100) - 0.353553) < 0.01, qPrintable(QString::number(rms(output, 100))));
        // This compares the output sample by sample with the same tone made directly at 16 kHz.
        // The output must therefore line up in time with the input, not only match in strength.
        // The first and last 100 samples are left out.
        const auto expected = sine(1000, 0.5, 16000, 1.0);
        double error = 0;
        for (std::size_t i = 100; i + 100 < std::min(output.size(), expected.size()); ++i)
            error = std::max(error, double(std::abs(output[i] - expected[i])));
        QVERIFY2(error < 0.05, qPrintable(QString::number(error)));
    }

    void builtInResamplerFiltersWhatCannotBeKept()
    {
        // 12 kHz is above the 8 kHz that 16 kHz audio can hold: it must not fold back in.
        const auto output = AudioResampling::toSpeechRateWithFallback(sine(12000, 0.5, 48000, 1.0), 48000);
        // An unfiltered 12 kHz tone would fold back to 4 kHz with an RMS near 0.35. This check
        // requires almost none of it to remain.
        QVERIFY2(rms(output, 100) < 0.01, qPrintable(QString::number(rms(output, 100))));
    }

    void builtInResamplerStreamsLikeOneBlock()
    {
        const auto input = sine(440, 0.3, 44100, 0.5);
        const auto whole = AudioResampling::toSpeechRateWithFallback(input, 44100);
        SimpleResampler resampler(44100);
        std::vector<float> pieces;
        std::size_t at = 0;
        // These pieces add up to 4538 samples of the 22050 and include pieces of a single sample.
        // The rest goes in one push below, and finish ends the stream.
        for (std::size_t size : {1, 7, 100, 4096, 333, 1}) {
            resampler.push(input.data() + at, size, pieces);
            at += size;
        }
        resampler.push(input.data() + at, input.size() - at, pieces);
        resampler.finish(pieces);
        // The same length and matching samples show that push carries its state across calls, so
        // the block boundaries leave no trace.
        QCOMPARE(pieces.size(), whole.size());
        for (std::size_t i = 0; i < whole.size(); ++i) QVERIFY(std::abs(pieces[i] - whole[i]) < 1e-6f);
    }

    void resampleEdgeCases()
    {
        const std::vector<float> some{0.1f, 0.2f, 0.3f};
        // At 16 kHz the input comes back as it is.
        QCOMPARE(AudioRecorder::resample(some, 16000), some);
        QVERIFY(AudioRecorder::resample({}, 48000).empty());
        // Never audio at the wrong rate: a rate that makes no sense yields nothing.
        QVERIFY(AudioRecorder::resample(some, 0).empty());
        QVERIFY(AudioRecorder::resample(some, -44100).empty());
        QVERIFY(AudioRecorder::resample(some, std::nan("")).empty());
    }

    void stopWithoutStartGivesNothing()
    {
        AudioRecorder recorder;
        QSignalSpy changed(&recorder, &AudioRecorder::isRecordingChanged);
        // Stopping a recorder that never started must return nothing and must not emit
        // isRecordingChanged.
        QVERIFY(recorder.stop().empty());
        QVERIFY(!recorder.isRecording());
        QCOMPARE(changed.count(), 0);
    }

    void noInputDeviceIsReported()
    {
        // main() points the audio system at a sound server that doesn't exist.
        AudioRecorder recorder;
        const QDateTime created = recorder.startedAt();
        // start() reports the failure as a returned error value.
        const auto error = recorder.start();
        QVERIFY(error.has_value());
        QCOMPARE(error->domain, QStringLiteral("Tovrin"));
        QCOMPARE(error->code, 1);
        QCOMPARE(error->description, QStringLiteral("No microphone found."));
        QVERIFY(!recorder.isRecording());
        // A failed start leaves startedAt and the recording flag as they were, and nativeRate
        // stays at 48000.
        QCOMPARE(recorder.startedAt(), created);
        QCOMPARE(recorder.nativeRate(), 48000.0);
    }
};

int main(int argc, char** argv)
{
    // This is set before the application object and any recorder exist, so the sound-server client
    // library finds no server to connect to.
    qputenv("PULSE_SERVER", "unix:/nonexistent/tovrin-test-no-sound-server");
    QCoreApplication app(argc, argv);
    TestAudioRecorder test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_audiorecorder.moc"
