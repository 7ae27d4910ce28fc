// Controller start-up: the wiring, the permission poll, warm-up and the
// command-line flags.
#include "support/ControllerFakes.h"

#include <QSignalSpy>
#include <QTest>

using Phase = AppState::Phase;

// Each slot builds a fresh ControllerRig, sets the fakes before make() so the controller reads
// them while it starts, and moves time with rig.clock.advance.
class TestAppStartup : public QObject {
    Q_OBJECT

private slots:
    void launchArguments_data();
    void launchArguments();
    void normalStart();
    void demoStart();
    void headlessStartWatchesNoKey();
    void permissionPoll();
    void keyboardAccessChangeRestartsTheMonitor();
    void microphoneRequestRereadsPermissions();
    void warmUpOnlyInstalledModels();
    void hotkeyChoiceReachesTheMonitor();
};

// The first entry is the program name; "-demo" counts at any position, and "-transcribe" takes the
// word after it as the path.
void TestAppStartup::launchArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("demo");
    QTest::addColumn<std::optional<QString>>("path");

    QTest::newRow("none") << QStringList{"tovrin"} << false << std::optional<QString>();
    QTest::newRow("demo anywhere") << QStringList{"tovrin", "x", "-demo"} << true << std::optional<QString>();
    QTest::newRow("transcribe") << QStringList{"tovrin", "-transcribe", "a.wav", "b.wav"} << false
                                << std::optional<QString>("a.wav");
    // With two "-transcribe" flags the first path wins; the second flag is not read.
    QTest::newRow("transcribe twice: the first") << QStringList{"tovrin", "-transcribe", "a.wav", "-transcribe", "b.wav"}
                                                  << false << std::optional<QString>("a.wav");
    // A "-transcribe" with nothing after it leaves transcribePath empty.
    QTest::newRow("transcribe last is ignored") << QStringList{"tovrin", "-transcribe"} << false
                                                << std::optional<QString>();
}

void TestAppStartup::launchArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, demo);
    QFETCH(std::optional<QString>, path);
    const Launch launch = Launch::fromArguments(arguments);
    QCOMPARE(launch.demo, demo);
    QCOMPARE(launch.transcribePath, path);
}

void TestAppStartup::normalStart()
{
    ControllerRig rig;
    rig.settings.hotkeyValue = HotkeyChoice::rightControl;
    rig.permissions.access = false;
    auto app = rig.make();

    QCOMPARE(app->phase(), Phase::idle());
    // The level meter starts as 28 silent bars before any recording.
    QCOMPARE(app->levels(), QList<float>(28, 0.0f));
    QCOMPARE(app->activeMode(), Mode::fallback());
    QVERIFY(app->micGranted());
    QVERIFY(!app->accessibilityGranted());
    QVERIFY(!app->isBusy());
    QCOMPARE(rig.hotkey.key, HotkeyChoice::rightControl);
    // One start although keyboard access is off: key watching does not wait for that grant.
    QCOMPARE(rig.hotkey.starts, 1);
    QVERIFY(rig.hotkey.handler);
    QVERIFY(rig.recorder.levelHandler);
    QCOMPARE(rig.speech.loads, QStringList{"parakeet-v3"});  // warm-up
}

void TestAppStartup::demoStart()
{
    ControllerRig rig;
    rig.permissions.microphone = false;
    rig.permissions.access = false;
    auto app = rig.make(Launch{true, std::nullopt});
    QVERIFY(app->micGranted());
    QVERIFY(app->accessibilityGranted());
    QVERIFY(app->demo());
    // Ten seconds span several poll ticks (a change shows within 1.5 s, see permissionPoll), yet
    // both demo grants hold.
    rig.clock.advance(10.0);  // the poll never re-reads in demo mode
    QVERIFY(app->micGranted());
    QVERIFY(app->accessibilityGranted());
    QCOMPARE(rig.hotkey.starts, 1);
}

void TestAppStartup::headlessStartWatchesNoKey()
{
    ControllerRig rig;
    rig.decoder.files["/tmp/x.wav"] = Result<Samples>::success(Samples(16000, 0.0f));
    // The decoder fake hands back 16000 zero samples for this path, so no file is read.
    auto app = rig.make(Launch{false, QStringLiteral("/tmp/x.wav")});
    QStringList lines;
    int status = -1;
    // Output is attached after make(); no line is lost because the run starts only once the event
    // loop turns, as the empty list below shows.
    app->setHeadlessOutput({[&](const QString& line) { lines.append(line); }, [&](int s) { status = s; }});

    QCOMPARE(rig.hotkey.starts, 0);
    QVERIFY(rig.speech.loads.isEmpty());  // no warm-up
    QVERIFY(lines.isEmpty());             // the run starts from the event loop
    QTRY_COMPARE(status, 0);
    QCOMPARE(lines.size(), 2);

    // A change of keyboard access never starts key watching either.
    rig.permissions.access = !rig.permissions.access;
    rig.clock.advance(1.5);
    QCOMPARE(rig.hotkey.starts, 0);
}

void TestAppStartup::permissionPoll()
{
    ControllerRig rig;
    rig.permissions.microphone = false;
    auto app = rig.make();
    QSignalSpy micChanges(app.get(), &AppState::micGrantedChanged);
    QVERIFY(!app->micGranted());

    // The grant made after 1.4 s is seen by 1.5 s, so a poll tick falls in that last tenth of a
    // second.
    rig.clock.advance(1.4);
    QCOMPARE(micChanges.size(), 0);
    rig.permissions.microphone = true;  // granted in the settings meanwhile
    rig.clock.advance(0.1);
    QVERIFY(app->micGranted());
    QCOMPARE(micChanges.size(), 1);
    rig.clock.advance(6.0);  // equal values are not assigned again
    QCOMPARE(micChanges.size(), 1);
}

void TestAppStartup::keyboardAccessChangeRestartsTheMonitor()
{
    ControllerRig rig;
    auto app = rig.make();
    QCOMPARE(rig.hotkey.starts, 1);
    // Three seconds of polls with unchanged access leave the monitor alone; only a change of
    // access restarts it, once per change.
    rig.clock.advance(3.0);
    QCOMPARE(rig.hotkey.starts, 1);

    rig.permissions.access = false;
    rig.clock.advance(1.5);
    QVERIFY(!app->accessibilityGranted());
    QCOMPARE(rig.hotkey.starts, 2);

    rig.permissions.access = true;
    rig.clock.advance(1.5);
    QVERIFY(app->accessibilityGranted());
    QCOMPARE(rig.hotkey.starts, 3);
}

void TestAppStartup::microphoneRequestRereadsPermissions()
{
    ControllerRig rig;
    rig.permissions.microphone = false;
    auto app = rig.make();
    rig.permissions.microphone = true;
    // No clock advance follows: the request itself re-reads permissions, so the grant shows
    // without waiting for the poll.
    app->requestMicrophone();
    QCOMPARE(rig.permissions.requests, 1);
    QVERIFY(app->micGranted());
}

void TestAppStartup::warmUpOnlyInstalledModels()
{
    ControllerRig rig;
    // The chosen model is not installed, so start-up skips its warm-up; warmUp() loads it only
    // once it is in the installed set.
    rig.settings.modelIDValue = "whisper-small";
    auto app = rig.make();
    QVERIFY(rig.speech.loads.isEmpty());
    rig.speech.installed.insert("whisper-small");
    app->warmUp();
    QCOMPARE(rig.speech.loads, QStringList{"whisper-small"});

    // Each recording warms the model up again while the user speaks.
    rig.hotkey.send({HotkeyEvent::Kind::start});
    // Only the start event is sent, no stop, so this second load comes from the start alone.
    QCOMPARE(rig.speech.loads.size(), 2);
}

void TestAppStartup::hotkeyChoiceReachesTheMonitor()
{
    ControllerRig rig;
    auto app = rig.make();
    app->setHotkey(HotkeyChoice::fn);
    QCOMPARE(rig.hotkey.key, HotkeyChoice::fn);
    QCOMPARE(rig.hotkey.starts, 1);  // no restart
}

QTEST_GUILESS_MAIN(TestAppStartup)
#include "tst_appstartup.moc"
