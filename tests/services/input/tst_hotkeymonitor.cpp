#include "platform/test/FakeKeyEventSource.h"
#include "services/input/HotkeyMonitor.h"
#include "support/HotkeyEventText.h"

#include <QTest>

namespace {
using Event = HotkeyMonitor::Event;

PhysicalKey keyNamed(const QString& name)
{
    // Any name not in the table is an ordinary key. "lalt" stands for a modifier that is not the
    // chosen one.
    static const QHash<QString, PhysicalKey> keys{
        {"ralt", PhysicalKey::rightAlt},   {"rwin", PhysicalKey::rightSuper}, {"rctl", PhysicalKey::rightCtrl},
        {"fn", PhysicalKey::fn},           {"esc", PhysicalKey::escape},      {"shift", PhysicalKey::shift},
        {"lalt", PhysicalKey::otherModifier}, {"a", PhysicalKey::other},
    };
    // Unknown names fall back to an ordinary key.
    return keys.value(name, PhysicalKey::other);
}

// A controller stand-in: records on start (when it accepts), stops on stop and cancel.
struct Controller {
    bool accepts = true;
    bool recording = false;
    QStringList events;

    void connect(HotkeyMonitor& monitor)
    {
        // The monitor reads this flag through the callback, so the controller's answer to each
        // start decides how later releases and keys are handled.
        monitor.setIsRecording([this] { return recording; });
        monitor.setOnEvent([this](Event e) {
            events << describe(e);
            // A start sets the flag only when the controller accepts it and never clears a flag
            // already set. Stop and cancel always clear it.
            if (e.kind == Event::Kind::start) recording = recording || accepts;
            else recording = false;
        });
    }
};

// Plays a script of key changes: "+ralt@0" presses Right Alt at 0 ms, "-ralt@350" releases it
// 350 ms later; a trailing "S" means Shift is held at that change.
void play(FakeKeyEventSource& source, const QString& script)
{
    for (const QString& step : script.split(' ', Qt::SkipEmptyParts)) {
        const bool shift = step.endsWith('S');
        const QString body = shift ? step.chopped(1) : step;
        // For example, "+rwin@100S" gives the name "rwin", a time of 100 ms and Shift held.
        const auto parts = body.mid(1).split('@');
        const qint64 time = parts.value(1).toLongLong();
        if (body.startsWith('+')) source.press(keyNamed(parts[0]), time, shift);
        else source.release(keyNamed(parts[0]), time, shift);
    }
}
// The events a monitor on `key` delivers for the script, with a controller
// that accepts starts or not; with `breaks`, each neutral key it posts as "break".
QString delivered(HotkeyChoice key, bool accepts, const QString& script, bool breaks = false)
{
    // A reference is kept before ownership moves into the monitor, so the test can still feed keys
    // to the source.
    auto owned = std::make_unique<FakeKeyEventSource>();
    FakeKeyEventSource& source = *owned;
    HotkeyMonitor monitor(std::move(owned));
    monitor.setKey(key);
    Controller controller;
    controller.accepts = accepts;
    controller.connect(monitor);
    // Breaks go into the controller's own list, so their order among the events shows up in the
    // result.
    if (breaks) source.onBreak = [&] { controller.events << QStringLiteral("break"); };
    if (!monitor.start()) return QStringLiteral("not watching");
    play(source, script);
    return controller.events.join(' ');
}
}  // namespace

class TestHotkeyMonitor : public QObject {
    Q_OBJECT
private slots:
    void gestures_data()
    {
        QTest::addColumn<HotkeyChoice>("key");
        QTest::addColumn<bool>("accepts");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");

        const auto ralt = HotkeyChoice::rightOption;
        QTest::newRow("hold one second") << ralt << true << "+ralt@0 -ralt@1000" << "start stop";
        QTest::newRow("tap, then press ends hands-free")
            << ralt << true << "+ralt@0 -ralt@200 +ralt@1500 -ralt@1600" << "start stop";
        // The 350 ms threshold is inclusive: a release at 350 ms ends the recording, while one at
        // 349 ms is a tap.
        QTest::newRow("release exactly at the threshold stops") << ralt << true << "+ralt@0 -ralt@350" << "start stop";
        QTest::newRow("release just before the threshold is a tap") << ralt << true << "+ralt@0 -ralt@349" << "start";
        // Repeated presses of a key already held deliver nothing.
        QTest::newRow("held key repeating") << ralt << true << "+ralt@0 +ralt@500 +ralt@530 -ralt@1000"
                                            << "start stop";
        QTest::newRow("shift held at the press: command")
            << HotkeyChoice::rightCommand << true << "+shift@0 +rwin@100S -rwin@1200S -shift@1300"
            << "start(command) stop";
        QTest::newRow("shift pressed after the key: no command")
            << ralt << true << "+ralt@0 +shift@100 -shift@200 -ralt@1000" << "start stop";
        QTest::newRow("escape while held") << ralt << true << "+ralt@0 +esc@500 -esc@550 -ralt@800" << "start cancel";
        QTest::newRow("escape while hands-free")
            << ralt << true << "+ralt@0 -ralt@100 +esc@2000 -esc@2050 +ralt@3000 -ralt@4000"
            << "start cancel start stop";
        QTest::newRow("typing during hands-free is ignored")
            << ralt << true << "+ralt@0 -ralt@100 +a@500 -a@600 +ralt@2000 -ralt@2100" << "start stop";
        QTest::newRow("another key while held cancels") << ralt << true << "+ralt@0 +a@500 -a@600 -ralt@900"
                                                        << "start cancel";
        QTest::newRow("another modifier while held is ignored")
            << ralt << true << "+ralt@0 +lalt@300 -lalt@400 -ralt@1000" << "start stop";
        QTest::newRow("left alt alone never counts") << ralt << true << "+lalt@0 -lalt@1000 +lalt@2000 -lalt@2100"
                                                     << "";
        QTest::newRow("right alt while left alt is held")
            << ralt << true << "+lalt@0 +ralt@100 -ralt@1200 -lalt@1300" << "start stop";
        QTest::newRow("other right modifiers are not the key")
            << ralt << true << "+rctl@0 -rctl@1000 +rwin@2000 -rwin@3000" << "";
        QTest::newRow("fn held") << HotkeyChoice::fn << true << "+fn@0 -fn@1000" << "start stop";
        QTest::newRow("right ctrl tap and press") << HotkeyChoice::rightControl << true
                                                  << "+rctl@0 -rctl@100 +rctl@900 -rctl@950" << "start stop";
        QTest::newRow("escape while idle") << ralt << true << "+esc@0 -esc@100 +a@200" << "";
        // After a refused start the controller is not recording, so the release delivers no stop.
        QTest::newRow("refused start: release delivers nothing") << ralt << false << "+ralt@0 -ralt@1000" << "start";
        QTest::newRow("refused tap: next press starts again")
            << ralt << false << "+ralt@0 -ralt@100 +ralt@500 -ralt@2000" << "start start";
        // A release with no press seen before it is ignored, and the next press starts as usual.
        QTest::newRow("release of a key pressed before watching") << ralt << true << "-ralt@0 +ralt@100 -ralt@1200"
                                                                  << "start stop";
    }
    void gestures()
    {
        QFETCH(HotkeyChoice, key);
        QFETCH(bool, accepts);
        QFETCH(QString, script);
        QFETCH(QString, expected);

        QCOMPARE(delivered(key, accepts, script), expected);
    }

    // Once a recording runs, the held key gets a neutral key of ours before its
    // release ("break"), so the application in front never sees a lone press.
    void releaseIsNeverLone_data()
    {
        QTest::addColumn<HotkeyChoice>("key");
        QTest::addColumn<bool>("accepts");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        const auto ralt = HotkeyChoice::rightOption;
        QTest::newRow("hold") << ralt << true << "+ralt@0 -ralt@1000" << "start break stop";
        // Both the tap that starts hands-free and the press that ends it get a neutral key.
        QTest::newRow("tap, then the press that ends hands-free")
            << ralt << true << "+ralt@0 -ralt@200 +ralt@1500 -ralt@1600" << "start break break stop";
        QTest::newRow("command") << HotkeyChoice::rightCommand << true << "+shift@0 +rwin@100S -rwin@1200S"
                                 << "start(command) break stop";
        QTest::newRow("right ctrl") << HotkeyChoice::rightControl << true << "+rctl@0 -rctl@900" << "start break stop";
        // When the controller refuses the start, no neutral key is posted.
        QTest::newRow("refused start: the key is the user's") << ralt << false << "+ralt@0 -ralt@1000" << "start";
        QTest::newRow("cancelled while held") << ralt << true << "+ralt@0 +esc@300 -esc@350 -ralt@900"
                                              << "start break cancel";
        QTest::newRow("repeats of the held key") << ralt << true << "+ralt@0 +ralt@500 +ralt@530 -ralt@1000"
                                                 << "start break stop";
    }
    void releaseIsNeverLone()
    {
        QFETCH(HotkeyChoice, key);
        QFETCH(bool, accepts);
        QFETCH(QString, script);
        QFETCH(QString, expected);

        QCOMPARE(delivered(key, accepts, script, true), expected);
    }

    void nothingDeliveredBeforeCallbacksAreSet()
    {
        auto owned = std::make_unique<FakeKeyEventSource>();
        FakeKeyEventSource& source = *owned;
        HotkeyMonitor monitor(std::move(owned));
        monitor.start();
        // Without an event callback, these keys change nothing visible and leave the monitor able
        // to start again later.
        play(source, "+ralt@0 -ralt@1000");  // no event callback: dropped silently

        QStringList events;
        monitor.setOnEvent([&](Event e) { events << describe(e); });
        // No is-recording query yet: it answers false, so releases and keys do nothing.
        play(source, "+ralt@2000 +a@2100 -ralt@3000 +esc@3100");
        // Only the press delivers: with no is-recording query the monitor treats itself as idle,
        // so the release, the letter and Escape give nothing.
        QCOMPARE(events, QStringList{"start"});
    }

    void keyChangeAppliesFromTheNextPress()
    {
        auto owned = std::make_unique<FakeKeyEventSource>();
        FakeKeyEventSource& source = *owned;
        HotkeyMonitor monitor(std::move(owned));
        Controller controller;
        controller.connect(monitor);
        monitor.start();
        play(source, "+ralt@0");
        // The key is changed while Right Alt is still held.
        monitor.setKey(HotkeyChoice::rightControl);
        play(source, "-ralt@1000 +rctl@2000 -rctl@3000");
        // The old key's release delivers nothing. The Right Ctrl press delivers a start although
        // the controller is already recording, and its one-second hold ends with a stop.
        QCOMPARE(controller.events.join(' '), QStringLiteral("start start stop"));
    }

    void restartingKeepsOneWatch()
    {
        auto owned = std::make_unique<FakeKeyEventSource>();
        FakeKeyEventSource& source = *owned;
        HotkeyMonitor monitor(std::move(owned));
        Controller controller;
        controller.connect(monitor);
        monitor.start();
        monitor.start();
        // The source is started twice, yet each key gives only one event, so the second start does
        // not add a second watch.
        QCOMPARE(source.starts, 2);
        play(source, "+ralt@0 -ralt@1000");
        QCOMPARE(controller.events.join(' '), QStringLiteral("start stop"));
        monitor.stop();
        QVERIFY(!monitor.isWatching());
        // After stop() the monitor is no longer watching, and a press adds no event.
        play(source, "+ralt@2000");
        QCOMPARE(controller.events.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestHotkeyMonitor)
#include "tst_hotkeymonitor.moc"
