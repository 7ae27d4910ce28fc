// The two figures of a long history against the same with an empty one, in
// one run:
// - GuiThreadAfterAdd: the controller stores the entry right after posting a
//   paste; the target's request for the text is served by the GUI thread, so
//   the time until the GUI thread handles an event queued before the add is
//   what the paste waits for.
// - StartUp: the program's own start-up (settings, library, services, the
//   controller and a main window) in a fresh process on an offscreen display,
//   timed from the process start to the window being shown (counter
//   main_to_window_ms: from main() on); its resident memory once the history
//   is in (counter rss_MB).
// Argument: the number of history entries (0 is the reference).
#include "app/AppRuntime.h"
#include "model/store/Library.h"
#include "model/store/RecordCoding.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include "model/store/SettingsStore.h"
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>

namespace {
const QDateTime benchNow = QDateTime::fromSecsSinceEpoch(1770000000, Qt::UTC);

QList<TranscriptEntry> makeHistory(int size)
{
    QList<TranscriptEntry> history;
    history.reserve(size);
    for (int i = 0; i < size; ++i) {
        TranscriptEntry entry;
        entry.id = QUuid::createUuid();
        entry.date = benchNow.addSecs(-qint64(i) * 600);
        entry.text = QStringLiteral("Let's move the design review to Thursday afternoon and send the notes to "
                                    "the whole team before then, including the open questions. #%1")
                         .arg(i);
        entry.rawText = entry.text.toLower();
        entry.duration = 6.4;
        if (i % 3 == 0) {
            entry.appName = QStringLiteral("Firefox");
            entry.bundleID = QStringLiteral("firefox");
        }
        entry.modeName = QStringLiteral("Clean");
        entry.modelName = QStringLiteral("Parakeet v3");
        entry.source = i % 10 == 0 ? TranscriptEntry::Source::file : TranscriptEntry::Source::dictation;
        history.append(entry);
    }
    return history;
}

// A home folder whose data folder holds a history of `size` entries.
struct BenchHome {
    explicit BenchHome(int size)
    {
        QDir().mkpath(dataFolder());
        QFile file(dataFolder() + QStringLiteral("/history.json"));
        const QByteArray history = *RecordCoding::encode(makeHistory(size));
        written = file.open(QIODevice::WriteOnly) && file.write(history) == history.size() && file.flush();
    }
    QString dataFolder() const { return dir.filePath(QStringLiteral("data/Tovrin")); }
    QTemporaryDir dir;
    bool written = false;
};

BenchHome& home(int size)
{
    static std::map<int, std::unique_ptr<BenchHome>> homes;
    auto& found = homes[size];
    if (!found) found = std::make_unique<BenchHome>(size);
    return *found;
}

void BM_GuiThreadAfterAdd(benchmark::State& state)
{
    BenchHome& h = home(int(state.range(0)));
    if (!h.written) return state.SkipWithError("couldn't write the history");
    const std::shared_ptr<SettingsStore> settings = SettingsStore::forFile(h.dir.filePath(QStringLiteral("settings.conf")));
    Library library(Library::Setup{false, h.dataFolder(), settings.get(), [] { return benchNow; }});
    benchmark::DoNotOptimize(library.stats());
    TranscriptEntry entry = makeHistory(1).front();
    for (auto _ : state) {
        bool served = false;
        std::chrono::steady_clock::time_point at;
        QMetaObject::invokeMethod(
            &library, [&] { served = true, at = std::chrono::steady_clock::now(); }, Qt::QueuedConnection);
        const auto posted = std::chrono::steady_clock::now();
        library.add(entry, HistoryRetention::forever);
        while (!served) QCoreApplication::processEvents(QEventLoop::AllEvents);
        state.SetIterationTime(std::chrono::duration<double>(at - posted).count());
        // Not timed: the writer thread's save, and the figures the Home pane
        // reads after each change. The history grows by one entry per
        // iteration, as it does with every dictation.
        library.waitForSaves();
        benchmark::DoNotOptimize(library.stats());
    }
}
BENCHMARK(BM_GuiThreadAfterAdd)->Arg(0)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// The child: the program's start-up as main() does it, minus the single-instance lock.
int startUpChild(int argc, char** argv, const QElapsedTimer& sinceMain)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tovrin"));
    QApplication::setApplicationName(QStringLiteral("Tovrin"));
    AppRuntime runtime(Launch{});
    QMainWindow window;
    window.resize(960, 640);
    window.show();
    QTimer::singleShot(0, [&sinceMain] {
        std::printf("shown %lld\n", static_cast<long long>(sinceMain.nsecsElapsed() / 1000)), std::fflush(stdout);
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!runtime.library().isHistoryLoaded()) return;
        runtime.library().waitForSaves();
        std::printf("entries %lld\n", static_cast<long long>(runtime.library().history().size()));
        std::printf("rss %lld\n", static_cast<long long>(residentKiB())), std::fflush(stdout);
        app.quit();
    });
    poll.start(5);
    return app.exec();
}

void BM_StartUp(benchmark::State& state)
{
    BenchHome& h = home(int(state.range(0)));
    if (!h.written) return state.SkipWithError("couldn't write the history");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), h.dir.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), h.dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), h.dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), h.dir.filePath(QStringLiteral("run")));
    QDir().mkpath(h.dir.filePath(QStringLiteral("run")));
    // False when the child failed or started without the whole history (the add
    // benchmark may have grown it by a few entries).
    auto runOnce = [&](double* shownAfter, double* rssMB, double* fromMainMs) {
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const auto start = std::chrono::steady_clock::now();
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start-up-child")});
        QByteArray out;
        while (!out.contains("\n") && child.waitForReadyRead(30000)) out += child.readAllStandardOutput();
        *shownAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const bool finished = child.waitForFinished(60000) && child.exitStatus() == QProcess::NormalExit &&
                              child.exitCode() == 0;
        out += child.readAllStandardOutput();
        *fromMainMs = out.startsWith("shown ") ? out.mid(6, out.indexOf('\n') - 6).toDouble() / 1000.0 : -1;
        const qsizetype at = out.indexOf("rss ");
        *rssMB = at < 0 ? -1 : out.mid(at + 4).trimmed().toDouble() / 1024.0;
        const qsizetype entriesAt = out.indexOf("entries ");
        const qint64 entries =
            entriesAt < 0 ? -1 : out.mid(entriesAt + 8, out.indexOf('\n', entriesAt) - entriesAt - 8).toLongLong();
        return finished && *fromMainMs >= 0 && *rssMB > 0 && entries >= state.range(0);
    };
    double seconds = 0;
    double rss = 0;
    double fromMain = 0;
    // The first start writes the folder's other files and settings.
    if (!runOnce(&seconds, &rss, &fromMain)) return state.SkipWithError("the program's start failed");
    double rssSum = 0;
    double fromMainSum = 0;
    for (auto _ : state) {
        if (!runOnce(&seconds, &rss, &fromMain)) return state.SkipWithError("the program's start failed");
        state.SetIterationTime(seconds);
        rssSum += rss;
        fromMainSum += fromMain;
    }
    state.counters["rss_MB"] = rssSum / double(state.iterations());
    // Without loading the program's libraries, which takes most of the time and
    // is the same either way: from main() to the window.
    state.counters["main_to_window_ms"] = fromMainSum / double(state.iterations());
}
BENCHMARK(BM_StartUp)->Arg(0)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
}  // namespace

int main(int argc, char** argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    if (argc > 1 && qstrcmp(argv[1], "--start-up-child") == 0) return startUpChild(argc, argv, sinceMain);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
