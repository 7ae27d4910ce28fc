// The controller's own work between the release of the dictation key and the
// paste being posted: the phase changes, the choice of mode and options, the
// text cleaning and the insertion call. Recognition, the AI service and the
// paste itself are fakes that answer at once, so only Tovrin's overhead is timed.
#include "support/ControllerFakes.h"

#include "QtBenchmarkMain.h"
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

void configure(ControllerRig& rig)
{
    rig.speech.answer = Result<QString>::success(QStringLiteral(
        "So um I think we should move the design review to Thursday, because I still need a day to finish the "
        "onboarding flow and the the comparison page. New paragraph. Can you let the team know?"));
    rig.library.terms = {DictionaryTerm{QUuid::createUuid(), "SnagFrog", {"snag frog"}},
                         DictionaryTerm{QUuid::createUuid(), "Supabase", {"super base"}}};
    rig.library.snippetList = {Snippet{QUuid::createUuid(), "my email address", "jonas@example.com"}};
    rig.library.rules = AppRule::defaults();
    rig.frontmost.app = FrontApp{"Slack", "com.tinyspeck.slackmacgap", 4242};
    rig.recorder.samples = Samples(16000 * 8, 0.01f);
}

void BM_ReleaseToPaste(benchmark::State& state)
{
    ControllerRig rig;
    configure(rig);
    auto app = rig.make();
    for (auto _ : state) {
        rig.hotkey.send({HotkeyEvent::Kind::start});
        rig.clock.advance(8.0);
        const int before = int(rig.inserter.insertions.size());
        const auto released = std::chrono::steady_clock::now();
        rig.hotkey.send({HotkeyEvent::Kind::stop});
        const auto pasted = std::chrono::steady_clock::now();
        if (int(rig.inserter.insertions.size()) != before + 1) state.SkipWithError("nothing was pasted");
        state.SetIterationTime(std::chrono::duration<double>(pasted - released).count());
        rig.clock.advance(2.0);  // back to idle
        rig.library.history.clear();
    }
}
BENCHMARK(BM_ReleaseToPaste)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

TOVRIN_QT_BENCHMARK_MAIN()
