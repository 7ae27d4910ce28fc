// The animated welcome's cost: the scene repainted on every frame of the
// shared 60 Hz frame clock. Reported as the process's CPU time over the wall
// time (percent of one core) and the frames painted per second, and as the
// time of one frame alone scaled to 60 frames a second. Runs on the offscreen
// platform unless QT_QPA_PLATFORM says otherwise.
#include "ui/kit/FrameClock.h"
#include "ui/onboarding/WelcomeHero.h"

#include "AnimationCost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

void BM_WelcomeAt60fps(benchmark::State& state)
{
    WelcomeHero hero(nullptr, nullptr, false);
    hero.resize(hero.sizeHint());
    PaintCounter counter;
    hero.installEventFilter(&counter);
    hero.show();
    double cpuTotal = 0, wallTotal = 0;
    int paintsTotal = 0;
    for (auto _ : state) {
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
    }
    state.counters["cpu_percent_of_one_core"] = 100.0 * cpuTotal / wallTotal;
    state.counters["frames_per_second"] = paintsTotal / wallTotal;
}
BENCHMARK(BM_WelcomeAt60fps)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

// One frame alone: the tick and the synchronous repaint it causes.
// "cpu_percent_at_60fps" is that time for 60 frames a second.
void BM_WelcomeFrame(benchmark::State& state)
{
    FrameClock clock;
    double now = 1000;
    clock.setTimeSource([&now] { return now; });
    WelcomeHero hero(nullptr, &clock, false);
    hero.resize(hero.sizeHint());
    hero.show();
    runEventLoop(300);
    PaintCounter counter;
    hero.installEventFilter(&counter);
    for (auto _ : state) {
        now += 1.0 / 60;
        clock.tick();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    }
    state.counters["cpu_percent_at_60fps"] =
        benchmark::Counter(1.0 / 6000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (counter.paints < int(state.iterations())) state.SkipWithError("the scene was not painted on every frame");
}
BENCHMARK(BM_WelcomeFrame)->Unit(benchmark::kMicrosecond);

// The painting alone, into an image of the scene's size: what a frame costs
// without the window system's repaint and flush around it.
void BM_WelcomePaintOnly(benchmark::State& state)
{
    FrameClock clock;
    double now = 1000;
    clock.setTimeSource([&now] { return now; });
    WelcomeHero hero(nullptr, &clock, false);
    hero.resize(hero.sizeHint());
    hero.show();
    now += 10;  // past the entrance
    QImage image(hero.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        now += 1.0 / 60;
        image.fill(Qt::transparent);
        hero.render(&image);
    }
    state.counters["cpu_percent_at_60fps"] =
        benchmark::Counter(1.0 / 6000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WelcomePaintOnly)->Unit(benchmark::kMicrosecond);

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
