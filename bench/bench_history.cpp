// The History pane over 10,000 entries: opening it (built, laid out and
// painted once) and answering a search typed into it (narrowed, grouped,
// laid out and painted). Run offscreen: QT_QPA_PLATFORM=offscreen.
#include "model/store/Library.h"
#include "ui/history/HistoryView.h"
#include "ui/kit/Kit.h"
#include "ui/shell/UiEnvironment.h"

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <benchmark/benchmark.h>

namespace {
constexpr int historySize = 10000;
const QDateTime benchNow = QDateTime::fromSecsSinceEpoch(1770000000, Qt::UTC);

QList<TranscriptEntry> makeHistory()
{
    const char* apps[] = {"Firefox", "Slack", "Mail", "Terminal", nullptr};
    QList<TranscriptEntry> history;
    history.reserve(historySize);
    for (int i = 0; i < historySize; ++i) {
        TranscriptEntry entry;
        entry.date = benchNow.addSecs(-qint64(i) * 1700);  // about 200 days, newest first
        entry.text = QStringLiteral("Let's move the design review to Thursday afternoon and send the notes to "
                                    "the whole team before then, including the open questions. Entry %1")
                         .arg(i);
        if (i % 7 == 0) entry.text += QStringLiteral("\n\nA second paragraph about the café budget.");
        entry.rawText = entry.text.toLower();
        entry.duration = 6.4;
        if (const char* app = apps[i % 5]) entry.appName = QString::fromLatin1(app);
        entry.modeName = QStringLiteral("Clean");
        entry.modelName = QStringLiteral("Parakeet v3");
        history.append(entry);
    }
    return history;
}

Library& library()
{
    static Library* lib = [] {
        Library::Setup setup;
        setup.inMemory = true;
        setup.clock = [] { return benchNow; };
        auto* l = new Library(setup);
        l->setHistory(makeHistory());
        return l;
    }();
    return *lib;
}

UiEnvironment env()
{
    UiEnvironment e;
    e.library = &library();
    return e;
}

// Built, shown and painted: what the user waits for when the pane opens.
void BM_OpenHistory(benchmark::State& state)
{
    QPixmap canvas(900, 800);
    for (auto _ : state) {
        HistoryView view(env());
        view.resize(900, 800);
        view.show();
        QApplication::processEvents();
        view.render(&canvas);
        benchmark::DoNotOptimize(canvas);
    }
}
BENCHMARK(BM_OpenHistory)->Unit(benchmark::kMillisecond);

// One keystroke: the search narrows the list and the pane is painted again.
void BM_SearchHistory(benchmark::State& state)
{
    HistoryView view(env());
    view.resize(900, 800);
    view.show();
    QApplication::processEvents();
    QPixmap canvas(900, 800);
    const QString queries[] = {QStringLiteral("CAFÉ"), QStringLiteral("slack"), QStringLiteral("entry 99"),
                               QStringLiteral("zebra")};
    int i = 0;
    for (auto _ : state) {
        view.searchField()->setText(queries[i++ % 4]);
        QApplication::processEvents();
        view.render(&canvas);
        benchmark::DoNotOptimize(canvas);
    }
}
BENCHMARK(BM_SearchHistory)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Kit::initResources();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
