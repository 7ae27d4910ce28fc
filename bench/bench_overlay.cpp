// The recording overlay's cost while a dictation records: the duck alive on
// the shared 60 Hz frame clock, the level arcs and the beak following a new
// input level every 50 ms. Reported as the process's CPU time over the wall
// time (percent of one core) and the frames the duck actually painted per
// second. Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise
// (e.g. xcb under a real X server, which adds the transfer to the server).
#include "support/ControllerFakes.h"
#include "ui/kit/FrameClock.h"
#include "ui/mascot/LiveDuck.h"
#include "ui/overlay/OverlayView.h"
#include "ui/overlay/RecordingOverlay.h"

#include "AnimationCost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cmath>
#include <ctime>

namespace {

void BM_OverlayRecordingAt60fps(benchmark::State& state)
{
    ControllerRig rig;
    auto app = rig.make();
    RecordingOverlay overlay(*app);
    PaintCounter counter;
    overlay.window()->view()->duck()->installEventFilter(&counter);

    QTimer levels;
    int step = 0;
    QObject::connect(&levels, &QTimer::timeout, [&] {
        rig.recorder.emitLevel(float(0.5 + 0.45 * std::sin(step++ * 0.7)));
    });

    double cpuTotal = 0, wallTotal = 0;
    int paintsTotal = 0;
    for (auto _ : state) {
        app->startRecording(false);
        overlay.show();
        levels.start(50);
        // Let the window settle before measuring.
        runEventLoop(300);

        counter.paints = 0;
        const double cpuStart = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        runEventLoop(3000);
        const double wallSeconds = wall.nsecsElapsed() / 1e9;
        cpuTotal += processCpuSeconds() - cpuStart;
        wallTotal += wallSeconds;
        paintsTotal += counter.paints;
        state.SetIterationTime(wallSeconds);

        levels.stop();
        app->cancelRecording();
    }
    state.counters["cpu_percent_of_one_core"] = 100.0 * cpuTotal / wallTotal;
    state.counters["duck_frames_per_second"] = paintsTotal / wallTotal;
}
BENCHMARK(BM_OverlayRecordingAt60fps)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

// One frame alone, without the event loop around it: the frame clock's tick
// (the duck's new pose, a new level every third frame) and the synchronous
// repaint and flush of what changed. "cpu_percent_at_60fps" is that time for
// 60 frames a second.
void BM_OverlayFrame(benchmark::State& state)
{
    ControllerRig rig;
    auto app = rig.make();
    FrameClock clock;
    double now = 1000;
    clock.setTimeSource([&now] { return now; });
    RecordingOverlay overlay(*app, RecordingOverlay::Desktop::system(), &clock);
    app->startRecording(false);
    overlay.show();
    runEventLoop(300);
    int frame = 0;
    PaintCounter counter;
    overlay.window()->view()->duck()->installEventFilter(&counter);
    for (auto _ : state) {
        now += 1.0 / 60;
        if (++frame % 3 == 0) rig.recorder.emitLevel(float(0.5 + 0.45 * std::sin(frame * 0.7)));
        clock.tick();
        // Paint what the tick marked dirty, as the event loop would next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    }
    state.counters["cpu_percent_at_60fps"] =
        benchmark::Counter(1.0 / 6000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (counter.paints < int(state.iterations())) state.SkipWithError("the duck was not painted on every frame");
    app->cancelRecording();
}
BENCHMARK(BM_OverlayFrame)->Unit(benchmark::kMicrosecond);

// The floor under the figure above: the frame clock's 60 wake-ups a second
// delivered to a visible widget that draws nothing.
void BM_FrameClockAloneAt60fps(benchmark::State& state)
{
    QWidget widget;
    widget.resize(1, 1);
    int frames = 0;
    FrameClock::shared().subscribe(&widget, [&frames](double) { ++frames; });
    widget.show();
    double cpuTotal = 0, wallTotal = 0;
    for (auto _ : state) {
        runEventLoop(300);
        frames = 0;
        const double cpuStart = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        runEventLoop(3000);
        const double wallSeconds = wall.nsecsElapsed() / 1e9;
        cpuTotal += processCpuSeconds() - cpuStart;
        wallTotal += wallSeconds;
        state.SetIterationTime(wallSeconds);
    }
    state.counters["cpu_percent_of_one_core"] = 100.0 * cpuTotal / wallTotal;
    state.counters["frames_per_second"] = frames / 3.0;
}
BENCHMARK(BM_FrameClockAloneAt60fps)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
