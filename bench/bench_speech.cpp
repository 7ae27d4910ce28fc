// Transcription speed of the speech engine against whisper.cpp's own
// whisper-cli, on the same audio files and the same generated model with the
// dimensions of Whisper base (English-only, like the catalog's Whisper Base).
//
// cli: the whisper-cli process from start to exit (load, read, transcribe)
//   with the engine's decoding settings and thread count.
// engine cold: a new engine: load, then transcribe (the same work as the CLI).
// engine warm: SpeechEngine::transcribe with the model already loaded (a
//   dictation after warm-up), from the call to the callback on this thread.
// The reported time is the warm engine's; the median times and the ratios
// engine/cli are printed at the end.
#include "services/speech/SpeechEngine.h"
#include "services/speech/SpeechRecognizer.h"
#include "support/SpeechTestModels.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <random>

namespace {

struct Setup {
    QTemporaryDir dir;
    QString modelsFolder, settingsFile, modelFile, cli;
    std::map<int, QString> wavFiles;                // by seconds
    std::map<int, std::vector<float>> samples;      // by seconds
    std::map<QString, std::vector<double>> times;  // seconds, by benchmark name
};

Setup* setup = nullptr;

const SpeechModel& baseModel()
{
    static const SpeechModel model = *SpeechModel::find(QStringLiteral("whisper-base-en"));
    return model;
}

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
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("whisper-cli"));
    if (!onPath.isEmpty()) return onPath;
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty()) cache = QDir::homePath() + QStringLiteral("/.cache");
    return cache + QStringLiteral("/tovrin/whisper-1.9.1/bin/whisper-cli");
}

void transcribeOnce(SpeechEngine& engine, const std::vector<float>& samples, benchmark::State& state)
{
    std::optional<SpeechEngine::Outcome> outcome;
    engine.transcribe(samples, baseModel(), std::nullopt, {}, nullptr,
                      [&](const SpeechEngine::Outcome& o) { outcome = o; });
    // Each 30 s window of audio says the phrase once.
    if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 600000) || !outcome->ok ||
        !outcome->text.startsWith(SpeechTestModels::expectedText))
        state.SkipWithError("the engine's transcription failed");
}

SpeechEngine::Options engineOptions()
{
    return SpeechEngine::Options{setup->modelsFolder, setup->settingsFile, 0};
}

double runCli(int seconds, benchmark::State& state)
{
    const QStringList arguments = {QStringLiteral("-m"), setup->modelFile, QStringLiteral("-f"), setup->wavFiles[seconds],
                                   QStringLiteral("-t"), QString::number(SpeechRecognizer::hardwareThreads()),
                                   QStringLiteral("-l"), QStringLiteral("en"), QStringLiteral("-bs"), QStringLiteral("1"),
                                   QStringLiteral("-bo"), QStringLiteral("5"), QStringLiteral("-nt")};
    QProcess process;
    process.setProgram(setup->cli);
    process.setArguments(arguments);
    QElapsedTimer timer;
    timer.start();
    process.start();
    const bool done = process.waitForFinished(600000);
    const double elapsed = double(timer.nsecsElapsed()) / 1e9;
    if (!done || process.exitCode() != 0 || !process.readAllStandardOutput().contains("Hello world"))
        state.SkipWithError("whisper-cli failed");
    return elapsed;
}

double timed(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// Each iteration runs the CLI, then one new engine twice (cold, then warm) on
// the same file, so a change in machine load hits all three alike. Only one
// engine exists at a time: whisper.cpp's OpenMP threads of a second engine
// would change how all of them wait and skew the figures.
void compare(benchmark::State& state, int seconds)
{
    const std::vector<float>& samples = setup->samples[seconds];
    for (auto _ : state) {
        const double cli = runCli(seconds, state);
        double coldTime = 0, warmTime = 0;
        {
            SpeechEngine engine(engineOptions());
            coldTime = timed([&] { transcribeOnce(engine, samples, state); });
            warmTime = timed([&] { transcribeOnce(engine, samples, state); });
        }
        state.SetIterationTime(warmTime);
        setup->times[QStringLiteral("cli/%1s").arg(seconds)].push_back(cli);
        setup->times[QStringLiteral("engine/warm/%1s").arg(seconds)].push_back(warmTime);
        setup->times[QStringLiteral("engine/cold/%1s").arg(seconds)].push_back(coldTime);
    }
}

double median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Setup data;
    setup = &data;
    data.modelsFolder = data.dir.filePath(QStringLiteral("Models"));
    data.settingsFile = data.dir.filePath(QStringLiteral("settings.ini"));
    data.cli = findCli();
    {
        QSettings settings(data.settingsFile, QSettings::IniFormat);
        SpeechTestModels::WhisperSpec spec;
        spec.dimensions = SpeechTestModels::Dimensions::base;
        if (!SpeechTestModels::install(baseModel(), data.modelsFolder, settings, spec)) return 1;
    }
    data.modelFile = data.modelsFolder + QStringLiteral("/whisper-base-en/ggml-base.en.bin");
    for (int seconds : {10, 60}) {
        data.samples[seconds] = speechLikeAudio(seconds);
        data.wavFiles[seconds] = data.dir.filePath(QStringLiteral("audio-%1s.wav").arg(seconds));
        // The CLI reads 16-bit samples: give the engine exactly the same values.
        for (float& s : data.samples[seconds]) s = float(qint16(std::clamp(s, -1.0f, 1.0f) * 32767.0f)) / 32768.0f;
        if (!writeWav(data.wavFiles[seconds], data.samples[seconds])) return 1;
    }

    for (int seconds : {10, 60}) {
        const std::string name = "engine-vs-cli/" + std::to_string(seconds) + "s";
        benchmark::RegisterBenchmark(name.c_str(), compare, seconds)
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nMedian wall time, engine / whisper-cli (target <= 1.05):\n");
    for (int seconds : {10, 60}) {
        const double cliTime = median(data.times[QStringLiteral("cli/%1s").arg(seconds)]);
        if (cliTime <= 0) continue;
        for (const char* kind : {"warm", "cold"}) {
            const double engineTime = median(data.times[QStringLiteral("engine/%1/%2s").arg(QLatin1String(kind)).arg(seconds)]);
            std::printf("  %2d s audio, engine %s: %.3f s, whisper-cli %.3f s, ratio %.3f\n", seconds, kind, engineTime,
                        cliTime, engineTime / cliTime);
        }
    }
    return 0;
}
