// Dictation speed on a real desktop, each figure beside its reference in the
// same run. Needs X11 and PulseAudio with the virtual microphone:
//
//     tests/with-services.sh x11 pulse -- build/bench/bench_dictation [--mic-rate=48000|16000]
//
// The microphone's rate decides what the recorder's start costs, and each run
// says which it measures: by default the virtual microphone is remapped to
// 48 kHz by the sound server, as most real microphones deliver it (the sound
// server resamples, and so does the recording); with --mic-rate=16000 the
// virtual microphone is used as it is, at the 16 kHz the recognisers take.
// The dictations and the recognitions alone take turns at going first, in
// 16 pairs; every wait runs the event loop as the program does.
//
// press → first sample: from the XTest press of the dictation key to the first
//   samples the recorder holds; reference: a bare libpulse record stream on the
//   same source, from its connection to its first fragment. Goal: < 20 ms.
// release → text ready: from the XTest release to the moment the text goes on
//   the clipboard for the paste, with a Whisper-base-size model; reference: the
//   recognition alone of the same audio through the program's engine with the
//   model loaded, run beside each dictation (taking turns at going first).
//   Goal: the median of the pairs' ratios within 1.05x.
// paste: from the text going on the clipboard to the text seen in the target
//   window (another process that asks for it at once). Goal: < 50 ms.
// A run that misses a goal exits with status 2.
#include "BenchGoals.h"
#include "EventLoopWait.h"
#include "ProgramEnvironment.h"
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
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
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
constexpr int pairs = 16;  // as many with the dictation first as with the recognition first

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
    std::vector<double> pressToFirstSample, startToFirstSample, bareStream, releaseToReady, engine, readyToText,
        releaseToTranscribing, transcribingToReady;
};

struct Bench {
    std::unique_ptr<VirtualMicrophone> mic;
    std::unique_ptr<AppRuntime> runtime;
    std::unique_ptr<PasteTarget> target;
    std::unique_ptr<BareRecordStream> bare;
    std::vector<float> speech, recorded;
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

// One dictation: hold the key while the microphone speaks, let go, wait for the text.
void dictate(benchmark::State& state)
{
    AppState& app = bench->runtime->state();
    const int ralt = X11TestDesktop::keycode("RALT");
    bench->target->setSelectedText(QString());
    if (!runEventsUntil([&] { return app.phase().is(Phase::Kind::idle); }, 10000)) {
        fail(state, "the previous dictation didn't end");
        return;
    }
    Clock::time_point transcribingAt, readyAt;
    const auto connection = QObject::connect(&app, &AppState::phaseChanged, [&](const Phase& phase) {
        if (phase.is(Phase::Kind::transcribing)) transcribingAt = Clock::now();
    });
    // The text is ready when it goes on the clipboard for the paste (our own
    // clipboard writes are announced at once).
    std::optional<Clock::time_point> clipboardAt;
    const auto ready = QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [&] {
        if (!clipboardAt && QGuiApplication::clipboard()->text().startsWith(SpeechTestModels::expectedText))
            clipboardAt = Clock::now();
    });
    // The handlers write into this frame: they go with it, whichever way it ends.
    const auto disconnect = qScopeGuard([&] {
        QObject::disconnect(connection);
        QObject::disconnect(ready);
    });

    bench->mic->play(bench->speech);
    const Clock::time_point pressedAt = Clock::now();
    X11TestDesktop::press(ralt);
    const auto firstSampleOfThisRecording = [&] {
        const auto at = bench->runtime->recorder().firstSampleAt();
        return app.phase().is(Phase::Kind::recording) && at && *at > pressedAt;
    };
    if (!runEventsUntil(firstSampleOfThisRecording, 5000)) {
        fail(state, "the recording didn't start");
        return;
    }
    const Clock::time_point firstSampleAt = *bench->runtime->recorder().firstSampleAt();
    runEventsUntil([] { return false; }, holdMs);
    const Clock::time_point releasedAt = Clock::now();
    X11TestDesktop::release(ralt);
    const QString expected = SpeechTestModels::expectedText + u' ';
    const bool arrived = runEventsUntil([&] { return bench->target->text() == expected; }, 60000);
    const Clock::time_point textAt = Clock::now();
    bench->mic->silence();
    if (!arrived || !clipboardAt) {
        fail(state, qPrintable(QStringLiteral("no text in the target window: ") + bench->target->text()));
        return;
    }
    readyAt = *clipboardAt;
    bench->figures.pressToFirstSample.push_back(millisecondsBetween(pressedAt, firstSampleAt));
    bench->figures.startToFirstSample.push_back(double(bench->runtime->recorder().firstSampleDelayUs()) / 1000.0);
    bench->figures.releaseToReady.push_back(millisecondsBetween(releasedAt, readyAt));
    bench->figures.readyToText.push_back(millisecondsBetween(readyAt, textAt));
    bench->figures.releaseToTranscribing.push_back(millisecondsBetween(releasedAt, transcribingAt));
    bench->figures.transcribingToReady.push_back(millisecondsBetween(transcribingAt, readyAt));
    state.SetIterationTime(millisecondsBetween(releasedAt, readyAt) / 1000.0);
}

// The recognition alone: the program's own engine, its model loaded, on the same audio.
double engineMs()
{
    SpeechEngine& engine = bench->runtime->engine();
    std::optional<SpeechEngine::Outcome> outcome;
    Clock::time_point doneAt;
    const Clock::time_point start = Clock::now();
    engine.transcribe(bench->recorded, *SpeechModel::find(kModelID), std::nullopt, {}, nullptr,
                      [&](const SpeechEngine::Outcome& o) {
                          doneAt = Clock::now();
                          outcome = o;
                      });
    if (!runEventsUntil([&] { return outcome.has_value(); }, 60000) || !outcome->ok) return -1;
    return millisecondsBetween(start, doneAt);
}

void compare(benchmark::State& state)
{
    bool engineFirst = true;
    for (auto _ : state) {
        if (bench->aRunFailed) break;
        const double bare = bench->bare->firstFragmentMs();
        if (!engineFirst) dictate(state);
        const double engine = engineMs();
        if (engineFirst) dictate(state);
        engineFirst = !engineFirst;
        if (bare < 0 || engine < 0) {
            fail(state, bare < 0 ? "the bare record stream failed" : "the engine failed");
            return;
        }
        if (bench->aRunFailed) return;
        bench->figures.bareStream.push_back(bare);
        bench->figures.engine.push_back(engine);
    }
}

bool failed(const char* what)
{
    std::fprintf(stderr, "couldn't prepare the run: %s\n", what);
    return false;
}

bool prepare(Bench& data, int micRate)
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
    // The reference hears what the recording holds: the speech, then silence to the end of the hold.
    std::vector<float>& recorded = data.recorded;
    recorded = data.speech;
    recorded.resize(std::max<std::size_t>(recorded.size(), std::size_t(holdMs) * 16), 0.0f);
    if (data.speech.empty()) return failed("the spoken audio");
    // The virtual microphone as most real ones deliver it: at 48 kHz.
    const auto pactl = [](const QStringList& arguments) { return QProcess::execute(QStringLiteral("pactl"), arguments) == 0; };
    if (micRate == 48000 &&
        (!pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"), QStringLiteral("master=mic"),
                 QStringLiteral("source_name=mic48k"), QStringLiteral("rate=48000")}) ||
         !pactl({QStringLiteral("set-default-source"), QStringLiteral("mic48k")})))
        return failed("a 48 kHz source over the virtual microphone");

    data.bare = std::make_unique<BareRecordStream>();
    data.runtime = std::make_unique<AppRuntime>(Launch{});
    if (!runEventsUntil([&] { return data.runtime->state().accessibilityGranted(); }, 5000))
        return failed("keyboard access");
    if (!runEventsUntil([&] { return data.runtime->engine().loadState() == SpeechEngine::LoadState::ready(kModelID); },
                         60000))
        return failed("loading the model");
    data.target = std::make_unique<PasteTarget>();
    return data.target->open(kTargetClass) || failed("the target window");
}

}  // namespace

int main(int argc, char** argv)
{
    restartWithProgramEnvironment(argv);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tovrin"));
    QApplication::setApplicationName(QStringLiteral("Tovrin"));
    if (!qEnvironmentVariableIsSet("DISPLAY") || !qEnvironmentVariableIsSet("TOVRIN_TEST_MIC_FIFO")) {
        std::fprintf(stderr, "run under tests/with-services.sh x11 pulse -- %s\n", argv[0]);
        return 1;
    }
    // --mic-rate=48000 (the default) or 16000, taken out before the benchmark library reads the rest.
    int micRate = 48000;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument.startsWith("--mic-rate=")) micRate = argument.mid(11).toInt();
        else argv[kept++] = argv[i];
    }
    argc = kept;
    if (micRate != 48000 && micRate != 16000) {
        std::fprintf(stderr, "--mic-rate is 48000 or 16000\n");
        return 1;
    }
    const QString micSource = micRate == 48000 ? QStringLiteral("48 kHz microphone (the virtual one remapped)")
                                               : QStringLiteral("16 kHz microphone (the virtual one as it is)");
    Bench data;
    bench = &data;
    if (!prepare(data, micRate)) return 1;

    benchmark::RegisterBenchmark("dictation/release-to-text", compare)
        ->UseManualTime()
        ->Iterations(pairs)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const Figures& f = data.figures;
    if (data.aRunFailed || f.releaseToReady.empty()) {
        std::fprintf(stderr, "no figures: a run failed\n");
        return 1;
    }
    std::printf("\nMedians of %zu dictations, each beside a recognition alone, Whisper-base-size model,\n"
                "%s, the recorder's stream at %.0f Hz (load %s):\n",
                f.releaseToReady.size(), qPrintable(micSource), data.runtime->recorder().nativeRate(),
                BenchGoals::loadAverage().c_str());
    std::printf("  press -> first sample %.1f ms (the recorder's start -> first sample %.1f ms; a bare libpulse stream %.1f ms)\n",
                median(f.pressToFirstSample), median(f.startToFirstSample), median(f.bareStream));
    std::printf("  release -> text ready %.1f ms (-> transcribing %.1f ms, then -> text ready %.1f ms); "
                "recognition alone %.1f ms\n",
                median(f.releaseToReady), median(f.releaseToTranscribing), median(f.transcribingToReady),
                median(f.engine));
    std::printf("  text ready -> seen in the target %.1f ms\n", median(f.readyToText));
    std::vector<double> ratios;
    for (std::size_t i = 0; i < std::min(f.releaseToReady.size(), f.engine.size()); ++i)
        ratios.push_back(f.releaseToReady[i] / f.engine[i]);
    BenchGoals& goals = BenchGoals::shared();
    if (f.releaseToReady.size() < std::size_t(pairs)) goals.noFigure("16 pairs");
    goals.atMost(QStringLiteral("press -> first sample, %1 kHz").arg(micRate / 1000).toStdString(),
                 median(f.pressToFirstSample), 20, "ms");
    goals.atMost("release -> text ready / recognition alone (median ratio)", median(ratios), 1.05, "x");
    goals.atMost("text ready -> seen in the target (paste)", median(f.readyToText), 50, "ms");
    return goals.exitStatus();
}
