/*
 * Tests ModelDownloads, which follows up a model download that it started itself, against a fake
 * that records every hook call. FakeModels hands out Hooks whose lambdas capture `this`, so the
 * fake must outlive the ModelDownloads built from its hooks; each test declares the fake first for
 * that reason. The table pins when a finished download changes the selection and asks for a
 * warm-up. The second test checks that only downloads passed to start() are followed up, and each
 * one only once.
 */
#include "app/ModelDownloads.h"

#include <QtTest>

// The engine, the settings and the controller as the continuation sees them.
struct FakeModels {
    QSet<QString> installed;
    QString selected = QStringLiteral("parakeet-v3");
    QStringList downloads;
    int warmUps = 0;
    // What a finished download adds to `installed`.
    QString arrives;

    ModelDownloads::Hooks hooks()
    {
        ModelDownloads::Hooks hooks;
        // Each hook reads or writes the fake's fields live, so a test can change `installed` or
        // `selected` between calls and the continuation sees the new state.
        hooks.download = [this](const SpeechModel& model) { downloads.append(model.id); };
        hooks.installed = [this] { return installed; };
        hooks.selectedID = [this] { return selected; };
        hooks.select = [this](const QString& id) { selected = id; };
        hooks.warmUp = [this] { ++warmUps; };
        return hooks;
    }
};

class TestModelDownloads : public QObject {
    Q_OBJECT

private slots:
    // What is selected and loaded after a download started here ends.
    void afterADownload_data()
    {
        QTest::addColumn<QStringList>("installedBefore");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("downloaded");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("selectedAfter");
        QTest::addColumn<int>("warmUps");

        // Rows give what is installed and selected before the download, the model downloaded,
        // whether it succeeded, and the expected selection and warm-up count afterwards. For
        // example, the "selection is missing" row starts with only whisper-base-en installed while
        // parakeet-v3 is selected, so a finished whisper-tiny becomes the selection and is warmed
        // up once.
        QTest::newRow("first model ever, not the selected one")
            << QStringList{} << "parakeet-v3" << "whisper-tiny" << true << "whisper-tiny" << 1;
        QTest::newRow("first model ever, the selected one")
            << QStringList{} << "parakeet-v3" << "parakeet-v3" << true << "parakeet-v3" << 1;
        QTest::newRow("beside a working selection")
            << QStringList{"parakeet-v3"} << "parakeet-v3" << "whisper-tiny" << true << "parakeet-v3" << 0;
        QTest::newRow("while the selection is missing")
            << QStringList{"whisper-base-en"} << "parakeet-v3" << "whisper-tiny" << true << "whisper-tiny" << 1;
        QTest::newRow("the selected model beside another one")
            << QStringList{"whisper-tiny"} << "parakeet-v3" << "parakeet-v3" << true << "parakeet-v3" << 0;
        QTest::newRow("a failed download")
            << QStringList{} << "parakeet-v3" << "whisper-tiny" << false << "parakeet-v3" << 0;
    }

    void afterADownload()
    {
        QFETCH(QStringList, installedBefore);
        QFETCH(QString, selected);
        QFETCH(QString, downloaded);
        QFETCH(bool, success);
        QFETCH(QString, selectedAfter);
        QFETCH(int, warmUps);

        FakeModels fake;
        fake.installed = QSet<QString>(installedBefore.begin(), installedBefore.end());
        fake.selected = selected;
        ModelDownloads downloads(fake.hooks());
        // find()'s result is dereferenced, so every downloaded id in the table must be one that
        // SpeechModel knows.
        downloads.start(*SpeechModel::find(downloaded));
        QCOMPARE(fake.downloads, QStringList{downloaded});

        // The installed set is updated before downloadEnded because the continuation learns what
        // is installed only through the hook, just as a real finished download would already be on
        // disk.
        if (success) fake.installed.insert(downloaded);
        downloads.downloadEnded(downloaded, success);
        QCOMPARE(fake.selected, selectedAfter);
        QCOMPARE(fake.warmUps, warmUps);
    }

    // Downloads it did not start (the headless run's, say) change nothing,
    // and each start is followed up once.
    void onlyItsOwnDownloadsOnce()
    {
        FakeModels fake;
        ModelDownloads downloads(fake.hooks());
        fake.installed.insert(QStringLiteral("whisper-tiny"));
        // No start() came first, so this ending is ignored even though whisper-tiny is installed
        // and the selection is missing.
        downloads.downloadEnded(QStringLiteral("whisper-tiny"), true);
        QCOMPARE(fake.selected, QStringLiteral("parakeet-v3"));

        downloads.start(*SpeechModel::find(QStringLiteral("whisper-tiny")));
        downloads.downloadEnded(QStringLiteral("whisper-tiny"), true);
        QCOMPARE(fake.warmUps, 1);
        // The selection is reset to a missing model, so a second follow-up would switch it again;
        // the unchanged selection and warm-up count show the start was used up.
        fake.selected = QStringLiteral("parakeet-v3");
        downloads.downloadEnded(QStringLiteral("whisper-tiny"), true);
        QCOMPARE(fake.selected, QStringLiteral("parakeet-v3"));
        QCOMPARE(fake.warmUps, 1);
    }
};

QTEST_GUILESS_MAIN(TestModelDownloads)
#include "tst_modeldownloads.moc"
