// Dictation speed on a real desktop, each figure beside its reference in the
// same run. Needs X11 and PulseAudio with the virtual microphone:
//
//     tests/with-services.sh x11 pulse -- build/bench/bench_dictation
//
// press → first sample: from the XTest press of the dictation key to the first
//   samples the recorder holds; reference: a bare libpulse record stream on the
//   same source, from its connection to its first fragment. Goal: < 20 ms.
// release → text: from the XTest release to the text in the target window
//   (another process), with a Whisper-base-size model; reference: the "took"
//   of "tovrin -transcribe" on the same audio with the same model, run between
//   the dictations (it includes loading the model), and the recognition alone
//   through the program's engine with the model loaded. Goal: equal.
#include "app/AppRuntime.h"
#include "model/store/DataFolder.h"
#include "services/audio/AudioRecorder.h"
#include "services/speech/SpeechEngine.h"
#include "support/PasteTarget.h"
#include "support/SpeechTestModels.h"
#include "support/VirtualMicrophone.h"
#include "support/X11TestDesktop.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <pulse/context.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

using Clock = std::chrono::steady_clock;
using Phase = AppState::Phase;

namespace {

const QString kTargetClass = QStringLiteral("TovrinBenchTarget");
const QString kModelID = QStringLiteral("whisper-base-en");
constexpr int holdMs = 2000;

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> values)
{
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The reference: a bare libpulse record stream on the default source, its
// connection to the server made beforehand, timed from the stream's
// connection to its first fragment.
class BareRecordStream {
public:
    BareRecordStream()
    {
        m_loop = pa_threaded_mainloop_new();
        pa_threaded_mainloop_start(m_loop);
        pa_threaded_mainloop_lock(m_loop);
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "bench");
        pa_context_set_state_callback(m_context, [](pa_context*, void* loop) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
        }, m_loop);
        pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
        while (PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)) &&
               pa_context_get_state(m_context) != PA_CONTEXT_READY)
            pa_threaded_mainloop_wait(m_loop);
        m_ready = pa_context_get_state(m_context) == PA_CONTEXT_READY;
        pa_threaded_mainloop_unlock(m_loop);
    }
    ~BareRecordStream()
    {
        pa_threaded_mainloop_stop(m_loop);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        pa_threaded_mainloop_free(m_loop);
    }

    // Milliseconds to the first fragment; -1 on failure.
    double firstFragmentMs()
    {
        if (!m_ready) return -1;
        pa_threaded_mainloop_lock(m_loop);
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, 16000, 1};
        pa_stream* stream = pa_stream_new(m_context, "bench", &spec, nullptr);
        m_arrived = false;
        pa_stream_set_read_callback(stream, [](pa_stream* s, size_t, void* self) {
            auto* bench = static_cast<BareRecordStream*>(self);
            const void* data = nullptr;
            size_t bytes = 0;
            if (pa_stream_peek(s, &data, &bytes) == 0 && bytes > 0) {
                pa_stream_drop(s);
                if (!bench->m_arrived) {
                    bench->m_arrivedAt = Clock::now();
                    bench->m_arrived = true;
                    pa_threaded_mainloop_signal(bench->m_loop, 0);
                }
            }
        }, this);
        pa_buffer_attr attributes{uint32_t(-1), uint32_t(-1), uint32_t(-1), uint32_t(-1),
                                  uint32_t(pa_usec_to_bytes(10000, &spec))};
        const Clock::time_point start = Clock::now();
        double result = -1;
        if (pa_stream_connect_record(stream, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY) == 0) {
            while (!m_arrived && PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) pa_threaded_mainloop_wait(m_loop);
            if (m_arrived) result = millisecondsBetween(start, m_arrivedAt);
        }
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        pa_threaded_mainloop_unlock(m_loop);
        return result;
    }

private:
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    bool m_ready = false;
    bool m_arrived = false;
    Clock::time_point m_arrivedAt;
};

struct Figures {
    std::vector<double> pressToFirstSample, startToFirstSample, bareStream, releaseToText, transcribeTook, engine, releaseToTranscribing,
        transcribingToDone, doneToText;
};

struct Bench {
    std::unique_ptr<VirtualMicrophone> mic;
    std::unique_ptr<AppRuntime> runtime;
    std::unique_ptr<PasteTarget> target;
    std::unique_ptr<BareRecordStream> bare;
    std::vector<float> speech, recorded;
    QString wavFile;
    Figures figures;
    bool aRunFailed = false;
};

Bench* bench = nullptr;

// A failed run leaves the figures of the runs before it unmatched: no figure is reported then.
void fail(benchmark::State& state, const char* why)
{
    bench->aRunFailed = true;
    state.SkipWithError(why);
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

// One dictation: hold the key while the microphone speaks, let go, wait for the text.
void dictate(benchmark::State& state)
{
    AppState& app = bench->runtime->state();
    const int ralt = X11TestDesktop::keycode("RALT");
    bench->target->setSelectedText(QString());
    if (!QTest::qWaitFor([&] { return app.phase().is(Phase::Kind::idle); }, 10000)) {
        fail(state, "the previous dictation didn't end");
        return;
    }
    Clock::time_point transcribingAt, doneAt;
    const auto connection = QObject::connect(&app, &AppState::phaseChanged, [&](const Phase& phase) {
        if (phase.is(Phase::Kind::transcribing)) transcribingAt = Clock::now();
        if (phase.is(Phase::Kind::done)) doneAt = Clock::now();
    });

    bench->mic->play(bench->speech);
    const Clock::time_point pressedAt = Clock::now();
    X11TestDesktop::press(ralt);
    const auto firstSampleOfThisRecording = [&] {
        const auto at = bench->runtime->recorder().firstSampleAt();
        return app.phase().is(Phase::Kind::recording) && at && *at > pressedAt;
    };
    if (!QTest::qWaitFor(firstSampleOfThisRecording, 5000)) {
        fail(state, "the recording didn't start");
        return;
    }
    const Clock::time_point firstSampleAt = *bench->runtime->recorder().firstSampleAt();
    QTest::qWait(holdMs);
    const Clock::time_point releasedAt = Clock::now();
    X11TestDesktop::release(ralt);
    const QString expected = SpeechTestModels::expectedText + u' ';
    const bool arrived = QTest::qWaitFor([&] { return bench->target->text() == expected; }, 60000);
    const Clock::time_point textAt = Clock::now();
    QObject::disconnect(connection);
    bench->mic->silence();
    if (!arrived) {
        fail(state, qPrintable(QStringLiteral("no text in the target window: ") + bench->target->text()));
        return;
    }
    bench->figures.pressToFirstSample.push_back(millisecondsBetween(pressedAt, firstSampleAt));
    bench->figures.startToFirstSample.push_back(double(bench->runtime->recorder().firstSampleDelayUs()) / 1000.0);
    bench->figures.releaseToText.push_back(millisecondsBetween(releasedAt, textAt));
    bench->figures.releaseToTranscribing.push_back(millisecondsBetween(releasedAt, transcribingAt));
    bench->figures.transcribingToDone.push_back(millisecondsBetween(transcribingAt, doneAt));
    bench->figures.doneToText.push_back(millisecondsBetween(doneAt, textAt));
    state.SetIterationTime(millisecondsBetween(releasedAt, textAt) / 1000.0);
}

// The reference for release → text: the headless run's own "took".
double transcribeTookMs()
{
    QProcess process;
    process.setProgram(QStringLiteral(TOVRIN_BINARY_DIR "/tovrin"));
    process.setArguments({QStringLiteral("-transcribe"), bench->wavFile});
    process.start();
    if (!process.waitForFinished(120000) || process.exitCode() != 0) return -1;
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral(", took ([0-9.]+)s")).match(output);
    if (!match.hasMatch() || !output.contains(SpeechTestModels::expectedText)) return -1;
    return match.captured(1).toDouble() * 1000.0;
}

// The recognition alone: the program's own engine, its model loaded, on the same audio.
double engineMs()
{
    SpeechEngine& engine = bench->runtime->engine();
    std::optional<SpeechEngine::Outcome> outcome;
    const Clock::time_point start = Clock::now();
    engine.transcribe(bench->recorded, *SpeechModel::find(kModelID), std::nullopt, {}, nullptr,
                      [&](const SpeechEngine::Outcome& o) { outcome = o; });
    if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 60000) || !outcome->ok) return -1;
    return millisecondsBetween(start, Clock::now());
}

void compare(benchmark::State& state)
{
    for (auto _ : state) {
        const double bare = bench->bare->firstFragmentMs();
        const double took = transcribeTookMs();
        const double engine = engineMs();
        if (bare < 0 || took < 0 || engine < 0) {
            fail(state, bare < 0 ? "the bare record stream failed"
                                 : took < 0 ? "tovrin -transcribe failed" : "the engine failed");
            return;
        }
        bench->figures.bareStream.push_back(bare);
        bench->figures.transcribeTook.push_back(took);
        bench->figures.engine.push_back(engine);
        dictate(state);
    }
}

bool failed(const char* what)
{
    std::fprintf(stderr, "couldn't prepare the run: %s\n", what);
    return false;
}

bool prepare(Bench& data)
{
    QSettings settings;
    const SpeechModel model = *SpeechModel::find(kModelID);
    SpeechTestModels::WhisperSpec spec;
    spec.dimensions = SpeechTestModels::Dimensions::base;
    if (!SpeechTestModels::install(model, DataFolder::path() + QStringLiteral("/Models"), settings, spec))
        return failed("the model");
    settings.setValue(QStringLiteral("modelID"), model.id);
    settings.sync();

    data.mic = std::make_unique<VirtualMicrophone>();
    if (!data.mic->isOpen()) return failed(qPrintable(data.mic->errorString()));
    data.speech = VirtualMicrophone::speech(QStringLiteral("Hello world, this is a dictation test."));
    // The file holds what the recording holds: the speech, then silence to the end of the hold.
    std::vector<float>& recorded = data.recorded;
    recorded = data.speech;
    recorded.resize(std::max<std::size_t>(recorded.size(), std::size_t(holdMs) * 16), 0.0f);
    data.wavFile = QDir(qEnvironmentVariable("TOVRIN_TEST_TMP", QDir::tempPath())).filePath(QStringLiteral("dictation.wav"));
    if (data.speech.empty() || !writeWav(data.wavFile, recorded)) return failed("the spoken audio");

    data.bare = std::make_unique<BareRecordStream>();
    data.runtime = std::make_unique<AppRuntime>(Launch{});
    if (!QTest::qWaitFor([&] { return data.runtime->state().accessibilityGranted(); }, 5000))
        return failed("keyboard access");
    if (!QTest::qWaitFor([&] { return data.runtime->engine().loadState() == SpeechEngine::LoadState::ready(kModelID); },
                         60000))
        return failed("loading the model");
    data.target = std::make_unique<PasteTarget>();
    return data.target->open(kTargetClass) || failed("the target window");
}

void report(const char* figure, const std::vector<double>& values, const char* reference,
            const std::vector<double>& references, const char* goal)
{
    std::printf("  %-24s %8.1f ms   %-36s %8.1f ms   (goal: %s)\n", figure, median(values), reference,
                median(references), goal);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tovrin"));
    QApplication::setApplicationName(QStringLiteral("Tovrin"));
    if (!qEnvironmentVariableIsSet("DISPLAY") || !qEnvironmentVariableIsSet("TOVRIN_TEST_MIC_FIFO")) {
        std::fprintf(stderr, "run under tests/with-services.sh x11 pulse -- %s\n", argv[0]);
        return 1;
    }
    Bench data;
    bench = &data;
    if (!prepare(data)) return 1;

    benchmark::RegisterBenchmark("dictation/release-to-text", compare)
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const Figures& f = data.figures;
    if (data.aRunFailed || f.releaseToText.empty()) {
        std::fprintf(stderr, "no figures: a run failed\n");
        return 1;
    }
    std::printf("\nMedians of %zu dictations, Whisper-base-size model:\n", f.releaseToText.size());
    report("press -> first sample", f.pressToFirstSample, "bare libpulse stream -> first sample", f.bareStream,
           "< 20 ms");
    std::printf("  (the recorder's start -> first sample %.1f ms)\n", median(f.startToFirstSample));
    report("release -> text", f.releaseToText, "tovrin -transcribe's \"took\"", f.transcribeTook, "equal");
    std::printf("  %-24s %8s      %-36s %8.1f ms\n", "", "", "the engine alone, model loaded", median(f.engine));
    std::printf("  (release -> transcribing %.1f ms, -> pasted %.1f ms, -> text seen %.1f ms)\n",
                median(f.releaseToTranscribing), median(f.transcribingToDone), median(f.doneToText));
    return 0;
}
