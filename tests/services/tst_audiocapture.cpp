// test-needs: pulse
#include "services/AudioMix.h"
#include "services/AudioRecorder.h"
#include "support/VirtualMicrophone.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <algorithm>

// Drives the real recorder against a virtual microphone, so it needs a running sound server.
class TestAudioCapture : public QObject {
    Q_OBJECT
private slots:
    // A microphone that fails to open stops every test in the class here, with the reason
    // attached.
    void initTestCase()
    {
        mic = std::make_unique<VirtualMicrophone>();
        QVERIFY2(mic->isOpen(), qPrintable(mic->errorString()));
    }

    // Runs five start/stop rounds and only logs the delay to the first sample and the sample
    // count; nothing asserts on their values. Each round waits up to 3 s for a non-negative
    // first-sample delay, records for about 300 ms, then silences the microphone so the next round
    // starts clean.
    void latencyProbe()
    {
        AudioRecorder recorder;
        for (int i = 0; i < 5; ++i) {
            mic->play(VirtualMicrophone::tone(440, 0.1, 2));
            // start() returns an error text on failure, so an empty optional means it started.
            QVERIFY(!recorder.start());
            QTRY_VERIFY_WITH_TIMEOUT(recorder.firstSampleDelayMs() >= 0, 3000);
            qInfo() << "first sample after" << recorder.firstSampleDelayMs() << "ms";
            QTest::qWait(300);
            const auto samples = recorder.stop();
            qInfo() << "samples" << samples.size();
            mic->silence();
        }
    }

private:
    std::unique_ptr<VirtualMicrophone> mic;
};

QTEST_MAIN(TestAudioCapture)
#include "tst_audiocapture.moc"
