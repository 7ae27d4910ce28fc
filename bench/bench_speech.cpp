// Transcription speed of the whole "tovrin -transcribe" process against
// whisper.cpp's own whisper-cli, on the same audio files (10 s and 60 s) and the
// same generated model with the dimensions of Whisper base (English-only, like
// the catalog's Whisper Base). Both are timed from process start to exit, one
// after the other in each iteration, so that a change in machine load hits
// both alike.
//
// The reference is whisper-cli as upstream builds it by default (for the
// processor it runs on), from the same source as the library Tovrin uses; it
// does the same recognition: greedy decoding, English, no timestamps, the same
// thread count. Name another one with TOVRIN_WHISPER_CLI; TOVRIN_BENCH_KEEP
// keeps the generated files. A missing or
// failing reference ends the run with an error, never with a figure.
//
// Both sides run with the benchmark's own priority: on a machine that others
// keep busy, start it above theirs (for instance `nice -n -10`, as root) so
// that their load does not decide the figures.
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
#include <random>

namespace {

const QString kModelID = QStringLiteral("whisper-base-en");
constexpr double goal = 1.05;

struct Setup {
    QTemporaryDir dir;
    QString home, modelFile, cli, tovrin;
    std::map<int, QString> wavFiles;                // by seconds
    std::map<QString, std::vector<double>> times;  // seconds, by "cli/10s" or "tovrin/10s"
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

double runCli(int seconds)
{
    const QStringList arguments = {QStringLiteral("-m"), setup->modelFile, QStringLiteral("-f"), setup->wavFiles[seconds],
                                   QStringLiteral("-t"), QString::number(SpeechRecognizer::defaultThreads()),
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

double runTovrin(int seconds)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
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

void compare(benchmark::State& state, int seconds)
{
    bool cliFirst = true;
    for (auto _ : state) {
        // Taking turns at going first: neither gains from what the other left in the caches.
        double cli = -1, tovrin = -1;
        if (cliFirst) {
            cli = runCli(seconds);
            if (cli >= 0) tovrin = runTovrin(seconds);
        } else {
            tovrin = runTovrin(seconds);
            if (tovrin >= 0) cli = runCli(seconds);
        }
        cliFirst = !cliFirst;
        if (cli < 0 || tovrin < 0) {
            state.SkipWithError(qPrintable(setup->failure.section(u'\n', 0, 0)));
            return;
        }
        state.SetIterationTime(tovrin);
        setup->times[QStringLiteral("cli/%1s").arg(seconds)].push_back(cli);
        setup->times[QStringLiteral("tovrin/%1s").arg(seconds)].push_back(tovrin);
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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
    Setup data;
    setup = &data;
    if (!prepare(data)) return 1;
    if (qEnvironmentVariableIsSet("TOVRIN_BENCH_KEEP")) {
        data.dir.setAutoRemove(false);
        std::printf("Files kept in %s\n", qPrintable(data.dir.path()));
    }

    for (int seconds : {10, 60}) {
        const std::string name = "transcribe-vs-cli/" + std::to_string(seconds) + "s";
        benchmark::RegisterBenchmark(name.c_str(), compare, seconds)
            ->UseManualTime()
            ->Iterations(11)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (!data.failure.isEmpty()) {
        std::fprintf(stderr, "\nNo figures: %s\n", qPrintable(data.failure));
        return 1;
    }
    // Other programs' load comes and goes: each pair ran back to back, so the
    // median of the pairs' ratios is the figure; the fastest runs of each side
    // show the same comparison with the least disturbance.
    std::printf("\nWall time of the whole process, %d threads, tovrin -transcribe / whisper-cli (goal <= %.2f):\n",
                SpeechRecognizer::defaultThreads(), goal);
    bool met = true;
    for (int seconds : {10, 60}) {
        const auto& cli = data.times[QStringLiteral("cli/%1s").arg(seconds)];
        const auto& tovrin = data.times[QStringLiteral("tovrin/%1s").arg(seconds)];
        if (cli.empty() || tovrin.empty()) continue;
        std::vector<double> ratios;
        for (std::size_t i = 0; i < cli.size(); ++i) ratios.push_back(tovrin[i] / cli[i]);
        const double ratio = median(ratios);
        met = met && ratio <= goal;
        std::printf("  %2d s audio: median tovrin %.3f s, whisper-cli %.3f s; fastest tovrin %.3f s, whisper-cli %.3f s; "
                    "median ratio of %zu pairs %.3f\n",
                    seconds, median(tovrin), median(cli), *std::min_element(tovrin.begin(), tovrin.end()),
                    *std::min_element(cli.begin(), cli.end()), ratios.size(), ratio);
    }
    std::printf(met ? "Within the goal.\n" : "Not within the goal.\n");
    return 0;
}
