// The file decoder and the AI rewrite do their work on the global thread pool
// and answer on the GUI thread. Quitting destroys them while that work runs:
// a worker must never touch an adapter that is gone, and no answer may reach
// the caller afterwards. The window is a few instructions wide, so this runs
// many rounds at staggered moments; a build under ThreadSanitizer
// (tst_adaptersatquit_tsan) sees a touch of freed memory that a plain run
// rarely crashes on.
#include "app/adapters/ServiceAdapters.h"
#include "services/ai/AIPolisher.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QtEndian>
#include <atomic>

namespace {

// A short 16 kHz mono 16-bit WAV file of silence: it decodes in a moment.
bool writeWave(const QString& path, int samples)
{
    const QByteArray data(samples * 2, '\0');
    auto le32 = [](quint32 v) { QByteArray b(4, 0); qToLittleEndian(v, b.data()); return b; };
    auto le16 = [](quint16 v) { QByteArray b(2, 0); qToLittleEndian(v, b.data()); return b; };
    const QByteArray wave = "RIFF" + le32(36 + quint32(data.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1) +
                            le32(16000) + le32(32000) + le16(2) + le16(16) + "data" + le32(quint32(data.size())) + data;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(wave) == wave.size();
}

// Lets the worker get a little way before the adapter goes: over the rounds
// the moment moves through the worker's whole run (`span`, measured).
void spinFor(qint64 nanoseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.nsecsElapsed() < nanoseconds) {
    }
}

qint64 momentOf(int round, int rounds, qint64 span)
{
    return span * 3 / 2 * round / rounds;
}

// How long a call takes to answer, from the call to the answer: the quickest
// of a few, at most 20 ms (a busy machine must not stretch the rounds).
qint64 answerTime(const std::function<void(std::function<void()>)>& call)
{
    qint64 quickest = 20'000'000;
    for (int i = 0; i < 5; ++i) {
        bool answered = false;
        QElapsedTimer clock;
        clock.start();
        call([&answered] { answered = true; });
        while (!answered) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        quickest = std::min(quickest, clock.nsecsElapsed());
    }
    return quickest;
}

}  // namespace

class TestAdaptersAtQuit : public QObject {
    Q_OBJECT

private slots:
    void decoderGoesWhileAPieceIsRead()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("short.wav");
        QVERIFY(writeWave(path, 1600));

        BackgroundFileDecoder lasting;
        const qint64 span = answerTime([&](std::function<void()> answered) {
            lasting.open(path)->next([answered](Result<FilePiece>) { answered(); });
        });
        int lateAnswers = 0;
        int answers = 0;
        const int rounds = 150;  // each read takes a piece's buffer (40 MB): slow to free under the sanitizer
        for (int round = 0; round < rounds; ++round) {
            auto decoder = std::make_unique<BackgroundFileDecoder>();
            const std::shared_ptr<FileReading> reading = decoder->open(path);
            auto gone = std::make_shared<bool>(false);
            reading->next([&, gone](Result<FilePiece>) {
                ++answers;
                if (*gone) ++lateAnswers;
            });
            spinFor(momentOf(round, rounds, span));
            decoder.reset();
            *gone = true;
            if (round % 50 == 49) QCoreApplication::processEvents();
        }
        QVERIFY(QThreadPool::globalInstance()->waitForDone(120000));
        QCoreApplication::processEvents();
        QCOMPARE(lateAnswers, 0);

        // The decoder still answers while it lives.
        BackgroundFileDecoder decoder;
        std::optional<Result<FilePiece>> piece;
        decoder.open(path)->next([&](Result<FilePiece> result) { piece = std::move(result); });
        QTRY_VERIFY_WITH_TIMEOUT(piece.has_value(), 20000);
        QVERIFY2(piece->ok(), qPrintable(piece->error));
        QCOMPARE(piece->value->samples.size(), size_t(1600));
    }

    void aiRewriteGoesWhileTheKeyIsRead()
    {
        auto settings = [] { return AIPolisher{AIProvider::openai, QStringLiteral("http://127.0.0.1:9/v1"), "gpt-test", {}}; };
        PolisherAI lasting(settings, [](AIProvider) { return QString(); });
        const qint64 span = answerTime([&](std::function<void()> answered) {
            lasting.polish(QStringLiteral("hello"), Mode::builtIns()[2], {}, [answered](Result<QString>) { answered(); });
        });
        std::atomic<int> reads = 0;
        int lateAnswers = 0;
        const int rounds = 400;
        for (int round = 0; round < rounds; ++round) {
            // No key: an answer, when one comes, is "not set up" without a request.
            auto ai = std::make_unique<PolisherAI>(settings, [&reads](AIProvider) {
                    ++reads;
                    return QString();
                });
            auto gone = std::make_shared<bool>(false);
            ai->polish(QStringLiteral("hello"), Mode::builtIns()[2], {}, [&, gone](Result<QString>) {
                if (*gone) ++lateAnswers;
            });
            spinFor(momentOf(round, rounds, span));
            ai.reset();
            *gone = true;
            if (round % 50 == 49) QCoreApplication::processEvents();
        }
        QVERIFY(QThreadPool::globalInstance()->waitForDone(120000));
        QCoreApplication::processEvents();
        QCOMPARE(reads.load(), rounds);
        QCOMPARE(lateAnswers, 0);

        // It still answers while it lives.
        PolisherAI ai(settings, [](AIProvider) { return QString(); });
        std::optional<Result<QString>> answer;
        ai.polish(QStringLiteral("hello"), Mode::builtIns()[2], {}, [&](Result<QString> result) { answer = result; });
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 20000);
        QCOMPARE(answer->error, QStringLiteral("AI cleanup isn't set up."));
    }
};

QTEST_GUILESS_MAIN(TestAdaptersAtQuit)
#include "tst_adaptersatquit.moc"
