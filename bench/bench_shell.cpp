// The program's start and idle costs:
// - ProgramToVisiblePaint: the real "tovrin" command, from the moment it is
//   spawned to the moment its first window's contents reach the screen (the X
//   server reports drawing of at least 200x200 pixels that is not one flat
//   colour). Medians of the runs (the counter median_ms).
// - EmptyQtWindowToFirstPaint: for comparison, an empty Qt window in a child
//   process of this benchmark, to its first paint event.
// - Idle: the real start-up path (the runtime with every real service, the
//   main window and the tray) in a child process of this benchmark, after the
//   start has settled, over 10 s with nothing to do: resident memory, Qt timer
//   events delivered, and wake-ups of all threads (voluntary context
//   switches), per second.
// Run it on a display with a window manager (tests/with-services.sh x11), with
// a fresh HOME so that no speech model is installed.
#include "app/AppRuntime.h"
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
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <poll.h>
#include <set>

namespace {
constexpr const char* modeVariable = "TOVRIN_BENCH_CHILD";
constexpr const char* spawnedVariable = "TOVRIN_BENCH_SPAWNED_NS";
constexpr int idleSeconds = 10;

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

QHash<QString, double> runChild(const QByteArray& mode)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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

void BM_ProgramToVisiblePaint(benchmark::State& state)
{
    ScreenWatch screen;
    if (!screen.usable()) return state.SkipWithError("no display with the X Damage extension");
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    std::vector<double> times;
    for (auto _ : state) {
        screen.forgetEarlierDrawing();
        QProcess program;
        program.setProcessEnvironment(environment);
        const qint64 spawned = monotonicNs();
        program.start(QStringLiteral(TOVRIN_BINARY_DIR "/tovrin"), {});
        const bool painted = screen.waitForVisiblePaint(20000);
        const double elapsed = double(monotonicNs() - spawned) / 1e9;
        program.terminate();
        if (!program.waitForFinished(10000)) program.kill();
        program.waitForFinished(5000);
        if (!painted) return state.SkipWithError("tovrin painted nothing visible");
        state.SetIterationTime(elapsed);
        times.push_back(elapsed * 1000);
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
}
BENCHMARK(BM_ProgramToVisiblePaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);

void BM_EmptyQtWindowToFirstPaint(benchmark::State& state)
{
    std::vector<double> times;
    for (auto _ : state) {
        const QHash<QString, double> values = runChild("baseline");
        if (!values.contains("paint_ms")) return state.SkipWithError("the child reported no paint");
        state.SetIterationTime(values.value("paint_ms") / 1000);
        state.counters["rss_mb"] = values.value("rss_mb");
        times.push_back(values.value("paint_ms"));
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) state.counters["median_ms"] = times[times.size() / 2];
}
BENCHMARK(BM_EmptyQtWindowToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);

void BM_Idle(benchmark::State& state)
{
    QHash<QString, double> values;
    for (auto _ : state) values = runChild("idle");
    if (!values.contains("rss_mb")) return state.SkipWithError("the child reported nothing");
    state.counters["rss_mb"] = values.value("rss_mb");
    state.counters["timer_events_per_s"] = values.value("timer_events_per_s");
    state.counters["wakeups_per_s"] = values.value("wakeups_per_s");
}
BENCHMARK(BM_Idle)->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace

int main(int argc, char** argv)
{
    const QByteArray mode = qgetenv(modeVariable);
    if (!mode.isEmpty()) return child(argc, argv, mode);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
