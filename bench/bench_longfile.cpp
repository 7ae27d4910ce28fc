// Long files in pieces.
//
// BM_ThreeHoursPeakMemory: a 3-hour WAV file through the controller's file
//   transcription with the real decoder and speech engine (the small generated
//   model). Counter extra_peak_MB: the process's peak resident memory during the
//   run minus its peak before it (model loaded and warmed up). Target: < 500.
// BM_TenMinutesPiecesAgainstOnePiece/300: recognition time of a 10-minute
//   file (the generated model with Whisper tiny's real sizes) cut into 5-minute
//   pieces, against the whole file in one call, in turns. The program itself
//   keeps a 10-minute file in one piece (pieces are 10 minutes, and a last piece
//   may run 30 s longer); this measures what a cut costs. Counter ratio =
//   pieces / one piece (medians). Each cut can add one partly filled 30 s window.
#include "QtBenchmarkMain.h"
#include "app/AppState.h"
#include "app/adapters/ServiceAdapters.h"
#include "services/audio/AudioFileDecoder.h"
#include "services/audio/AudioPieces.h"
#include "services/speech/SpeechEngine.h"
#include "support/ControllerFakes.h"
#include "support/SpeechTestModels.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>

namespace {

double peakMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Speech-like audio: a tone whose loudness comes and goes, with a pause every 9 s.
QString makeWav(const QTemporaryDir& dir, const QString& name, int seconds)
{
    const QString file = dir.filePath(name);
    const QString source =
        QStringLiteral("aevalsrc=0.2*sin(2*PI*220*t)*(0.5+0.5*sin(2*PI*3*t))*lt(mod(t\\,9)\\,8)+0.01*random(0):"
                       "s=16000:d=%1")
            .arg(seconds);
    const int status = QProcess::execute(
        QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                   QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                   QStringLiteral("-i"), source, QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"),
                                   file});
    if (status != 0) std::fprintf(stderr, "bench_longfile: ffmpeg couldn't make %s\n", qPrintable(name));
    return file;
}

struct Engine {
    QTemporaryDir dir;
    std::unique_ptr<SpeechEngine> engine;
    SpeechModel model = *SpeechModel::find(QStringLiteral("whisper-tiny"));

    explicit Engine(SpeechTestModels::Dimensions dimensions)
    {
        QSettings settings(dir.filePath("settings.ini"), QSettings::IniFormat);
        SpeechTestModels::WhisperSpec spec;
        spec.dimensions = dimensions;
        SpeechTestModels::install(model, dir.filePath("Models"), settings, spec);
        settings.sync();
        engine = std::make_unique<SpeechEngine>(
            SpeechEngine::Options{dir.filePath("Models"), dir.filePath("settings.ini"), 4});
    }

    // Seconds of recognition, or a negative number on failure.
    double recognise(std::vector<float> samples)
    {
        std::optional<SpeechEngine::Outcome> outcome;
        const auto start = std::chrono::steady_clock::now();
        engine->transcribe(std::move(samples), model, QStringLiteral("en"), {}, nullptr,
                           [&outcome](const SpeechEngine::Outcome& o) { outcome = o; });
        (void)QTest::qWaitFor([&] { return outcome.has_value(); }, 3600 * 1000);
        if (!outcome || !outcome->ok) return -1;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

void BM_ThreeHoursPeakMemory(benchmark::State& state)
{
    QTemporaryDir files;
    const QString wav = makeWav(files, QStringLiteral("three-hours.wav"), 3 * 3600);
    Engine speech(SpeechTestModels::Dimensions::test);
    speech.recognise(std::vector<float>(16000 * 30, 0.0f));  // loaded and warmed up

    ControllerRig rig;
    rig.settings.modelIDValue = speech.model.id;
    rig.settings.languageValue = QStringLiteral("en");
    BackgroundFileDecoder decoder;
    EngineSpeech engineSpeech(*speech.engine);
    Services services = rig.services();
    services.decoder = &decoder;
    services.speech = &engineSpeech;
    AppState app(services, Launch{});

    for (auto _ : state) {
        const double before = peakMB();
        std::optional<Result<TranscriptEntry>> result;
        const auto start = std::chrono::steady_clock::now();
        app.transcribeFile(wav, false, [&result](Result<TranscriptEntry> r) { result = std::move(r); });
        (void)QTest::qWaitFor([&] { return result.has_value(); }, 4 * 3600 * 1000);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!result || !result->ok()) {
            state.SkipWithError("the transcription failed");
            return;
        }
        state.SetIterationTime(elapsed);
        state.counters["audio_h"] = result->value->duration / 3600.0;
        state.counters["peak_before_MB"] = before;
        state.counters["extra_peak_MB"] = peakMB() - before;
        state.counters["seconds"] = elapsed;
    }
}

// The program's own pieces keep a 10-minute file whole; here it is cut into
// pieces of state.range(0) seconds to see what cutting costs.
void BM_TenMinutesPiecesAgainstOnePiece(benchmark::State& state)
{
    const std::size_t pieceSamples = std::size_t(state.range(0)) * 16000;
    QTemporaryDir files;
    const QString wav = makeWav(files, QStringLiteral("ten-minutes.wav"), 600);
    Engine speech(SpeechTestModels::Dimensions::tiny);
    speech.recognise(std::vector<float>(16000 * 30, 0.0f));

    std::vector<double> onePiece, inPieces;
    int pieces = 0;
    for (auto _ : state) {
        DecodedAudio whole = AudioFileDecoder::decode(wav);
        const double one = speech.recognise(std::move(whole.samples));

        AudioPieceReader reader(pieceSamples);
        reader.open(wav);
        double sum = 0;
        bool last = false;
        pieces = 0;
        while (!last) {
            std::vector<float> piece;
            if (reader.next(piece, last)) break;
            ++pieces;
            sum += speech.recognise(std::move(piece));
        }
        if (one < 0 || sum < 0) {
            state.SkipWithError("recognition failed");
            return;
        }
        onePiece.push_back(one);
        inPieces.push_back(sum);
        state.SetIterationTime(sum);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["pieces"] = pieces;
    state.counters["one_piece_s"] = median(onePiece);
    state.counters["in_pieces_s"] = median(inPieces);
    state.counters["ratio"] = median(inPieces) / median(onePiece);
}

}  // namespace

BENCHMARK(BM_ThreeHoursPeakMemory)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
// In turns (one piece, then pieces) within each iteration; the counters are medians.
BENCHMARK(BM_TenMinutesPiecesAgainstOnePiece)->Arg(300)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

TOVRIN_QT_BENCHMARK_MAIN()
