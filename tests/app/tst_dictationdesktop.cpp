// test-needs: x11 pulse
// One dictation end to end on a real desktop: the program's own runtime with
// every real service, Xvfb with openbox, the PulseAudio virtual microphone
// speaking, a generated Whisper model, and a target window of another
// process. The dictation key is held through XTest.
#include "app/AppRuntime.h"
#include "app/Preferences.h"
#include "model/store/DataFolder.h"
#include "model/store/Library.h"
#include "services/audio/AudioRecorder.h"
#include "services/speech/SpeechEngine.h"
#include "support/LoopbackHttpServer.h"
#include "support/PasteTarget.h"
#include "support/SpeechTestModels.h"
#include "support/VirtualMicrophone.h"
#include "support/X11TestDesktop.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <chrono>

using Phase = AppState::Phase;

namespace {

// kTargetID names the desktop file and kTargetClass the window class the target opens with;
// StartupWMClass in that file ties the two, and the history checks below expect kTargetID as
// bundleID and the file's Name as appName.
const QString kTargetID = QStringLiteral("org.example.TovrinTarget");
const QString kTargetClass = QStringLiteral("TovrinTarget");

// Writes the entry into the applications folder under the writable generic data location; returns
// false only when the file cannot be opened.
bool installDesktopFile()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/applications";
    QDir().mkpath(folder);
    QFile file(folder + "/" + kTargetID + ".desktop");
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write("[Desktop Entry]\nType=Application\nName=Tovrin Target\nExec=true\nStartupWMClass=" +
               kTargetClass.toUtf8() + "\n");
    return true;
}

}  // namespace

// One runtime, microphone and target window serve both slots, so they run in order: the command
// recording expects the first slot's entry still in the history.
class TestDictationDesktop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void dictationReachesTheTargetWindow();
    void commandRecordingReplacesTheSelection();
    void cleanupTestCase();

private:
    // Holds the right Alt key, with left Shift pressed first when shift is set, which makes a
    // command recording.
    void holdDictationKey(int milliseconds, bool shift);
    // The moments of the last holdDictationKey().
    std::chrono::steady_clock::time_point m_pressedAt, m_releasedAt;
    // True once the phase is idle again, false after 30 s.
    bool waitForIdle();

    // Every phase the controller went through, as described: a short one (done
    // lasts 1.1 s) may be over by the time a busy machine lets the test look.
    QStringList m_phases;
    std::unique_ptr<AppRuntime> m_runtime;
    std::unique_ptr<PasteTarget> m_target;
    std::unique_ptr<VirtualMicrophone> m_mic;
};

// Order matters: the application names are set before QSettings is made, and the model is
// installed and the settings synced before the runtime is built and reads them.
void TestDictationDesktop::initTestCase()
{
    QCoreApplication::setOrganizationName("Tovrin");
    QCoreApplication::setApplicationName("Tovrin");
    QVERIFY(qEnvironmentVariableIsSet("DISPLAY"));

    QSettings settings;
    const SpeechModel model = *SpeechModel::find("whisper-tiny");
    QVERIFY(SpeechTestModels::install(model, DataFolder::path() + "/Models", settings));
    settings.setValue("modelID", model.id);
    settings.setValue("showOverlay", false);
    settings.sync();
    QVERIFY(installDesktopFile());

    m_mic = std::make_unique<VirtualMicrophone>();
    QVERIFY2(m_mic->isOpen(), qPrintable(m_mic->errorString()));

    m_runtime = std::make_unique<AppRuntime>(Launch{});
    // Connected right after the runtime is built, so no phase of either dictation is missed.
    connect(&m_runtime->state(), &AppState::phaseChanged, this,
            [this](const DictationPhase& phase) { m_phases << phase.describe(); });
    QVERIFY(m_runtime->engine().installed().contains(model.id));
    // Keyboard access may come after construction, so it is awaited rather than checked once.
    QTRY_VERIFY_WITH_TIMEOUT(m_runtime->state().accessibilityGranted(), 5000);
    // The warm-up started at start-up; let the model load before the first dictation.
    QTRY_COMPARE_WITH_TIMEOUT(m_runtime->engine().loadState(), SpeechEngine::LoadState::ready(model.id), 30000);

    m_target = std::make_unique<PasteTarget>();
    QVERIFY(m_target->open(kTargetClass));
}

void TestDictationDesktop::cleanupTestCase()
{
    // Released in the reverse order of creation.
    m_target.reset();
    m_runtime.reset();
    m_mic.reset();
}

void TestDictationDesktop::holdDictationKey(int milliseconds, bool shift)
{
    const int ralt = X11TestDesktop::keycode("RALT");
    const int shiftKey = X11TestDesktop::keycodeOfKeysym("Shift_L");
    QVERIFY(ralt > 0 && shiftKey > 0);
    if (shift) X11TestDesktop::press(shiftKey);
    m_pressedAt = std::chrono::steady_clock::now();
    X11TestDesktop::press(ralt);
    // Recording must have started before the speech plays, with the command flag matching whether
    // Shift was held.
    QTRY_VERIFY_WITH_TIMEOUT(m_runtime->state().phase().is(Phase::Kind::recording), 5000);
    QCOMPARE(m_runtime->state().phase().command, shift);
    const AudioRecorder& recorder = m_runtime->recorder();
    // A first sample later than this press rules out the value left by an earlier recording, so
    // the speech played next falls into this one.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.firstSampleAt() && *recorder.firstSampleAt() > m_pressedAt, 5000);
    // A figure for the log, not a limit: timing limits belong in bench/bench_dictation.
    qInfo("press to first sample: %.1f ms",
          std::chrono::duration<double, std::milli>(*recorder.firstSampleAt() - m_pressedAt).count());
    if (shift) X11TestDesktop::release(shiftKey);  // modifiers alone are not watched
    m_mic->play(VirtualMicrophone::speech("Hello world, this is a dictation test."));
    QTest::qWait(milliseconds);
    m_releasedAt = std::chrono::steady_clock::now();
    X11TestDesktop::release(ralt);
}

bool TestDictationDesktop::waitForIdle()
{
    return QTest::qWaitFor([&] { return m_runtime->state().phase().is(Phase::Kind::idle); }, 30000);
}

void TestDictationDesktop::dictationReachesTheTargetWindow()
{
    m_phases.clear();
    holdDictationKey(2500, false);
    // The target receives the text with a trailing space, while the history below keeps "Hello
    // world" without it.
    QVERIFY2(m_target->waitForText("Hello world ", 30000), qPrintable(m_target->text()));
    qInfo("release to text in the target window: %.1f ms",
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_releasedAt).count());
    // Two spoken words give the done phase "2 words".
    QTRY_VERIFY2_WITH_TIMEOUT(m_phases.contains(Phase::done("2 words").describe()), qPrintable(m_phases.join(", ")),
                              10000);

    const QList<TranscriptEntry>& history = m_runtime->library().history();
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.first().text, QStringLiteral("Hello world"));
    QCOMPARE(history.first().bundleID, std::optional<QString>(kTargetID));
    QCOMPARE(history.first().appName, std::optional<QString>("Tovrin Target"));
    QCOMPARE(history.first().source, TranscriptEntry::Source::dictation);
    // The key was held 2500 ms, so more than 2 s were recorded.
    QVERIFY(history.first().duration > 2.0);

    // The entry is on disk as well, once the writer thread has saved it.
    m_runtime->library().waitForSaves();
    QFile file(DataFolder::path() + "/history.json");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray stored = QJsonDocument::fromJson(file.readAll()).array();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().toObject().value("bundleID").toString(), kTargetID);
    // Waiting for idle lets the next slot start its dictation from a settled state.
    QVERIFY(waitForIdle());
}

void TestDictationDesktop::commandRecordingReplacesTheSelection()
{
    // The loopback server answers every request with the same chat reply, and the AI preferences
    // below point at it, so the command rewrite returns "Goodbye moon".
    LoopbackHttpServer ai([](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::json(200, R"({"choices":[{"message":{"role":"assistant","content":"Goodbye moon"}}]})");
    });
    Preferences& prefs = m_runtime->prefs();
    prefs.setAiProvider(AIProvider::ollama);
    prefs.setAiModel("tiny-llm");
    prefs.setAiBaseURL(ai.url().toString());

    m_target->setSelectedText("old words");
    // The selection is confirmed in the target before the key goes down.
    QTRY_COMPARE(m_target->text(), QStringLiteral("old words"));
    holdDictationKey(1500, true);
    QVERIFY2(m_target->waitForText("Goodbye moon ", 30000), qPrintable(m_target->text()));

    // Exactly one request; its second message carries both the selection and the spoken words,
    // each in its own tag.
    QCOMPARE(ai.requests().size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(ai.requests().first().body).object();
    const QString user = body.value("messages").toArray().at(1).toObject().value("content").toString();
    QVERIFY2(user.contains("<selection>\nold words\n</selection>"), qPrintable(user));
    QVERIFY2(user.contains("<instruction>\nHello world\n</instruction>"), qPrintable(user));

    const QList<TranscriptEntry>& history = m_runtime->library().history();
    // Two entries: the first slot's dictation stays, and the newest comes first.
    QCOMPARE(history.size(), 2);
    QCOMPARE(history.first().text, QStringLiteral("Goodbye moon"));
    QCOMPARE(history.first().modeName, QStringLiteral("Command"));
    QCOMPARE(history.first().source, TranscriptEntry::Source::command);
    QCOMPARE(history.first().bundleID, std::optional<QString>(kTargetID));
    QVERIFY(waitForIdle());
}

QTEST_MAIN(TestDictationDesktop)
#include "tst_dictationdesktop.moc"
