// test-needs: x11
#include "platform/DesktopSession.h"
#include "platform/KeyboardAccess.h"
#include "services/input/HotkeyMonitor.h"
#include "support/HotkeyEventText.h"
#include "support/LogCapture.h"
#include "support/X11TestDesktop.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {
using Event = HotkeyMonitor::Event;

// A plain window of another client with the keyboard focus: it sees the keys
// exactly as the application in front does, and writes them down.
class KeyTarget {
public:
    KeyTarget()
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display) return;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 200, 100, 0, 0, 0);
        XSelectInput(m_display, m_window, KeyPressMask | KeyReleaseMask | ExposureMask);
        XMapWindow(m_display, m_window);
        XSync(m_display, False);
    }
    ~KeyTarget()
    {
        if (m_display) XCloseDisplay(m_display);
    }
    bool focus()
    {
        if (!m_display) return false;
        for (int i = 0; i < 100; ++i) {
            XWindowAttributes attributes{};
            XGetWindowAttributes(m_display, m_window, &attributes);
            if (attributes.map_state == IsViewable) break;
            QTest::qWait(20);
        }
        XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
        XSync(m_display, False);
        Window focused = None;
        int revert = 0;
        XGetInputFocus(m_display, &focused, &revert);
        return focused == m_window;
    }
    // Every key event so far, as "+RALT -RALT" by XKB key name; a key without
    // any symbol is "N", and "!" marks one that would type something.
    QString seen()
    {
        QStringList& keys = m_keys;
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type != KeyPress && event.type != KeyRelease) continue;
            keys << QString(event.type == KeyPress ? '+' : '-') + name(int(event.xkey.keycode));
        }
        return keys.join(' ');
    }

private:
    QString name(int keycode)
    {
        for (const char* known : {"RALT", "RCTL", "RWIN", "LFSH", "ESC"}) {
            if (X11TestDesktop::keycode(known) == keycode) return QString::fromLatin1(known);
        }
        XkbDescPtr xkb = XkbGetMap(m_display, XkbKeySymsMask, XkbUseCoreKbd);
        const bool empty = xkb && XkbKeyNumSyms(xkb, keycode) == 0;
        if (xkb) XkbFreeKeyboard(xkb, 0, True);
        return empty ? QStringLiteral("N") : QStringLiteral("!") + QString::number(keycode);
    }

    Display* m_display = nullptr;
    Window m_window = None;
    QStringList m_keys;  // every key event so far
};
// Runs xmodmap with these expressions on its standard input; true when it succeeded.
bool xmodmap(const QByteArray& expressions)
{
    QProcess process;
    process.start(QStringLiteral("xmodmap"), {QStringLiteral("-")});
    if (!process.waitForStarted(10000)) return false;
    process.write(expressions);
    process.closeWriteChannel();
    return process.waitForFinished(30000) && process.exitCode() == 0;
}

// The keycodes the keymap leaves without any symbol, lowest first.
QList<int> emptyKeycodes()
{
    QProcess process;
    process.start(QStringLiteral("xmodmap"), {QStringLiteral("-pke")});
    process.waitForFinished(30000);
    QList<int> empty;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() == 3 && words[0] == "keycode" && words[2] == "=") empty << words[1].toInt();
    }
    return empty;
}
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

    // The application in front sees a key of no symbol between the dictation
    // key's press and its release, so the release is never a lone one; the
    // monitor drops that key, so it cancels nothing. The keys go one by one
    // here, each once the monitor has answered the one before (it runs on this
    // thread), so the hold is long whatever the load.
    void heldKeyIsNeverReleasedAlone_data()
    {
        QTest::addColumn<HotkeyChoice>("key");
        QTest::addColumn<bool>("tapFirst");  // a tap starts hands-free; the press then ends it
        QTest::addColumn<QByteArray>("held");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("targetSaw");
        const auto ralt = HotkeyChoice::rightOption;
        QTest::newRow("hold") << ralt << false << QByteArray("RALT") << "start stop" << "+RALT +N -N -RALT";
        QTest::newRow("the press that ends hands-free")
            << ralt << true << QByteArray("RALT") << "start stop" << "+RALT -RALT +N -N +RALT +N -N -RALT";
        QTest::newRow("right ctrl") << HotkeyChoice::rightControl << false << QByteArray("RCTL") << "start stop"
                                    << "+RCTL +N -N -RCTL";
    }
    void heldKeyIsNeverReleasedAlone()
    {
        QFETCH(HotkeyChoice, key);
        QFETCH(bool, tapFirst);
        QFETCH(QByteArray, held);
        QFETCH(QString, expected);
        QFETCH(QString, targetSaw);
        KeyTarget target;
        QVERIFY(target.focus());
        monitor->setKey(key);
        QVERIFY(monitor->start());
        const int code = X11TestDesktop::keycode(held);
        if (tapFirst) {
            // Played by the server in one go, so it stays a tap: the monitor
            // answers it after its release.
            play("+" + QString::fromLatin1(held) + " -" + QString::fromLatin1(held));
            QTRY_COMPARE(events.join(' '), QStringLiteral("start"));
            // The neutral key follows the answer; the next press comes after it, as a person's would.
            QTRY_COMPARE(target.seen(), QStringLiteral("+%1 -%1 +N -N").arg(QString::fromLatin1(held)));
        }
        X11TestDesktop::press(code);
        QTRY_VERIFY(events.size() == (tapFirst ? 2 : 1));
        QTest::qWait(600);  // a hold, far beyond a tap
        X11TestDesktop::release(code);
        QTRY_COMPARE(events.join(' '), expected);
        QTRY_COMPARE(target.seen(), targetSaw);
        QTest::qWait(100);
        QCOMPARE(events.join(' '), expected);  // the neutral key cancelled nothing
    }

    // The guard needs a keycode no client uses; with none left it is off, and
    // one line says so (no keycode is taken from another client by remapping).
    // The lowest keycode of the map is as good as any other.
    void aKeymapWithoutAFreeKeycode_data()
    {
        QTest::addColumn<bool>("leaveLowest");
        QTest::addColumn<QString>("targetSaw");
        QTest::addColumn<int>("lines");
        QTest::newRow("every empty keycode filled") << false << "+RALT -RALT" << 1;
        QTest::newRow("only the lowest keycode left free") << true << "+RALT +N -N -RALT" << 0;
    }
    void aKeymapWithoutAFreeKeycode()
    {
        QFETCH(bool, leaveLowest);
        QFETCH(QString, targetSaw);
        QFETCH(int, lines);
        const QList<int> empty = emptyKeycodes();
        QVERIFY(!empty.isEmpty());
        QByteArray fill, restore;
        for (int code : empty) {
            restore += "keycode " + QByteArray::number(code) + " =\n";
            if (code != empty.first() || !leaveLowest) fill += "keycode " + QByteArray::number(code) + " = F35\n";
        }
        auto restored = qScopeGuard([restore] { xmodmap(restore); });
        QVERIFY(xmodmap(fill));
        KeyTarget target;
        // The window manager may still be busy with the new keymap when the window appears.
        QTRY_VERIFY_WITH_TIMEOUT(target.focus(), 20000);
        LogCapture log;
        QVERIFY(monitor->start());
        const int ralt = X11TestDesktop::keycode("RALT");
        X11TestDesktop::press(ralt);
        QTRY_COMPARE(events.join(' '), QStringLiteral("start"));
        QTest::qWait(600);  // a hold, far beyond a tap
        X11TestDesktop::release(ralt);
        QTRY_COMPARE(events.join(' '), QStringLiteral("start stop"));
        QTRY_COMPARE(target.seen(), targetSaw);
        QCOMPARE(log.linesStartingWith("Tovrin: the keyboard map has no free keycode").size(), lines);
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
