// test-needs: pulse
#include "services/audio/AudioRecorder.h"
#include "support/VirtualMicrophone.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

double rms(const std::vector<float>& samples)
{
    double squares = 0;
    for (float s : samples) squares += double(s) * s;
    return samples.empty() ? 0 : std::sqrt(squares / double(samples.size()));
}

// Whether a recording of `count` samples at 16 kHz matches the time it ran:
// it may hold up to 128 ms from before the start (the FIFO microphone's
// buffer) and lack the first samples' delay.
// The recording lasted about `intendedMs` (the test's waits); on a loaded machine
// the wall time around it stretches further than the audio that arrived.
bool matchesDuration(std::size_t count, qint64 elapsedMs, qint64 intendedMs)
{
    const double recordedMs = double(count) / 16.0;
    return recordedMs > double(std::min(elapsedMs, intendedMs)) - 250 && recordedMs < double(elapsedMs) + 250;
}

QString describe(std::size_t count, qint64 elapsedMs)
{
    return QStringLiteral("%1 samples in %2 ms").arg(count).arg(elapsedMs);
}

QStringList threadNames()
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly)) names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    return names;
}

}  // namespace

class TestAudioCapture : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        mic = std::make_unique<VirtualMicrophone>();
        QVERIFY2(mic->isOpen(), qPrintable(mic->errorString()));
        if (!mic->isRealtime()) qInfo("the virtual microphone runs without real-time priority: a busy machine may delay it");
    }

    void cleanup() { mic->silence(); }

    void oneSecondOfATone()
    {
        AudioRecorder recorder;
        QList<float> levels;
        bool allOnGuiThread = true;
        recorder.onLevel = [&](float level) {
            levels << level;
            allOnGuiThread = allOnGuiThread && QThread::currentThread() == qApp->thread();
        };
        QSignalSpy changed(&recorder, &AudioRecorder::isRecordingChanged);
        // RMS 0.1 / √2: 20·log10(0.0707) = −23 dBFS, level (−23 + 50) / 40 = 0.675.
        mic->play(VirtualMicrophone::tone(440, 0.1, 4));
        QTest::qWait(200);  // the pipe holds the tone when the recording begins

        const QDateTime before = QDateTime::currentDateTime();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!recorder.start());
        QVERIFY(recorder.isRecording());
        QCOMPARE(changed.count(), 1);
        QVERIFY(recorder.startedAt() >= before);
        QCOMPARE(recorder.nativeRate(), 16000.0);
        QVERIFY(threadNames().contains(QStringLiteral("tovrin.audio")));
        QTest::qWait(1000);
        const std::vector<float> samples = recorder.stop();
        const qint64 elapsed = clock.elapsed();
        QVERIFY(!recorder.isRecording());
        QCOMPARE(changed.count(), 2);

        QVERIFY2(matchesDuration(samples.size(), elapsed, 1000), qPrintable(describe(samples.size(), elapsed)));
        QVERIFY2(std::abs(rms(samples) - 0.0707) < 0.01, qPrintable(QString::number(rms(samples))));
        QTRY_VERIFY(levels.size() >= 5);
        QVERIFY(allOnGuiThread);
        auto sorted = levels;
        std::sort(sorted.begin(), sorted.end());
        const float median = sorted[sorted.size() / 2];
        qInfo("one second: %zu samples, %lld levels, median level %.3f", samples.size(), (long long)levels.size(), median);
        QVERIFY2(std::abs(median - 0.675f) < 0.05f, qPrintable(QString::number(median)));
    }

    void firstSamplesArriveSoon()
    {
        AudioRecorder recorder;
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!recorder.start());
            QTRY_VERIFY_WITH_TIMEOUT(recorder.firstSampleDelayMs() >= 0, 5000);
            qInfo("first samples %lld ms after start", (long long)recorder.firstSampleDelayMs());
            // The virtual microphone itself buffers 128 ms; the rest must be small.
            QVERIFY2(recorder.firstSampleDelayMs() < 400, qPrintable(QString::number(recorder.firstSampleDelayMs())));
            recorder.stop();
        }
    }

    void aSecondRecordingStartsEmpty()
    {
        AudioRecorder recorder;
        mic->play(VirtualMicrophone::tone(440, 0.3, 3));
        QVERIFY(!recorder.start());
        QTest::qWait(500);
        QVERIFY(rms(recorder.stop()) > 0.1);

        mic->silence();
        QTest::qWait(300);
        QVERIFY(!recorder.start());
        QTest::qWait(500);
        const auto second = recorder.stop();
        QVERIFY(!second.empty());
        // The virtual microphone may still hand over a few milliseconds it buffered
        // before the silence began (more on a loaded machine); nothing after that.
        const std::vector<float> settled(second.begin() + std::min<size_t>(second.size(), 3200), second.end());
        QVERIFY(!settled.empty());
        QVERIFY2(rms(settled) < 0.01, qPrintable(QString::number(rms(settled))));
    }

    void aSecondStartKeepsRecording()
    {
        AudioRecorder recorder;
        QSignalSpy changed(&recorder, &AudioRecorder::isRecordingChanged);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!recorder.start());
        const QDateTime startedAt = recorder.startedAt();
        QTest::qWait(300);
        QVERIFY(!recorder.start());
        QCOMPARE(recorder.startedAt(), startedAt);
        QTest::qWait(300);
        const auto samples = recorder.stop();
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(changed.count(), 2);
        // One recording, not two.
        QVERIFY2(matchesDuration(samples.size(), elapsed, 600), qPrintable(describe(samples.size(), elapsed)));
        QVERIFY(recorder.stop().empty());
    }

    void speechReachesTheRecording()
    {
        const auto speech = VirtualMicrophone::speech(QStringLiteral("Hello world, this is a test."));
        QVERIFY(speech.size() > 16000);
        AudioRecorder recorder;
        QVERIFY(!recorder.start());
        // Spoken once the recording is live, as someone waiting for the overlay would.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.firstSampleDelayMs() >= 0, 10000);
        mic->play(speech);
        QVERIFY(mic->waitUntilPlayed(10000));
        QTest::qWait(300);
        const auto recorded = recorder.stop();
        qInfo("speech: %zu samples spoken, %zu recorded, rms %.4f recorded", speech.size(), recorded.size(), rms(recorded));
        // Everything spoken is in the recording, at its own strength.
        QVERIFY2(recorded.size() >= speech.size(), qPrintable(QString::number(recorded.size())));
        const double expected = rms(speech) * std::sqrt(double(speech.size()) / double(recorded.size()));
        QVERIFY2(std::abs(rms(recorded) - expected) < expected * 0.15,
                 qPrintable(QStringLiteral("%1 vs %2").arg(rms(recorded)).arg(expected)));
    }

    // The connection to the sound server stays, the microphone does not: no
    // record stream exists between recordings, nor after a recorder is gone.
    void theMicrophoneIsOpenOnlyWhileRecording()
    {
        {
            AudioRecorder recorder;
            QCOMPARE(recordStreams(), 0);
            for (int i = 0; i < 2; ++i) {
                QVERIFY(!recorder.start());
                QCOMPARE(recordStreams(), 1);
                QTest::qWait(100);
                recorder.stop();
                QTRY_COMPARE(recordStreams(), 0);
            }
            QVERIFY(!recorder.start());
            QCOMPARE(recordStreams(), 1);
        }
        QTRY_COMPARE(recordStreams(), 0);
    }

    void followsTheDefaultInputAtEveryStart()
    {
        // A second, silent input at the server's default rate (44.1 kHz stereo).
        auto restore = useInput(QStringLiteral("module-null-source"), "quiet", {});
        QVERIFY(hasInput("quiet"));

        AudioRecorder recorder;
        mic->play(VirtualMicrophone::tone(440, 0.3, 3));
        QVERIFY(!recorder.start());
        QCOMPARE(recorder.nativeRate(), 44100.0);
        QTest::qWait(500);
        // Unlike the FIFO microphone (fixed at 128 ms), this source lets the recorder choose its buffer.
        qInfo("first samples of the clocked source %lld ms after start", (long long)recorder.firstSampleDelayMs());
        QVERIFY(recorder.firstSampleDelayMs() >= 0 && recorder.firstSampleDelayMs() < 300);
        const auto quiet = recorder.stop();
        QVERIFY(!quiet.empty());
        QVERIFY(rms(quiet) < 0.001);

        QVERIFY(pactl({QStringLiteral("set-default-source"), QStringLiteral("mic")}));
        QVERIFY(!recorder.start());
        QCOMPARE(recorder.nativeRate(), 16000.0);
        QTest::qWait(500);
        QVERIFY(rms(recorder.stop()) > 0.1);
    }

    void aMicrophoneAt48kHzIsResampledAsItRecords()
    {
        // The virtual microphone as the sound server hands it over at 48 kHz,
        // like most real ones: the recording is converted delivery by delivery.
        auto restore = useInput(QStringLiteral("module-remap-source"), "mic48k",
                                {QStringLiteral("master=mic"), QStringLiteral("rate=48000")});
        QVERIFY(hasInput("mic48k"));

        AudioRecorder recorder;
        mic->play(VirtualMicrophone::tone(440, 0.3, 3));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!recorder.start());
        QCOMPARE(recorder.nativeRate(), 48000.0);
        QTest::qWait(1000);
        const auto samples = recorder.stop();
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(matchesDuration(samples.size(), elapsed, 1000), qPrintable(describe(samples.size(), elapsed)));
        // At 16 kHz the tone keeps its pitch (a wrong rate moves it) and its
        // strength, with no step where two deliveries meet.
        const std::vector<float> tone(samples.begin() + std::min<std::size_t>(samples.size(), 3200), samples.end());
        QVERIFY(tone.size() > 8000);
        int crossings = 0;
        float largestStep = 0;
        for (std::size_t i = 1; i < tone.size(); ++i) {
            if ((tone[i - 1] < 0) != (tone[i] < 0)) ++crossings;
            largestStep = std::max(largestStep, std::abs(tone[i] - tone[i - 1]));
        }
        const double pitch = crossings / 2.0 / (double(tone.size()) / 16000.0);
        QVERIFY2(std::abs(pitch - 440) < 10, qPrintable(QString::number(pitch)));
        QVERIFY2(std::abs(rms(tone) - 0.3 / std::sqrt(2.0)) < 0.03, qPrintable(QString::number(rms(tone))));
        // The steepest a 440 Hz tone of 0.3 gets in one sample at 16 kHz: 0.3 × 2π × 440 / 16000 = 0.052.
        QVERIFY2(largestStep < 0.08f, qPrintable(QString::number(largestStep)));
    }

private:
    // Loads a sound server module that makes the input `name` and makes it the
    // default input until the returned guard goes (then the virtual microphone again).
    static QScopeGuard<std::function<void()>> useInput(const QString& module, const char* name,
                                                       const QStringList& arguments)
    {
        pactl(QStringList{QStringLiteral("load-module"), module, QStringLiteral("source_name=") + QLatin1String(name)} +
              arguments);
        QTest::qWaitFor([name] { return hasInput(name); }, 5000);  // the caller checks that it is there
        pactl({QStringLiteral("set-default-source"), QLatin1String(name)});
        return QScopeGuard<std::function<void()>>([module] {
            pactl({QStringLiteral("set-default-source"), QStringLiteral("mic")});
            pactl({QStringLiteral("unload-module"), module});
        });
    }
    static bool pactl(const QStringList& arguments)
    {
        return QProcess::execute(QStringLiteral("pactl"), arguments) == 0;
    }
    // The record streams the sound server has open, ours or anyone's.
    static int recordStreams()
    {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")});
        if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0) return -1;
        const QList<QByteArray> lines = pactl.readAllStandardOutput().split('\n');
        return int(std::count_if(lines.begin(), lines.end(), [](const QByteArray& line) { return !line.trimmed().isEmpty(); }));
    }
    static bool hasInput(const char* id)
    {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")});
        if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0) return false;
        const QList<QByteArray> lines = pactl.readAllStandardOutput().split('\n');
        return std::any_of(lines.begin(), lines.end(), [&](const QByteArray& line) {
            const QList<QByteArray> fields = line.split('\t');
            return fields.size() > 1 && fields[1] == id;
        });
    }

    std::unique_ptr<VirtualMicrophone> mic;
};

QTEST_MAIN(TestAudioCapture)
#include "tst_audiocapture.moc"
