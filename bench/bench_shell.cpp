// The program's start and idle costs, measured on the real start-up path (the
// runtime with every real service, the main window and the tray) in child
// processes of this benchmark:
// - StartToFirstPaint: from the moment the child process is spawned to the
//   first paint of the main window.
// - Idle: after the start has settled, over 10 s with nothing to do: resident
//   memory, Qt timer events delivered, and wake-ups of all threads (voluntary
//   context switches), per second.
// Run it on a display (e.g. under tests/with-services.sh x11), with a fresh HOME
// so that no speech model is installed.
#include "app/AppRuntime.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/ShellApplication.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <ctime>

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
        if (mode == "start") QTimer::singleShot(0, &app, &QApplication::quit);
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

void BM_StartToFirstPaint(benchmark::State& state)
{
    for (auto _ : state) {
        const QHash<QString, double> values = runChild("start");
        if (!values.contains("paint_ms")) return state.SkipWithError("the child reported no paint");
        state.SetIterationTime(values.value("paint_ms") / 1000);
    }
}
BENCHMARK(BM_StartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_EmptyQtWindowToFirstPaint(benchmark::State& state)
{
    for (auto _ : state) {
        const QHash<QString, double> values = runChild("baseline");
        if (!values.contains("paint_ms")) return state.SkipWithError("the child reported no paint");
        state.SetIterationTime(values.value("paint_ms") / 1000);
        state.counters["rss_mb"] = values.value("rss_mb");
    }
}
BENCHMARK(BM_EmptyQtWindowToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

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
