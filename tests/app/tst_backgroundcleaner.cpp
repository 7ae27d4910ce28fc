// The cleaning of recognised text on its worker thread: the caller never
// waits for it, answers come back on the GUI thread in the order asked.
#include "app/adapters/ServiceAdapters.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

namespace {

// A text whose cleaning runs until its budget is spent: many triggers of
// separator words, each tried against runs of dots until its step limit.
TextProcessor::Options slowOptions(std::chrono::milliseconds budget)
{
    TextProcessor::Options options;
    for (int dots = 40; dots < 200; ++dots) {
        const QStringList words(dots, QStringLiteral("."));
        options.snippets.append(Snippet{QUuid::createUuid(), words.join(u' '), QStringLiteral("X")});
    }
    options.budget = budget;
    return options;
}

QString dotsRuns()
{
    QString text;
    for (int i = 0; i < 50; ++i) text += QString(60, u'.') + QStringLiteral("a ");
    return text.trimmed();
}

}  // namespace

class TestBackgroundCleaner : public QObject {
    Q_OBJECT

private slots:
    void answersInOrderOnTheGuiThread()
    {
        BackgroundCleaner cleaner;
        QStringList answers;
        QList<QThread*> threads;
        auto collect = [&](const QString& text) {
            answers.append(text);
            threads.append(QThread::currentThread());
        };
        QElapsedTimer clock;
        clock.start();
        cleaner.clean(dotsRuns(), slowOptions(std::chrono::milliseconds(3000)), collect);
        cleaner.clean(QStringLiteral("second  text ."), {}, collect);
        // Asking never waits for the cleaning (which takes its whole budget).
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(answers.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 2, 30000);
        QVERIFY2(answers.first().contains(QString(60, u'.') + u'a'), qPrintable(answers.first()));
        QCOMPARE(answers.last(), QStringLiteral("Second text."));
        QCOMPARE(threads, (QList<QThread*>{QThread::currentThread(), QThread::currentThread()}));
    }

    void answersDueWhenItGoesAreDropped()
    {
        bool answered = false;
        {
            BackgroundCleaner cleaner;
            cleaner.clean(dotsRuns(), slowOptions(std::chrono::milliseconds(200)), [&](const QString&) { answered = true; });
        }
        QCoreApplication::processEvents();
        QTest::qWait(50);
        QVERIFY(!answered);
    }

    // Quitting never waits for the cleanings still queued: only the running one
    // ends, and the queued ones are dropped unanswered.
    void goingAwayDropsTheQueuedCleanings()
    {
        int answers = 0;
        QElapsedTimer clock;
        {
            BackgroundCleaner cleaner;
            cleaner.clean(dotsRuns(), slowOptions(std::chrono::milliseconds(500)), [&](const QString&) { ++answers; });
            for (int i = 0; i < 4; ++i)
                cleaner.clean(dotsRuns(), slowOptions(std::chrono::milliseconds(6000)), [&](const QString&) { ++answers; });
            clock.start();
        }
        // The queued four would take 24 s.
        QVERIFY2(clock.elapsed() < 6000, qPrintable(QString::number(clock.elapsed())));
        QCoreApplication::processEvents();
        QCOMPARE(answers, 0);
    }
};

QTEST_GUILESS_MAIN(TestBackgroundCleaner)
#include "tst_backgroundcleaner.moc"
