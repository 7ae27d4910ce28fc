// Transcription speed of the whole "tovrin -transcribe" process against
// whisper.cpp's own whisper-cli, on the same audio files (10 s and 60 s) and the
// same generated model with the dimensions of Whisper base (English-only, like
// the catalog's Whisper Base). Each is timed from process start to exit, one
// after the other in each iteration (taking turns at going first), so that a
// change in machine load hits them alike.
//
// The reference is whisper-cli as upstream builds it by default (for the
// processor it runs on), from the same source as the library Tovrin uses; it
// does the same recognition: greedy decoding, English, no timestamps. It runs
// at its own default of 4 threads and on every core; the faster of the two is
// the goal's reference (tovrin at its default thread count within 1.05x).
// Name another one with TOVRIN_WHISPER_CLI; TOVRIN_BENCH_KEEP keeps the
// generated files. A missing or failing reference ends the run with an error,
// never with a figure.
//
// With --busy, eight busy loops run beside it instead, and tovrin at its
// default thread count is compared with tovrin at 4 threads
// (TOVRIN_SPEECH_THREADS=4) on the 10 s file: more threads must not make it
// slower on a busy machine (goal: median ratio of 7 pairs within 1.05x).
//
// A run that misses a goal exits with status 2.
//
// Both sides run with the benchmark's own priority: on a machine that others
// keep busy, start it above theirs (for instance `nice -n -10`, as root) so
// that their load does not decide the figures.
#include "BenchGoals.h"
#include "services/speech/SpeechRecognizer.h"
#include "support/SpeechTestModels.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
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

const QString kModelID = QStringLiteral("whisper-base-en");
constexpr double goal = 1.05;

struct Setup {
    QTemporaryDir dir;
    QString home, modelFile, cli, tovrin;
    std::map<int, QString> wavFiles;                // by seconds
    std::map<QString, std::vector<double>> times;  // seconds, by "cli4/10s", "cliAll/10s", "tovrin/10s", ...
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

double runCli(int seconds, int threads)
{
    const QStringList arguments = {QStringLiteral("-m"), setup->modelFile, QStringLiteral("-f"), setup->wavFiles[seconds],
                                   QStringLiteral("-t"), QString::number(threads),
                                   QStringLiteral("-l"), QStringLiteral("en"), QStringLiteral("-bs"), QStringLiteral("1"),
                                   QStringLiteral("-bo"), QStringLiteral("5"), QStringLiteral("-nt")};
    QString output;
    const double elapsed = runTimed(setup->cli, arguments, QProcessEnvironment::systemEnvironment(), &output);
    if (elapsed < 0 || !output.contains(SpeechTestModels::expectedText)) {
        if (setup->failure.isEmpty()) setup->failure = QStringLiteral("the reference whisper-cli failed:\n") + output;
        return -1;
    }
    return elapsed;
}

// `threads` 0: the program's default.
double runTovrin(int seconds, int threads = 0)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("TOVRIN_SPEECH_THREADS"));
    if (threads > 0) environment.insert(QStringLiteral("TOVRIN_SPEECH_THREADS"), QString::number(threads));
    environment.insert(QStringLiteral("HOME"), setup->home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), setup->home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), setup->home + QStringLiteral("/.local/share"));
    QString output;
    const double elapsed =
        runTimed(setup->tovrin, {QStringLiteral("-transcribe"), setup->wavFiles[seconds]}, environment, &output);
    if (elapsed < 0 || !output.contains(QStringLiteral("TRANSCRIPT: ") + SpeechTestModels::expectedText)) {
        if (setup->failure.isEmpty()) setup->failure = QStringLiteral("tovrin -transcribe failed:\n") + output;
        return -1;
    }
    return elapsed;
}

// Runs each of `runs` once, starting with a different one each time.
bool runInTurns(const std::vector<std::pair<QString, std::function<double()>>>& runs, std::size_t turn,
                double* first)
{
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto& [name, run] = runs[(turn + i) % runs.size()];
        const double elapsed = run();
        if (elapsed < 0) return false;
        setup->times[name].push_back(elapsed);
        if ((turn + i) % runs.size() == 0) *first = elapsed;
    }
    return true;
}

void compare(benchmark::State& state, int seconds)
{
    const QString suffix = QStringLiteral("/%1s").arg(seconds);
    const int all = SpeechRecognizer::hardwareThreads();
    const std::vector<std::pair<QString, std::function<double()>>> runs = {
        {QStringLiteral("tovrin") + suffix, [seconds] { return runTovrin(seconds); }},
        {QStringLiteral("cli4") + suffix, [seconds] { return runCli(seconds, 4); }},
        {QStringLiteral("cliAll") + suffix, [seconds, all] { return runCli(seconds, all); }},
    };
    std::size_t turn = 0;
    for (auto _ : state) {
        double tovrin = 0;
        if (!runInTurns(runs, turn++, &tovrin)) {
            state.SkipWithError(qPrintable(setup->failure.section(u'\n', 0, 0)));
            return;
        }
        state.SetIterationTime(tovrin);
    }
}

// Busy loops in child processes, one per core asked for, ended with the object.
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
    const std::vector<std::pair<QString, std::function<double()>>> runs = {
        {QStringLiteral("tovrin/busy"), [] { return runTovrin(10); }},
        {QStringLiteral("tovrin4/busy"), [] { return runTovrin(10, 4); }},
    };
    BusyLoops loops(8);
    std::size_t turn = 0;
    for (auto _ : state) {
        double tovrin = 0;
        if (!runInTurns(runs, turn++, &tovrin)) {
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

bool prepare(Setup& data)
{
    data.home = data.dir.filePath(QStringLiteral("home"));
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
    const QString modelsFolder = data.home + QStringLiteral("/.local/share/Tovrin/Models");
    QSettings settings(data.home + QStringLiteral("/.config/Tovrin/Tovrin.conf"), QSettings::IniFormat);
    const SpeechModel model = *SpeechModel::find(kModelID);
    SpeechTestModels::WhisperSpec spec;
    spec.dimensions = SpeechTestModels::Dimensions::base;
    if (!SpeechTestModels::install(model, modelsFolder, settings, spec)) return false;
    settings.setValue(QStringLiteral("modelID"), model.id);
    settings.sync();
    data.modelFile = modelsFolder + QStringLiteral("/whisper-base-en/ggml-base.en.bin");
    for (int seconds : {10, 60}) {
        data.wavFiles[seconds] = data.dir.filePath(QStringLiteral("audio-%1s.wav").arg(seconds));
        if (!writeWav(data.wavFiles[seconds], speechLikeAudio(seconds))) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool busy = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--busy") != 0) continue;
        busy = true;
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

    if (busy) {
        benchmark::RegisterBenchmark("transcribe-all-threads-vs-4-beside-8-busy-loops/10s", compareBusy)
            ->UseManualTime()
            ->Iterations(7)
            ->Unit(benchmark::kMillisecond);
    } else {
        for (int seconds : {10, 60}) {
            const std::string name = "transcribe-vs-cli/" + std::to_string(seconds) + "s";
            benchmark::RegisterBenchmark(name.c_str(), compare, seconds)
                ->UseManualTime()
                ->Iterations(7)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (!data.failure.isEmpty()) {
        std::fprintf(stderr, "\nNo figures: %s\n", qPrintable(data.failure));
        return 1;
    }
    BenchGoals& goals = BenchGoals::shared();
    const auto times = [&data](const char* name) { return data.times[QString::fromLatin1(name)]; };
    if (busy) {
        const auto all = times("tovrin/busy"), four = times("tovrin4/busy");
        std::printf("\nBeside 8 busy loops, 10 s audio: median tovrin %.3f s on %d threads, %.3f s on 4 threads\n",
                    all.empty() ? 0 : median(all), SpeechRecognizer::hardwareThreads(), four.empty() ? 0 : median(four));
        if (all.empty() || four.empty()) goals.noFigure("all threads / 4 threads, busy");
        else goals.atMost("tovrin all threads / 4 threads beside 8 busy loops", medianRatio(all, four), goal, "x");
        return goals.exitStatus();
    }
    std::printf("\nWall time of the whole process, tovrin on %d threads:\n", SpeechRecognizer::defaultThreads());
    for (int seconds : {10, 60}) {
        const QString suffix = QStringLiteral("/%1s").arg(seconds);
        const auto tovrin = data.times[QStringLiteral("tovrin") + suffix];
        const auto cli4 = data.times[QStringLiteral("cli4") + suffix];
        const auto cliAll = data.times[QStringLiteral("cliAll") + suffix];
        const std::string figure = "tovrin / whisper-cli at its best, " + std::to_string(seconds) + " s audio";
        if (tovrin.empty() && cli4.empty() && cliAll.empty()) continue;  // not asked for (--benchmark_filter)
        if (tovrin.empty() || cli4.empty() || cliAll.empty()) {
            goals.noFigure(figure);
            continue;
        }
        const bool allFaster = median(cliAll) < median(cli4);
        std::printf("  %2d s audio: median tovrin %.3f s, whisper-cli %.3f s at 4 threads, %.3f s at %d; %zu runs each\n",
                    seconds, median(tovrin), median(cli4), median(cliAll), SpeechRecognizer::hardwareThreads(),
                    tovrin.size());
        goals.atMost(figure + (allFaster ? " (all threads)" : " (4 threads)"),
                     medianRatio(tovrin, allFaster ? cliAll : cli4), goal, "x");
    }
    return goals.exitStatus();
}
