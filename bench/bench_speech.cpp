// Transcription speed of the whole "tovrin -transcribe" process against
// whisper.cpp's own whisper-cli, on the same audio files and the same generated
// models with the dimensions of Whisper tiny and base (English decoding). Each
// is timed from process start to exit, one after the other in each iteration
// (taking turns at going first), so that a change in machine load hits them
// alike.
//
// The reference is whisper-cli as upstream builds it by default (for the
// processor it runs on), from the same source as the library Tovrin uses; it
// does the same recognition: greedy decoding, English, no timestamps. It runs
// with its own defaults (its threads wait as the OpenMP runtime does unless
// told otherwise) at its default of 4 threads and on every core; the faster of
// the two is the goal's reference: tovrin, which chooses its threads and their
// waiting from the cores free when it starts, within 1.05x. After each tovrin
// run, whisper-cli runs once more with the threads and waiting tovrin chose
// (read from its log): for diagnosis only, it sets no goal.
//
//   bench_speech              idle machine: tiny and base on 10 s, base on 60 s
//   bench_speech --half-busy  the same beside one busy loop per two cores
//                             (tiny and base, 10 s)
//   bench_speech --busy       beside one busy loop per core: tovrin as it
//                             chooses against tovrin at 4 threads
//                             (TOVRIN_SPEECH_THREADS=4), base, 10 s
//
// Every goal is the median ratio of 7 pairs within 1.05x, judged only when the
// ratio of the two sides' medians tells the same. Every pair is printed with
// the load average when it ended. Exit status: 0 all goals met, 2 a goal
// missed, 3 no verdict (the two ratios disagree: the machine is too noisy),
// 1 no figures (a run failed).
//
// Name another whisper-cli with TOVRIN_WHISPER_CLI; TOVRIN_BENCH_KEEP keeps
// the generated files. Both sides run with the benchmark's own priority: on a
// machine that others keep busy, start it above theirs (for instance
// `nice -n -10`, as root) so that their load does not decide the figures.
#include "BenchGoals.h"
#include "ThreadWaitPolicy.h"
#include "services/speech/SpeechRecognizer.h"
#include "support/SpeechTestModels.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <cstring>
#include <functional>
#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr double goal = 1.05;
constexpr int pairs = 7;

// One generated model, installed and chosen in a private home of its own.
struct ModelSetup {
    QString id, name, home, file;
};

struct Setup {
    QTemporaryDir dir;
    QString cli, tovrin;
    std::map<QString, ModelSetup> models;           // by "tiny", "base"
    std::map<int, QString> wavFiles;                // by seconds
    std::map<QString, std::vector<double>> times;  // seconds, by "tovrin/base/10s", "cli4/base/10s", ...
    QString failure;                                // the first failure; no figures then
};

Setup* setup = nullptr;

std::vector<float> speechLikeAudio(int seconds)
{
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    std::vector<float> samples(size_t(seconds) * 16000);
    for (size_t i = 0; i < samples.size(); ++i) {
        const float t = float(i) / 16000.0f;
        const float envelope = 0.5f + 0.5f * std::sin(2.0f * float(M_PI) * 3.0f * t);
        samples[i] = 0.3f * envelope * std::sin(2.0f * float(M_PI) * 220.0f * t) + noise(random);
    }
    return samples;
}

bool writeWav(const QString& path, const std::vector<float>& samples)
{
    QByteArray data;
    auto u32 = [&](quint32 v) { data.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](quint16 v) { data.append(reinterpret_cast<const char*>(&v), 2); };
    const quint32 bytes = quint32(samples.size() * 2);
    data.append("RIFF");
    u32(36 + bytes);
    data.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(16000);
    u32(32000);
    u16(2);
    u16(16);
    data.append("data");
    u32(bytes);
    for (float s : samples) u16(quint16(qint16(std::clamp(s, -1.0f, 1.0f) * 32767.0f)));
    return SpeechTestModels::writeFile(path, data);
}

QString findCli()
{
    const QString named = qEnvironmentVariable("TOVRIN_WHISPER_CLI");
    if (!named.isEmpty()) return named;
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty()) cache = QDir::homePath() + QStringLiteral("/.cache");
    return cache + QStringLiteral("/tovrin/whisper-1.9.1/bin/whisper-cli");
}

// Runs a program to its end; its wall time in seconds, or -1 when it fails
// or its output lacks the expected transcript.
double runTimed(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                QString* output)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    process.start();
    const bool finished = process.waitForFinished(600000);
    const double elapsed = double(timer.nsecsElapsed()) / 1e9;
    *output = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return -1;
    return elapsed;
}

// The environment without any setting of how OpenMP threads wait.
QProcessEnvironment ownDefaults()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"GOMP_SPINCOUNT", "OMP_WAIT_POLICY", "TOVRIN_SPEECH_THREADS", "QT_LOGGING_RULES"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

// `spin`: a GOMP_SPINCOUNT, or empty for the runtime's own default.
double runCli(const ModelSetup& model, int seconds, int threads, const QString& spin = QString())
{
    const QStringList arguments = {QStringLiteral("-m"), model.file, QStringLiteral("-f"), setup->wavFiles[seconds],
                                   QStringLiteral("-t"), QString::number(threads),
                                   QStringLiteral("-l"), QStringLiteral("en"), QStringLiteral("-bs"), QStringLiteral("1"),
                                   QStringLiteral("-bo"), QStringLiteral("5"), QStringLiteral("-nt")};
    QProcessEnvironment environment = ownDefaults();
    if (!spin.isEmpty()) environment.insert(QStringLiteral("GOMP_SPINCOUNT"), spin);
    QString output;
    const double elapsed = runTimed(setup->cli, arguments, environment, &output);
    if (elapsed < 0 || !output.contains(SpeechTestModels::expectedText)) {
        if (setup->failure.isEmpty()) setup->failure = QStringLiteral("the reference whisper-cli failed:\n") + output;
        return -1;
    }
    return elapsed;
}

// What the last tovrin run chose, from its log.
struct Choice {
    int threads = 0;
    bool shortWaits = true;
};
Choice lastChoice;

// `threads` 0: the program's own choice.
double runTovrin(const ModelSetup& model, int seconds, int threads = 0)
{
    QProcessEnvironment environment = ownDefaults();
    if (threads > 0) environment.insert(QStringLiteral("TOVRIN_SPEECH_THREADS"), QString::number(threads));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tovrin.speech.info=true"));
    environment.insert(QStringLiteral("HOME"), model.home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), model.home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), model.home + QStringLiteral("/.local/share"));
    QString output;
    const double elapsed =
        runTimed(setup->tovrin, {QStringLiteral("-transcribe"), setup->wavFiles[seconds]}, environment, &output);
    if (elapsed < 0 || !output.contains(QStringLiteral("TRANSCRIPT: ") + SpeechTestModels::expectedText)) {
        if (setup->failure.isEmpty()) setup->failure = QStringLiteral("tovrin -transcribe failed:\n") + output;
        return -1;
    }
    static const QRegularExpression logged(QStringLiteral("recognition on (\\d+) threads, (short|long) waits"));
    const QRegularExpressionMatch match = logged.match(output);
    if (match.hasMatch()) lastChoice = {match.captured(1).toInt(), match.captured(2) == u"short"};
    return elapsed;
}

using Runs = std::vector<std::pair<QString, std::function<double()>>>;

// Runs each of `runs` once, starting with a different one each time, then
// `afterwards` (diagnosis, not part of the turns); prints the pair's times and
// the load. The first run's time, or -1 when any failed.
double runInTurns(const Runs& runs, const Runs& afterwards, std::size_t turn)
{
    QStringList line;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto& [name, run] = runs[(turn + i) % runs.size()];
        const double elapsed = run();
        if (elapsed < 0) return -1;
        setup->times[name].push_back(elapsed);
    }
    for (const auto& [name, run] : runs)
        line.append(QStringLiteral("%1 %2 s").arg(name.section(u'/', 0, 0)).arg(setup->times[name].back(), 0, 'f', 3));
    if (lastChoice.threads > 0)
        line.append(QStringLiteral("(tovrin chose %1 threads, %2 waits)")
                        .arg(lastChoice.threads)
                        .arg(lastChoice.shortWaits ? QStringLiteral("short") : QStringLiteral("long")));
    for (const auto& [name, run] : afterwards) {
        const double elapsed = run();
        if (elapsed < 0) return -1;
        setup->times[name].push_back(elapsed);
        line.append(QStringLiteral("%1 %2 s").arg(name.section(u'/', 0, 0)).arg(elapsed, 0, 'f', 3));
    }
    std::printf("    pair %zu, %s: %s; load %s\n", setup->times[runs.front().first].size(),
                qPrintable(runs.front().first.section(u'/', 1)), qPrintable(line.join(QStringLiteral(", "))),
                BenchGoals::loadAverage().c_str());
    std::fflush(stdout);
    return setup->times[runs.front().first].back();
}

// tovrin against whisper-cli at 4 threads and on every core; then whisper-cli
// once more as tovrin chose to run.
void compare(benchmark::State& state, QString modelKey, int seconds)
{
    const ModelSetup& model = setup->models[modelKey];
    const QString suffix = u'/' + modelKey + QStringLiteral("/%1s").arg(seconds);
    const int all = SpeechRecognizer::hardwareThreads();
    const Runs runs = {
        {QStringLiteral("tovrin") + suffix, [&model, seconds] { return runTovrin(model, seconds); }},
        {QStringLiteral("cli4") + suffix, [&model, seconds] { return runCli(model, seconds, 4); }},
        {QStringLiteral("cliAll") + suffix, [&model, seconds, all] { return runCli(model, seconds, all); }},
    };
    const Runs afterwards = {
        {QStringLiteral("cliAsTovrin") + suffix, [&model, seconds] {
             const QString spin = lastChoice.shortWaits ? QStringLiteral(TOVRIN_GOMP_SPINCOUNT) : QString();
             return runCli(model, seconds, std::max(1, lastChoice.threads), spin);
         }},
    };
    std::size_t turn = 0;
    for (auto _ : state) {
        const double tovrin = runInTurns(runs, afterwards, turn++);
        if (tovrin < 0) {
            state.SkipWithError(qPrintable(setup->failure.section(u'\n', 0, 0)));
            return;
        }
        state.SetIterationTime(tovrin);
    }
}

// Busy loops in child processes, ended with the object.
class BusyLoops {
public:
    explicit BusyLoops(int count)
    {
        for (int i = 0; i < count; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                volatile unsigned long spin = 0;
                for (;;) spin = spin + 1;
            }
            if (child > 0) m_children.push_back(child);
        }
    }
    ~BusyLoops()
    {
        for (pid_t child : m_children) kill(child, SIGKILL);
        for (pid_t child : m_children) waitpid(child, nullptr, 0);
    }

private:
    std::vector<pid_t> m_children;
};

void compareBusy(benchmark::State& state)
{
    const ModelSetup& model = setup->models[QStringLiteral("base")];
    const Runs runs = {
        {QStringLiteral("tovrin/busy"), [&model] { return runTovrin(model, 10); }},
        {QStringLiteral("tovrin4/busy"), [&model] { return runTovrin(model, 10, 4); }},
    };
    std::size_t turn = 0;
    for (auto _ : state) {
        const double tovrin = runInTurns(runs, {}, turn++);
        if (tovrin < 0) {
            state.SkipWithError(qPrintable(setup->failure.section(u'\n', 0, 0)));
            return;
        }
        state.SetIterationTime(tovrin);
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median of the pairs' ratios: each pair ran back to back.
double medianRatio(const std::vector<double>& numerators, const std::vector<double>& denominators)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < std::min(numerators.size(), denominators.size()); ++i)
        ratios.push_back(numerators[i] / denominators[i]);
    return median(ratios);
}

bool installModel(Setup& data, const QString& key, const QString& id, SpeechTestModels::Dimensions dimensions,
                  const QString& fileName)
{
    ModelSetup& entry = data.models[key];
    entry.home = data.dir.filePath(QStringLiteral("home-") + key);
    const QString modelsFolder = entry.home + QStringLiteral("/.local/share/Tovrin/Models");
    QSettings settings(entry.home + QStringLiteral("/.config/Tovrin/Tovrin.conf"), QSettings::IniFormat);
    const SpeechModel model = *SpeechModel::find(id);
    SpeechTestModels::WhisperSpec spec;
    spec.dimensions = dimensions;
    if (!SpeechTestModels::install(model, modelsFolder, settings, spec)) return false;
    settings.setValue(QStringLiteral("modelID"), model.id);
    settings.setValue(QStringLiteral("language"), QStringLiteral("en"));
    settings.sync();
    entry.id = id;
    entry.name = model.name;
    entry.file = modelsFolder + u'/' + id + u'/' + fileName;
    return QFileInfo::exists(entry.file);
}

bool prepare(Setup& data)
{
    data.tovrin = QStringLiteral(TOVRIN_BINARY_DIR "/tovrin");
    data.cli = findCli();
    if (!QFileInfo(data.cli).isExecutable()) {
        std::fprintf(stderr, "no reference: %s is not an executable whisper-cli\n", qPrintable(data.cli));
        return false;
    }
    if (!QFileInfo(data.tovrin).isExecutable()) {
        std::fprintf(stderr, "build the program first: %s is missing\n", qPrintable(data.tovrin));
        return false;
    }
    if (!installModel(data, QStringLiteral("tiny"), QStringLiteral("whisper-tiny"), SpeechTestModels::Dimensions::tiny,
                      QStringLiteral("ggml-tiny.bin")) ||
        !installModel(data, QStringLiteral("base"), QStringLiteral("whisper-base-en"),
                      SpeechTestModels::Dimensions::base, QStringLiteral("ggml-base.en.bin")))
        return false;
    for (int seconds : {10, 60}) {
        data.wavFiles[seconds] = data.dir.filePath(QStringLiteral("audio-%1s.wav").arg(seconds));
        if (!writeWav(data.wavFiles[seconds], speechLikeAudio(seconds))) return false;
    }
    return true;
}

// The goal of one case: tovrin against whisper-cli at its better thread count.
void judgeAgainstCli(BenchGoals& goals, const QString& modelKey, int seconds, const char* setting)
{
    const QString suffix = u'/' + modelKey + QStringLiteral("/%1s").arg(seconds);
    const auto& tovrin = setup->times[QStringLiteral("tovrin") + suffix];
    const auto& cli4 = setup->times[QStringLiteral("cli4") + suffix];
    const auto& cliAll = setup->times[QStringLiteral("cliAll") + suffix];
    const auto& cliAsTovrin = setup->times[QStringLiteral("cliAsTovrin") + suffix];
    const std::string figure = "tovrin / whisper-cli at its best, " + modelKey.toStdString() + ", " +
                               std::to_string(seconds) + " s" + setting;
    if (tovrin.empty() && cli4.empty() && cliAll.empty()) return;  // not asked for (--benchmark_filter)
    if (tovrin.empty() || cli4.empty() || cliAll.empty()) return goals.noFigure(figure);
    const bool allFaster = median(cliAll) < median(cli4);
    const auto& best = allFaster ? cliAll : cli4;
    std::printf("  %s, %2d s audio: median tovrin %.3f s, whisper-cli %.3f s at 4 threads, %.3f s at %d; "
                "as tovrin chose (diagnosis) %.3f s; %zu runs each\n",
                qPrintable(modelKey), seconds, median(tovrin), median(cli4), median(cliAll),
                SpeechRecognizer::hardwareThreads(), cliAsTovrin.empty() ? 0 : median(cliAsTovrin), tovrin.size());
    goals.agreeing(figure + (allFaster ? " (all threads)" : " (4 threads)"), medianRatio(tovrin, best),
                   median(tovrin) / median(best), goal);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    enum class Load { idle, halfBusy, busy } load = Load::idle;
    for (int i = 1; i < argc; ++i) {
        const bool half = std::strcmp(argv[i], "--half-busy") == 0, full = std::strcmp(argv[i], "--busy") == 0;
        if (!half && !full) continue;
        load = half ? Load::halfBusy : Load::busy;
        std::copy(argv + i + 1, argv + argc, argv + i);
        --argc;
        break;
    }
    Setup data;
    setup = &data;
    if (!prepare(data)) return 1;
    if (qEnvironmentVariableIsSet("TOVRIN_BENCH_KEEP")) {
        data.dir.setAutoRemove(false);
        std::printf("Files kept in %s\n", qPrintable(data.dir.path()));
    }

    const int cores = SpeechRecognizer::hardwareThreads();
    std::vector<std::pair<QString, int>> cases;  // model, seconds
    if (load == Load::busy) {
        benchmark::RegisterBenchmark("transcribe-as-chosen-vs-4-threads-beside-busy-loops/base/10s", compareBusy)
            ->UseManualTime()
            ->Iterations(pairs)
            ->Unit(benchmark::kMillisecond);
    } else {
        cases = {{QStringLiteral("tiny"), 10}, {QStringLiteral("base"), 10}};
        if (load == Load::idle) cases.emplace_back(QStringLiteral("base"), 60);
        for (const auto& [model, seconds] : cases) {
            const std::string name = std::string(load == Load::halfBusy ? "half-busy/" : "") + "transcribe-vs-cli/" +
                                     model.toStdString() + "/" + std::to_string(seconds) + "s";
            benchmark::RegisterBenchmark(name.c_str(), compare, model, seconds)
                ->UseManualTime()
                ->Iterations(pairs)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    {
        const int loops = load == Load::busy ? cores : load == Load::halfBusy ? std::max(1, cores / 2) : 0;
        if (loops > 0) std::printf("Beside %d busy loops (%d cores)\n", loops, cores);
        BusyLoops busyLoops(loops);
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();

    if (!data.failure.isEmpty()) {
        std::fprintf(stderr, "\nNo figures: %s\n", qPrintable(data.failure));
        return 1;
    }
    BenchGoals& goals = BenchGoals::shared();
    if (load == Load::busy) {
        const auto all = data.times[QStringLiteral("tovrin/busy")], four = data.times[QStringLiteral("tovrin4/busy")];
        std::printf("\nBeside %d busy loops, base, 10 s audio: median tovrin %.3f s as it chose, %.3f s on 4 threads\n",
                    cores, all.empty() ? 0 : median(all), four.empty() ? 0 : median(four));
        if (all.empty() || four.empty()) goals.noFigure("as chosen / 4 threads, busy");
        else goals.agreeing("tovrin as chosen / 4 threads beside busy loops", medianRatio(all, four),
                            median(all) / median(four), goal);
        return goals.exitStatus();
    }
    std::printf("\nWall time of the whole process%s:\n", load == Load::halfBusy ? ", half the cores busy" : "");
    for (const auto& [model, seconds] : cases)
        judgeAgainstCli(goals, model, seconds, load == Load::halfBusy ? ", half busy" : "");
    return goals.exitStatus();
}
