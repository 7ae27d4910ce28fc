// test-needs: x11
#include "platform/DesktopSession.h"
#include "platform/KeyboardAccess.h"
#include "services/input/HotkeyMonitor.h"
#include "support/HotkeyEventText.h"
#include "support/X11TestDesktop.h"

#include <QTest>

namespace {
using Event = HotkeyMonitor::Event;
}  // namespace

// Real key presses through XTest reach the monitor through XInput 2 raw events.
class TestHotkeyMonitorX11 : public QObject {
    Q_OBJECT
    HotkeyMonitor* monitor = nullptr;
    bool recording = false;
    QStringList events;

    // Plays "+RALT" (press), "-RALT" (release) by XKB key name or "+sym:XF86WakeUp" by keysym,
    // 30 ms apart; "~N" waits N ms more. The keys go to the server in one go and
    // it keeps the spacing, so a tap stays a tap on a busy machine.
    void play(const QString& script)
    {
        int delayMs = 0;
        for (const QString& step : script.split(' ', Qt::SkipEmptyParts)) {
            if (step.startsWith('~')) {
                delayMs += step.mid(1).toInt();
                continue;
            }
            if (step.startsWith('!')) {  // keys Tovrin posts itself: "!enter", "!paste"
                X11TestDesktop::sync();  // after the keys before it
                QTest::qWait(delayMs);
                const SyntheticKey key = step == "!enter" ? SyntheticKey::enter : SyntheticKey::v;
                QVERIFY(DesktopSession::current().post({key == SyntheticKey::v, false, key}));
                delayMs = 30;
                continue;
            }
            const QString name = step.mid(1);
            const int code = name.startsWith("sym:") ? X11TestDesktop::keycodeOfKeysym(name.mid(4).toLatin1())
                                                     : X11TestDesktop::keycode(name.toLatin1());
            QVERIFY2(code > 0, qPrintable(name));
            X11TestDesktop::queue(code, step.startsWith('+'), delayMs);
            delayMs = 30;
        }
        X11TestDesktop::sync();
    }

private slots:
    void initTestCase() { QVERIFY(KeyboardAccess::granted()); }

    void init()
    {
        recording = false;
        events.clear();
        monitor = new HotkeyMonitor(this);
        monitor->setIsRecording([this] { return recording; });
        monitor->setOnEvent([this](Event e) {
            events << describe(e);
            recording = e.kind == Event::Kind::start;
        });
    }
    void cleanup() { delete monitor; }

    void gestures_data()
    {
        QTest::addColumn<HotkeyChoice>("key");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        const auto ralt = HotkeyChoice::rightOption;
        QTest::newRow("hold") << ralt << "+RALT ~800 -RALT" << "start stop";
        QTest::newRow("tap, then press") << ralt << "+RALT -RALT ~500 +RALT -RALT" << "start stop";
        QTest::newRow("shift at the press") << HotkeyChoice::rightCommand << "+LFSH +RWIN ~800 -RWIN -LFSH"
                                            << "start(command) stop";
        QTest::newRow("escape while held") << ralt << "+RALT +ESC -ESC -RALT" << "start cancel";
        QTest::newRow("escape hands-free") << ralt << "+RALT -RALT ~500 +ESC -ESC" << "start cancel";
        QTest::newRow("letter while held") << ralt << "+RALT +AC01 -AC01 -RALT" << "start cancel";
        QTest::newRow("letter hands-free is ignored") << ralt << "+RALT -RALT +AC01 -AC01 ~500 +RALT -RALT"
                                                      << "start stop";
        QTest::newRow("left alt is not the key") << ralt << "+LALT ~800 -LALT" << "";
        QTest::newRow("right alt while left alt is held") << ralt << "+LALT +RALT ~800 -RALT -LALT" << "start stop";
        QTest::newRow("right ctrl") << HotkeyChoice::rightControl << "+RCTL ~800 -RCTL" << "start stop";
        // Keys Tovrin posts (the Return after a paste) are never the user's.
        QTest::newRow("our Return while held") << ralt << "+RALT !enter ~800 -RALT" << "start stop";
        QTest::newRow("our paste while held") << ralt << "+RALT !paste ~800 -RALT" << "start stop";
        QTest::newRow("the user's Return while held") << ralt << "+RALT +RTRN -RTRN -RALT" << "start cancel";
        QTest::newRow("the user's Return after ours") << ralt << "+RALT !enter ~100 +RTRN -RTRN -RALT"
                                                      << "start cancel";
        QTest::newRow("fn") << HotkeyChoice::fn << "+sym:XF86WakeUp ~800 -sym:XF86WakeUp" << "start stop";
    }
    void gestures()
    {
        QFETCH(HotkeyChoice, key);
        QFETCH(QString, script);
        QFETCH(QString, expected);
        monitor->setKey(key);
        QVERIFY(monitor->start());
        play(script);
        QTRY_COMPARE(events.join(' '), expected);
        QTest::qWait(100);
        QCOMPARE(events.join(' '), expected);  // and nothing more
    }

    void shiftHeldBeforeWatchingCounts()
    {
        // The held keys are seeded from the server, not only from events seen.
        const int shift = X11TestDesktop::keycode("LFSH");
        X11TestDesktop::press(shift);
        QVERIFY(monitor->start());
        play("+RALT ~800 -RALT");
        X11TestDesktop::release(shift);
        QTRY_COMPARE(events.join(' '), QStringLiteral("start(command) stop"));
    }

    void restartKeepsOneWatch()
    {
        QVERIFY(monitor->start());
        QVERIFY(monitor->start());
        play("+RALT ~800 -RALT");
        QTRY_COMPARE(events.join(' '), QStringLiteral("start stop"));
        QTest::qWait(100);
        QCOMPARE(events.size(), 2);
        monitor->stop();
        play("+RALT ~800 -RALT");
        QTest::qWait(200);
        QCOMPARE(events.size(), 2);
    }
};

QTEST_MAIN(TestHotkeyMonitorX11)
#include "tst_hotkeymonitor_x11.moc"
