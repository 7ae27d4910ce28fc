// Decoding a 10-minute 44.1 kHz stereo MP3 to 16 kHz mono float: Tovrin's
// decoder against the ffmpeg command line doing the same conversion
// (`ffmpeg -i FILE -ac 1 -ar 16000 -f f32le`), timed in turns in one run.
// Counters: tovrin_s and ffmpeg_s per decode, and their ratio (target ≤ 1.2).
#include "services/audio/AudioFileDecoder.h"

#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

namespace {

// Builds the test MP3 on first call and returns its path on every later call. ffmpeg renders 600
// seconds of 44.1 kHz stereo from a lavfi source and encodes it at 128 kbit/s.
const QString& testFile()
{
    // Static, so the directory and the file inside it last until the process exits.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("ten-minutes.mp3"));
        const QString source = QStringLiteral(
            "aevalsrc=0.2*sin(2*PI*440*t)+0.05*random(0)|0.2*sin(2*PI*660*t)+0.05*random(1):s=44100:d=600");
        const int status = QProcess::execute(QStringLiteral("ffmpeg"),
                                             {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                              QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                                              QStringLiteral("lavfi"), QStringLiteral("-i"), source,
                                              QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
                                              QStringLiteral("-b:a"), QStringLiteral("128k"), file});
        // The path is returned even when ffmpeg fails, so the failure shows up later as a decode
        // error.
        if (status != 0) std::fprintf(stderr, "bench_decode: ffmpeg couldn't make the test file\n");
        return file;
    }();
    return path;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Times the whole ffmpeg process, start-up included, and ignores its exit status. The output goes
// to /dev/null, so no file is written.
double ffmpegDecode(const QString& file)
{
    const auto start = std::chrono::steady_clock::now();
    QProcess::execute(QStringLiteral("ffmpeg"),
                      {QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                       QStringLiteral("error"), QStringLiteral("-i"), file, QStringLiteral("-ac"), QStringLiteral("1"),
                       QStringLiteral("-ar"), QStringLiteral("16000"), QStringLiteral("-f"), QStringLiteral("f32le"),
                       QStringLiteral("-y"), QStringLiteral("/dev/null")});
    return seconds(start);
}

void BM_DecodeMp3AgainstFfmpeg(benchmark::State& state)
{
    const QString& file = testFile();
    double ours = 0;
    double theirs = 0;
    std::size_t samples = 0;
    for (auto _ : state) {
        // Both decoders run in every iteration. Only Tovrin's time is reported as the iteration
        // time (see SetIterationTime below); ffmpeg's is only summed for the counters.
        theirs += ffmpegDecode(file);
        const auto start = std::chrono::steady_clock::now();
        const DecodedAudio decoded = AudioFileDecoder::decode(file);
        const double elapsed = seconds(start);
        ours += elapsed;
        state.SetIterationTime(elapsed);
        if (!decoded.ok()) {
            state.SkipWithError("decoding failed");
            // Returning here leaves all four counters unset.
            return;
        }
        samples = decoded.samples.size();
        // Keeps the decoded buffer counted as used.
        benchmark::DoNotOptimize(decoded.samples.data());
    }
    const auto n = double(state.iterations());
    state.counters["tovrin_s"] = ours / n;
    state.counters["ffmpeg_s"] = theirs / n;
    // A ratio of the totals, which equals the ratio of the means. For example, 6 s against 5 s
    // gives 1.2, the target.
    state.counters["ratio"] = ours / theirs;
    state.counters["samples"] = double(samples);
}

}  // namespace

// With manual time, the reported time is Tovrin's decode alone, averaged over exactly 5
// iterations.
BENCHMARK(BM_DecodeMp3AgainstFfmpeg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
