// The program's start and idle costs, for a user who has finished the
// first-run guide (so no welcome animation runs):
// - start to first paint: the real "tovrin" command, from the moment it is
//   spawned to the moment its first window's contents reach the screen (the X
//   server reports drawing of at least 200x200 pixels that is not one flat
//   colour); medians of 11 starts, with an empty history and with 100,000
//   entries. Goals: < 300 ms and < 150 ms.
// - for comparison, an empty Qt window in a child process of this benchmark,
//   to its first paint event.
// - idle: the real start-up path (the runtime with every real service, the
//   main window and the tray) in a child process of this benchmark, after the
//   start has settled, over 10 s with nothing to do: wake-ups of all threads
//   (voluntary context switches) per second, goal < 1; Qt timer events per
//   second and resident memory beside it.
// Each figure is printed with the load average; a missed goal exits with 2.
// Run it on a display with a window manager:
//
//     tests/with-services.sh x11 -- build/bench/bench_shell
#include "BenchGoals.h"
#include "app/AppRuntime.h"
#include "model/store/Library.h"
#include "model/store/SettingsStore.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/ShellApplication.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/Xutil.h>
#include <memory>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <poll.h>
#include <set>

namespace {
constexpr const char* modeVariable = "TOVRIN_BENCH_CHILD";
constexpr const char* spawnedVariable = "TOVRIN_BENCH_SPAWNED_NS";
constexpr int idleSeconds = 10;
constexpr int starts = 11;
constexpr int longHistory = 100000;

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A field of /proc/self/status ("VmRSS" in kB) or the sum over all threads.
qint64 statusField(const QString& path, const QByteArray& name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(name + ':')) return line.mid(name.size() + 1).trimmed().split(' ').first().toLongLong();
    return 0;
}

qint64 threadWakeups()
{
    qint64 sum = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        sum += statusField(QStringLiteral("/proc/self/task/%1/status").arg(task), "voluntary_ctxt_switches");
    return sum;
}

class Counter : public QObject {
public:
    QObject* watched = nullptr;
    std::function<void()> onPaint;
    qint64 timerEvents = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Timer) ++timerEvents;
        if (object == watched && event->type() == QEvent::Paint && onPaint) std::exchange(onPaint, nullptr)();
        return false;
    }
};

// The child: starts like the program does and reports on standard output.
int child(int argc, char** argv, const QByteArray& mode)
{
    const qint64 spawned = qgetenv(spawnedVariable).toLongLong();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tovrin"));
    QApplication::setApplicationName(QStringLiteral("Tovrin"));
    QTextStream out(stdout);
    if (mode == "baseline") {
        // For comparison: an empty Qt window in a process of the same size.
        QWidget window;
        window.resize(1040, 700);
        Counter counter;
        counter.watched = &window;
        app.installEventFilter(&counter);
        counter.onPaint = [&] {
            out << "paint_ms " << double(monotonicNs() - spawned) / 1e6 << Qt::endl;
            QTimer::singleShot(1000, &app, [&] {
                out << "rss_mb " << double(statusField(QStringLiteral("/proc/self/status"), "VmRSS")) / 1024 << Qt::endl;
                app.quit();
            });
        };
        window.show();
        return app.exec();
    }
    AppRuntime runtime(Launch{});
    ShellApplication shell(runtime);
    Counter counter;
    counter.watched = &shell.mainWindow();
    app.installEventFilter(&counter);
    counter.onPaint = [&] {
        out << "paint_ms " << double(monotonicNs() - spawned) / 1e6 << Qt::endl;
    };
    if (mode == "idle") {
        QTimer::singleShot(3000, &app, [&] {
            const qint64 events = counter.timerEvents, wakeups = threadWakeups();
            QTimer::singleShot(idleSeconds * 1000, &app, [&, events, wakeups] {
                out << "rss_mb " << double(statusField(QStringLiteral("/proc/self/status"), "VmRSS")) / 1024 << Qt::endl;
                out << "timer_events_per_s " << double(counter.timerEvents - events - 1) / idleSeconds << Qt::endl;
                out << "wakeups_per_s " << double(threadWakeups() - wakeups) / idleSeconds << Qt::endl;
                app.quit();
            });
        });
    }
    shell.start();
    return app.exec();
}

// A HOME of its own for the program: onboarded, and with `entries` dictations in its history.
class ProgramHome {
public:
    explicit ProgramHome(int entries)
    {
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("HOME"), m_home.path());
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral(".local/share")));
        QDir().mkpath(m_home.filePath(QStringLiteral(".config/Tovrin")));
        const std::shared_ptr<SettingsStore> settings =
            SettingsStore::forFile(m_home.filePath(QStringLiteral(".config/Tovrin/Tovrin.conf")));
        settings->setValue(QStringLiteral("onboarded"), true);
        settings->save();
        if (entries > 0) {
            Library::Setup setup;
            setup.folder = m_home.filePath(QStringLiteral(".local/share/Tovrin"));
            setup.settings = settings.get();
            Library library(setup);
            library.setHistory(history(entries));
            library.waitForSaves();
        }
    }
    const QProcessEnvironment& environment() const { return m_environment; }

private:
    static QList<TranscriptEntry> history(int entries)
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QList<TranscriptEntry> list;
        list.reserve(entries);
        for (int i = 0; i < entries; ++i) {
            TranscriptEntry entry;
            entry.date = now.addSecs(-qint64(i) * 300);
            entry.text = QStringLiteral("Let's move the design review to Thursday afternoon and send the notes to "
                                        "the whole team before then. Entry %1")
                             .arg(i);
            entry.rawText = entry.text.toLower();
            entry.duration = 6.4;
            entry.appName = QStringLiteral("Firefox");
            entry.bundleID = QStringLiteral("firefox");
            entry.modeName = QStringLiteral("Clean");
            entry.modelName = QStringLiteral("Parakeet v3");
            list.append(entry);
        }
        return list;
    }

    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
};

QHash<QString, double> runChild(const QByteArray& mode, const ProgramHome& home)
{
    QProcess process;
    QProcessEnvironment env = home.environment();
    env.insert(QString::fromLatin1(modeVariable), QString::fromLatin1(mode));
    env.insert(QString::fromLatin1(spawnedVariable), QString::number(monotonicNs()));
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), {});
    process.waitForFinished(60000);
    QHash<QString, double> values;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2) values.insert(QString::fromLatin1(parts[0]), parts[1].toDouble());
    }
    return values;
}

double median(std::vector<double> values)
{
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Watches everything drawn on the screen through the X Damage extension.
class ScreenWatch {
public:
    ScreenWatch()
    {
        m_display = XOpenDisplay(nullptr);
        int error = 0;
        if (!m_display || !XDamageQueryExtension(m_display, &m_event, &error)) return;
        m_damage = XDamageCreate(m_display, DefaultRootWindow(m_display), XDamageReportRawRectangles);
        XSync(m_display, False);
    }
    ~ScreenWatch()
    {
        if (m_damage) XDamageDestroy(m_display, m_damage);
        if (m_display) XCloseDisplay(m_display);
    }
    bool usable() const { return m_damage != 0; }

    void forgetEarlierDrawing()
    {
        XSync(m_display, False);
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
        }
    }

    // Waits for drawing of at least 200x200 pixels with more than a flat colour; false on time-out.
    bool waitForVisiblePaint(int timeoutMs)
    {
        const qint64 deadline = monotonicNs() + qint64(timeoutMs) * 1000000;
        while (monotonicNs() < deadline) {
            while (XPending(m_display)) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type != m_event + XDamageNotify) continue;
                const XRectangle area = reinterpret_cast<XDamageNotifyEvent*>(&event)->area;
                if (area.width >= 200 && area.height >= 200 && hasContent(area)) return true;
            }
            pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
            poll(&connection, 1, 5);
        }
        return false;
    }

private:
    bool hasContent(const XRectangle& area)
    {
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), area.x, area.y, area.width, area.height,
                                  AllPlanes, ZPixmap);
        if (!image) return false;
        std::set<unsigned long> colours;
        for (int y = 0; y < area.height && colours.size() < 3; y += 4)
            for (int x = 0; x < area.width && colours.size() < 3; x += 4) colours.insert(XGetPixel(image, x, y));
        XDestroyImage(image);
        return colours.size() >= 3;
    }

    Display* m_display = nullptr;
    Damage m_damage = 0;
    int m_event = 0;
};

// Milliseconds from spawning "tovrin" to its first visible paint, one per start; empty when one failed.
std::vector<double> programToVisiblePaint(ScreenWatch& screen, const ProgramHome& home)
{
    std::vector<double> times;
    for (int run = 0; run < starts; ++run) {
        screen.forgetEarlierDrawing();
        QProcess program;
        program.setProcessEnvironment(home.environment());
        const qint64 spawned = monotonicNs();
        program.start(QStringLiteral(TOVRIN_BINARY_DIR "/tovrin"), {});
        const bool painted = screen.waitForVisiblePaint(20000);
        const double elapsed = double(monotonicNs() - spawned) / 1e6;
        program.terminate();
        if (!program.waitForFinished(10000)) program.kill();
        program.waitForFinished(5000);
        if (!painted) {
            std::fprintf(stderr, "tovrin painted nothing visible\n");
            return {};
        }
        times.push_back(elapsed);
    }
    return times;
}

void checkStart(BenchGoals& goals, const std::string& figure, const std::vector<double>& times, double goal)
{
    if (times.empty()) return goals.noFigure(figure);
    goals.atMost(figure + " (median of " + std::to_string(times.size()) + ")", median(times), goal, "ms");
    std::printf("    fastest %.1f ms, slowest %.1f ms\n", *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()));
}

}  // namespace

int main(int argc, char** argv)
{
    const QByteArray mode = qgetenv(modeVariable);
    if (!mode.isEmpty()) return child(argc, argv, mode);
    QCoreApplication app(argc, argv);
    ScreenWatch screen;
    if (!screen.usable()) {
        std::fprintf(stderr, "needs a display with the X Damage extension: tests/with-services.sh x11 -- %s\n", argv[0]);
        return 1;
    }
    const ProgramHome empty(0);
    const ProgramHome full(longHistory);
    BenchGoals& goals = BenchGoals::shared();

    std::printf("Start to first visible paint, onboarded (load %s):\n", BenchGoals::loadAverage().c_str());
    checkStart(goals, "start to first paint, empty history", programToVisiblePaint(screen, empty), 300);
    checkStart(goals, "start to first paint, 100,000 entries", programToVisiblePaint(screen, full), 150);
    std::vector<double> baseline;
    for (int run = 0; run < starts; ++run) {
        const QHash<QString, double> values = runChild("baseline", empty);
        if (values.contains("paint_ms")) baseline.push_back(values.value("paint_ms"));
    }
    std::printf("  for comparison, an empty Qt window to its first paint: median %.1f ms\n", median(baseline));

    std::printf("Idle for %d s after the start has settled, onboarded, empty history:\n", idleSeconds);
    const QHash<QString, double> idle = runChild("idle", empty);
    if (!idle.contains("wakeups_per_s")) {
        goals.noFigure("idle wake-ups per second");
    } else {
        goals.atMost("idle wake-ups of all threads", idle.value("wakeups_per_s"), 1, "/s");
        std::printf("    Qt timer events %.1f /s, resident memory %.1f MB\n", idle.value("timer_events_per_s"),
                    idle.value("rss_mb"));
    }
    return goals.exitStatus();
}
