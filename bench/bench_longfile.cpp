// Long files through what ships: the real "tovrin -transcribe", which decodes
// and recognises a file in pieces of ten minutes.
//
// BM_PeakMemoryByLength: peak resident memory of the whole process on WAV
//   files of 10 minutes, 1 hour and 3 hours (speech-like audio) with the small
//   generated model. Goal: the largest peak within 1.10x of the smallest, so
//   that length costs time, not memory.
// BM_PiecesAgainstWhisperCli: wall time of "tovrin -transcribe" on a 20-minute
//   file (two pieces) against whisper.cpp's whisper-cli recognising it in one
//   go, with the generated model of Whisper tiny's real sizes, taking turns at
//   going first. Goal: the median ratio of the pairs within 1.05x.
//
// Figures come with the load average when they were taken. Exit status: 2 a
// goal missed, 3 no verdict on the speed (the median of the pairs' ratios and
// the ratio of the medians disagree: too noisy), 0 every goal met.
// TOVRIN_WHISPER_CLI names another whisper-cli.
#include "BenchGoals.h"
#include "support/SpeechTestModels.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <thread>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct Run {
    double seconds = -1;  // -1: it failed
    double peakMB = 0;
    QByteArray output;
};

// Runs a program to its end with its standard output in a file: its wall
// time, its peak resident memory (from the kernel's account of the child).
Run runMeasured(const QString& program, const QStringList& arguments, const QStringList& environment,
                const QString& outputFile)
{
    std::vector<QByteArray> storage;
    std::vector<char*> argv, envp;
    storage.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments) storage.push_back(QFile::encodeName(argument));
    const std::size_t firstVariable = storage.size();
    for (const QString& variable : environment) storage.push_back(variable.toLocal8Bit());
    for (std::size_t i = 0; i < storage.size(); ++i) (i < firstVariable ? argv : envp).push_back(storage[i].data());
    for (char** variable = environ; *variable; ++variable) envp.push_back(*variable);
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray output = QFile::encodeName(outputFile);
    posix_spawn_file_actions_addopen(&actions, 1, output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    Run run;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(child, &status, 0, &usage) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            run.peakMB = double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    QFile file(outputFile);
    if (file.open(QIODevice::ReadOnly)) run.output = file.readAll();
    return run;
}

// Speech-like audio: a tone whose loudness comes and goes, with a pause every 9 s.
QString makeWav(const QTemporaryDir& dir, int seconds)
{
    const QString file = dir.filePath(QStringLiteral("audio-%1s.wav").arg(seconds));
    if (QFile::exists(file)) return file;
    const QString source =
        QStringLiteral("aevalsrc=0.2*sin(2*PI*220*t)*(0.5+0.5*sin(2*PI*3*t))*lt(mod(t\\,9)\\,8)+0.01*random(0):"
                       "s=16000:d=%1")
            .arg(seconds);
    const int status = QProcess::execute(
        QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                   QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                   QStringLiteral("-i"), source, QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"),
                                   file});
    if (status != 0) std::fprintf(stderr, "bench_longfile: ffmpeg couldn't make %s\n", qPrintable(file));
    return file;
}

// A private home with one generated model installed and chosen.
struct Home {
    QTemporaryDir dir;
    QString modelFile;

    explicit Home(SpeechTestModels::Dimensions dimensions)
    {
        const SpeechModel model = *SpeechModel::find(QStringLiteral("whisper-tiny"));
        const QString models = dir.filePath(QStringLiteral(".local/share/Tovrin/Models"));
        QSettings settings(dir.filePath(QStringLiteral(".config/Tovrin/Tovrin.conf")), QSettings::IniFormat);
        SpeechTestModels::WhisperSpec spec;
        spec.dimensions = dimensions;
        if (!SpeechTestModels::install(model, models, settings, spec)) std::fprintf(stderr, "bench_longfile: no model\n");
        settings.setValue(QStringLiteral("modelID"), model.id);
        settings.setValue(QStringLiteral("language"), QStringLiteral("en"));
        settings.sync();
        modelFile = models + QStringLiteral("/whisper-tiny/ggml-tiny.bin");
    }

    QStringList environment() const
    {
        return {QStringLiteral("HOME=") + dir.path(), QStringLiteral("XDG_CONFIG_HOME=") + dir.filePath(".config"),
                QStringLiteral("XDG_DATA_HOME=") + dir.filePath(".local/share")};
    }

    Run transcribe(const QString& file) const
    {
        Run run = runMeasured(QStringLiteral(TOVRIN_BINARY_DIR "/tovrin"), {QStringLiteral("-transcribe"), file},
                              environment(), dir.filePath(QStringLiteral("output.txt")));
        if (!run.output.contains("TRANSCRIPT: ")) run.seconds = -1;
        return run;
    }
};

QTemporaryDir& audioFolder()
{
    static QTemporaryDir dir;
    return dir;
}

std::map<int, double> peaks;                 // MB, by seconds of audio
std::vector<double> tovrinTimes, cliTimes;   // seconds, in pairs

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_PeakMemoryByLength(benchmark::State& state)
{
    const int seconds = int(state.range(0));
    const QString wav = makeWav(audioFolder(), seconds);
    static const Home home(SpeechTestModels::Dimensions::test);
    for (auto _ : state) {
        const Run run = home.transcribe(wav);
        if (run.seconds < 0) return state.SkipWithError("tovrin -transcribe failed");
        state.SetIterationTime(run.seconds);
        state.counters["peak_MB"] = run.peakMB;
        peaks[seconds] = run.peakMB;
    }
}

QString whisperCli()
{
    const QString named = qEnvironmentVariable("TOVRIN_WHISPER_CLI");
    if (!named.isEmpty()) return named;
    return QDir::homePath() + QStringLiteral("/.cache/tovrin/whisper-1.9.1/bin/whisper-cli");
}

void BM_PiecesAgainstWhisperCli(benchmark::State& state)
{
    const QString wav = makeWav(audioFolder(), 1200);
    const Home home(SpeechTestModels::Dimensions::tiny);
    const QStringList cliArguments = {QStringLiteral("-m"), home.modelFile, QStringLiteral("-f"), wav,
                                      QStringLiteral("-l"), QStringLiteral("en"), QStringLiteral("-bs"),
                                      QStringLiteral("1"), QStringLiteral("-bo"), QStringLiteral("5"),
                                      QStringLiteral("-nt"), QStringLiteral("-t"),
                                      QString::number(std::max(1u, std::thread::hardware_concurrency()))};
    bool tovrinFirst = true;
    for (auto _ : state) {
        Run tovrin, cli;
        const auto runCli = [&] {
            cli = runMeasured(whisperCli(), cliArguments, {}, home.dir.filePath(QStringLiteral("cli.txt")));
        };
        if (!tovrinFirst) runCli();
        tovrin = home.transcribe(wav);
        if (tovrinFirst) runCli();
        tovrinFirst = !tovrinFirst;
        if (tovrin.seconds < 0 || cli.seconds < 0) return state.SkipWithError("a run failed");
        state.SetIterationTime(tovrin.seconds);
        tovrinTimes.push_back(tovrin.seconds);
        cliTimes.push_back(cli.seconds);
    }
}

}  // namespace

BENCHMARK(BM_PeakMemoryByLength)->Arg(600)->Arg(3600)->Arg(3 * 3600)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_PiecesAgainstWhisperCli)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    BenchGoals& goals = BenchGoals::shared();
    std::printf("\n");
    if (!peaks.empty()) {
        for (const auto& [seconds, peak] : peaks) std::printf("  peak of -transcribe, %5d s of audio: %.1f MB\n", seconds, peak);
        const auto [low, high] = std::minmax_element(peaks.begin(), peaks.end(),
                                                     [](const auto& a, const auto& b) { return a.second < b.second; });
        goals.atMost("largest / smallest peak memory, 10 min to 3 h", high->second / low->second, 1.10, "x");
    }
    if (!tovrinTimes.empty()) {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < tovrinTimes.size(); ++i) ratios.push_back(tovrinTimes[i] / cliTimes[i]);
        std::printf("  20 min of audio: median tovrin %.2f s (two pieces), whisper-cli %.2f s (one go)\n",
                    median(tovrinTimes), median(cliTimes));
        goals.agreeing("tovrin in pieces / whisper-cli in one go (median ratio)", median(ratios),
                       median(tovrinTimes) / median(cliTimes), 1.05);
    }
    return goals.exitStatus();
}
