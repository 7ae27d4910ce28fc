// The library with a history of 100,000 entries: loading it from disk with the
// statistics and a 14-day series, starting a library on it, and adding one entry.
#include "model/store/FileContents.h"
#include "model/store/Library.h"
#include "model/store/RecordCoding.h"

#include "QtBenchmarkMain.h"
#include <QFile>
#include "model/store/SettingsStore.h"
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
constexpr int historySize = 100000;
const QDateTime benchNow = QDateTime::fromSecsSinceEpoch(1770000000, Qt::UTC);

QList<TranscriptEntry> makeHistory()
{
    QList<TranscriptEntry> history;
    history.reserve(historySize);
    for (int i = 0; i < historySize; ++i) {
        TranscriptEntry entry;
        entry.date = benchNow.addSecs(-qint64(i) * 600);  // about two years, newest first
        entry.text = QStringLiteral("Let's move the design review to Thursday afternoon and send the notes to "
                                    "the whole team before then, including the open questions. #%1")
                         .arg(i);
        entry.rawText = entry.text.toLower();
        entry.duration = 6.4;
        if (i % 3 == 0) {
            entry.appName = QStringLiteral("Firefox");
            entry.bundleID = QStringLiteral("firefox");
        }
        entry.modeName = QStringLiteral("Clean");
        entry.modelName = QStringLiteral("Parakeet v3");
        entry.source = i % 10 == 0 ? TranscriptEntry::Source::file : TranscriptEntry::Source::dictation;
        history.append(entry);
    }
    return history;
}

struct BenchFolder {
    BenchFolder()
    {
        QFile file(dir.filePath(QString::fromLatin1(Library::historyFile)));
        file.open(QIODevice::WriteOnly);
        file.write(*RecordCoding::encode(makeHistory()));
    }
    Library::Setup setup(SettingsStore& settings) { return {false, dir.path(), &settings, [] { return benchNow; }}; }
    QTemporaryDir dir;
};

BenchFolder& folder()
{
    static BenchFolder f;
    return f;
}

// Reading the file, decoding it, and the statistics with a 14-day series.
void BM_LoadStatsAndSeries(benchmark::State& state)
{
    const QString path = folder().dir.filePath(QString::fromLatin1(Library::historyFile));
    for (auto _ : state) {
        const QByteArray data = FileContents::read(path).bytes;
        QString error;
        const auto history = RecordCoding::decode<TranscriptEntry>(data, error);
        UsageSummary summary = UsageSummary::compute(*history, benchNow.toLocalTime().date());
        benchmark::DoNotOptimize(summary.stats());
        benchmark::DoNotOptimize(summary.dailyWords(14));
    }
}
BENCHMARK(BM_LoadStatsAndSeries)->Unit(benchmark::kMillisecond)->MinTime(3);

// A whole start-up (which writes every list back) and the first statistics.
void BM_StartUpWithStats(benchmark::State& state)
{
    const std::shared_ptr<SettingsStore> settings = SettingsStore::forFile(folder().dir.filePath(QStringLiteral("settings.conf")));
    for (auto _ : state) {
        Library library(folder().setup(*settings));
        benchmark::DoNotOptimize(library.stats());
        benchmark::DoNotOptimize(library.dailyWords(14));
    }
}
BENCHMARK(BM_StartUpWithStats)->Unit(benchmark::kMillisecond)->MinTime(3);

// One dictation stored on a long history: encode and atomically write it all
// (on the writer thread, waited for here).
void BM_AddToLongHistory(benchmark::State& state)
{
    const std::shared_ptr<SettingsStore> settings = SettingsStore::forFile(folder().dir.filePath(QStringLiteral("settings.conf")));
    Library library(folder().setup(*settings));
    TranscriptEntry entry = library.history().front();
    for (auto _ : state) {
        library.add(entry, HistoryRetention::forever);
        library.waitForSaves();  // the writer thread's encode and write
        state.PauseTiming();
        QList<TranscriptEntry> history = library.history();
        history.removeFirst();
        library.setHistory(history);  // back to 100,000 entries
        library.waitForSaves();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddToLongHistory)->Unit(benchmark::kMillisecond)->MinTime(3);

// The encoding alone: the text goes to a device that drops it.
class DiscardingDevice : public QIODevice {
protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 length) override { return length; }
};

void BM_EncodeHistory(benchmark::State& state)
{
    const QList<TranscriptEntry> history = makeHistory();
    DiscardingDevice device;
    device.open(QIODevice::WriteOnly);
    for (auto _ : state) benchmark::DoNotOptimize(RecordCoding::encodeTo(device, history));
}
BENCHMARK(BM_EncodeHistory)->Unit(benchmark::kMillisecond)->MinTime(3);
}  // namespace

TOVRIN_QT_BENCHMARK_MAIN()
