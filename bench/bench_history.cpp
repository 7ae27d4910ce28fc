// The History pane as it ships, at the sizes users reach:
// - 100,000 ordinary entries: opening the pane (built, laid out and painted
//   once), whether the list keeps changing after that first paint, and each
//   keystroke of a search typed letter by letter (narrowed, grouped, laid out
//   and painted). The first keystroke of a visit is timed apart from the rest:
//   on the first visit (nothing folded yet, the fold running beside it) and on
//   a visit after one new dictation;
// - 10,000 entries holding a few odd ones (an 8 MiB entry of one letter, one
//   of 20,000 lines, a 200 KB line): opening, scrolling through them a step at
//   a time, and the same keystrokes.
// Figures are medians of repeated runs, each printed with the load average
// and its worst run. Goals: every kind of keystroke under 50 ms and a scroll
// step under 16 ms; a missed goal exits with status 2.
// Run offscreen: QT_QPA_PLATFORM=offscreen (the default here).
#include "BenchGoals.h"
#include "model/store/Library.h"
#include "ui/history/HistoryIndex.h"
#include "ui/history/HistoryView.h"
#include "ui/kit/Kit.h"
#include "ui/shell/UiEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>

namespace {

const QDateTime benchNow = QDateTime::fromSecsSinceEpoch(1770000000, Qt::UTC);
constexpr double keystrokeGoalMs = 50;
constexpr double scrollGoalMs = 16;
const QStringList typed = {QStringLiteral("c"), QStringLiteral("ca"), QStringLiteral("caf"), QStringLiteral("café"),
                           QStringLiteral("caf"), QStringLiteral("ca"), QStringLiteral("c"), QString()};

TranscriptEntry ordinary(int i)
{
    static const char* apps[] = {"Firefox", "Slack", "Mail", "Terminal", nullptr};
    TranscriptEntry entry;
    entry.date = benchNow.addSecs(-qint64(i) * 300);  // about a year, newest first
    entry.text = QStringLiteral("Let's move the design review to Thursday afternoon and send the notes to "
                                "the whole team before then, including the open questions. Entry %1")
                     .arg(i);
    if (i % 7 == 0) entry.text += QStringLiteral("\n\nA second paragraph about the café budget.");
    entry.rawText = entry.text.toLower();
    entry.duration = 6.4;
    if (const char* app = apps[i % 5]) entry.appName = QString::fromLatin1(app);
    entry.modeName = QStringLiteral("Clean");
    entry.modelName = QStringLiteral("Parakeet v3");
    return entry;
}

QList<TranscriptEntry> ordinaryHistory(int size)
{
    QList<TranscriptEntry> history;
    history.reserve(size);
    for (int i = 0; i < size; ++i) history.append(ordinary(i));
    return history;
}

// Ten thousand entries with the odd ones a little way down the list.
QList<TranscriptEntry> oddHistory()
{
    QList<TranscriptEntry> history = ordinaryHistory(10000);
    history[3].text = QString(8 << 20, QLatin1Char('a'));
    history[5].text = QStringLiteral("a short line\n").repeated(20000);
    history[7].text = QStringLiteral("word").repeated(50000);
    return history;
}

struct Figures {
    QList<double> samples;
    double median() const
    {
        QList<double> sorted = samples;
        std::sort(sorted.begin(), sorted.end());
        return sorted.isEmpty() ? 0 : sorted[sorted.size() / 2];
    }
    double worst() const { return samples.isEmpty() ? 0 : *std::max_element(samples.begin(), samples.end()); }
};

double since(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

class Bench {
public:
    explicit Bench(const QList<TranscriptEntry>& history)
    {
        Library::Setup setup;
        setup.inMemory = true;
        setup.clock = [] { return benchNow; };
        m_library = std::make_unique<Library>(setup);
        m_library->setHistory(history);
        m_env.library = m_library.get();
    }

    // Built, shown and painted: what the user waits for when the pane opens. Also counts how
    // often the list's extent changes in the second after that first paint.
    void open(Figures& opening, Figures& changes)
    {
        QPixmap canvas(900, 800);
        QElapsedTimer timer;
        timer.start();
        HistoryView view(m_env);
        view.resize(900, 800);
        const double built = since(timer);
        view.show();
        QApplication::processEvents();
        const double shown = since(timer);
        view.render(&canvas);
        opening.samples.append(since(timer));
        if (qEnvironmentVariableIsSet("BENCH_PHASES"))
            std::printf("  open: built %6.2f  shown and laid out %6.2f  painted %6.2f ms\n", built, shown - built,
                        since(timer) - shown);
        int changed = 0;
        QObject::connect(view.list()->verticalScrollBar(), &QScrollBar::rangeChanged, [&changed] { ++changed; });
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 50);
        changes.samples.append(changed);
    }

    // The search typed letter by letter, `rounds` times, on a visit after everything is folded;
    // the visit's first keystroke goes to `first`, the rest to `later`.
    void keystrokes(Figures& first, Figures& later, int rounds)
    {
        HistoryView view(m_env);
        view.resize(900, 800);
        view.show();
        QApplication::processEvents();
        QPixmap canvas(900, 800);
        view.render(&canvas);
        waitForTheFold();
        for (int round = 0; round < rounds; ++round)
            for (qsizetype i = 0; i < typed.size(); ++i)
                (round == 0 && i == 0 ? first : later).samples.append(type(view, typed[i], canvas));
    }

    // Opens the pane, paints it once and times the first keystroke in it.
    void firstKeystrokeOfAVisit(Figures& figures)
    {
        HistoryView view(m_env);
        view.resize(900, 800);
        view.show();
        QApplication::processEvents();
        QPixmap canvas(900, 800);
        view.render(&canvas);
        figures.samples.append(type(view, typed.first(), canvas));
    }

    // The first keystroke of the first visit, the fold held back: every entry is compared
    // on the spot, the worst a first keystroke can meet. (Use once: the fold stays held.)
    void firstVisit(Figures& figures)
    {
        std::vector<std::function<void()>> held;
        HistoryIndex::of(*m_library).setRunner([&held](std::function<void()> job) { held.push_back(std::move(job)); });
        firstKeystrokeOfAVisit(figures);
    }

    // The first keystroke of a visit right after one new dictation.
    void firstAfterADictation(Figures& figures)
    {
        waitForTheFold();
        TranscriptEntry entry = ordinary(0);
        entry.text = QStringLiteral("A new dictation about the café");
        m_library->add(entry, HistoryRetention::forever);
        firstKeystrokeOfAVisit(figures);
    }

    // Until the history's caseless forms are made (they outlast the pane's visits).
    void waitForTheFold()
    {
        HistoryIndex& index = HistoryIndex::of(*m_library);
        index.follow();
        while (!index.caughtUp()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

    // Steps of a wheel notch through the first screens of the list, painting each.
    void scroll(Figures& figures, int steps)
    {
        HistoryView view(m_env);
        view.resize(900, 800);
        view.show();
        QApplication::processEvents();
        QPixmap canvas(view.list()->viewport()->size());
        QScrollBar* bar = view.list()->verticalScrollBar();
        for (int step = 0; step < steps; ++step) {
            QElapsedTimer timer;
            timer.start();
            bar->setValue(bar->value() + 3 * bar->singleStep());
            view.list()->viewport()->render(&canvas);
            figures.samples.append(since(timer));
        }
    }

private:
    static double type(HistoryView& view, const QString& query, QPixmap& canvas)
    {
        QElapsedTimer timer;
        timer.start();
        view.searchField()->setText(query);
        const double narrowed = since(timer);
        QApplication::processEvents();
        const double laid = since(timer);
        view.render(&canvas);
        if (qEnvironmentVariableIsSet("BENCH_PHASES"))
            std::printf("  %-6s narrowed %6.2f  laid out %6.2f  painted %6.2f ms\n", qPrintable(query), narrowed,
                        laid - narrowed, since(timer) - laid);
        return since(timer);
    }

    std::unique_ptr<Library> m_library;
    UiEnvironment m_env;
};

// The first keystroke of the first visit to the pane over a library just loaded.
void firstOnAFirstVisit(const QList<TranscriptEntry>& history, Figures& figures)
{
    Bench bench(history);
    bench.firstVisit(figures);
}

void report(const char* what, const Figures& figures)
{
    std::printf("  %-52s median %8.2f ms  worst %8.2f ms  (%lld runs, load %s)\n", what, figures.median(),
                figures.worst(), static_cast<long long>(figures.samples.size()), BenchGoals::loadAverage().c_str());
}

// A goal on the median; the worst run is printed beside it.
void check(const char* what, const Figures& figures, double goal)
{
    BenchGoals& goals = BenchGoals::shared();
    if (figures.samples.isEmpty()) return goals.noFigure(what);
    goals.atMost(what, figures.median(), goal, "ms");
    std::printf("    worst of %lld runs %.2f ms\n", static_cast<long long>(figures.samples.size()), figures.worst());
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Kit::initResources();
    BenchGoals& goals = BenchGoals::shared();
    {
        const QList<TranscriptEntry> history = ordinaryHistory(100000);
        Figures firstVisit;
        for (int i = 0; i < 5; ++i) firstOnAFirstVisit(history, firstVisit);
        Bench bench(history);
        Figures opening, changes, afterADictation, first, later;
        for (int i = 0; i < 5; ++i) bench.open(opening, changes);
        for (int i = 0; i < 5; ++i) bench.firstAfterADictation(afterADictation);
        bench.keystrokes(first, later, 3);
        std::printf("100,000 entries:\n");
        report("open to first paint", opening);
        std::printf("  %-52s median %8.0f     worst %8.0f\n", "list changes after first paint", changes.median(),
                    changes.worst());
        if (changes.worst() != 0) goals.noFigure("a list that stands still after its first paint");
        check("first keystroke, first visit (nothing folded)", firstVisit, keystrokeGoalMs);
        check("first keystroke, visit after one new dictation", afterADictation, keystrokeGoalMs);
        check("first keystroke, visit with everything folded", first, keystrokeGoalMs);
        check("later keystrokes", later, keystrokeGoalMs);
    }
    {
        Bench bench(oddHistory());
        Figures opening, changes, first, later, steps;
        for (int i = 0; i < 5; ++i) bench.open(opening, changes);
        bench.scroll(steps, 1000);
        bench.keystrokes(first, later, 3);
        std::printf("10,000 with odd entries:\n");
        report("open to first paint", opening);
        check("scroll step", steps, scrollGoalMs);
        check("first keystroke", first, keystrokeGoalMs);
        check("later keystrokes", later, keystrokeGoalMs);
    }
    return goals.exitStatus();
}
