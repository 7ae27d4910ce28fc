/*
 * Exercises the engine's model downloads against a loopback HTTP server, without the real model
 * hosts. init points TOVRIN_MODEL_BASE_URL at that server and builds a fresh engine over an empty
 * temporary folder. Each test installs one canned reply with serve(), starts a download, and waits
 * for downloadFinished. It then checks the progress reported through downloads(), the installed
 * set, lastError and lastErrorText, the settings file, and which files are left in the models
 * folder. cleanup tears down the engine before the server and the folder, then clears the variable
 * so the next test starts with no override.
 */
#include "services/speech/PartialFile.h"
#include "services/speech/SpeechEngine.h"
#include "services/speech/SpeechModelFiles.h"
#include "support/LoopbackHttpServer.h"
#include "support/SmallTmpfs.h"
#include "support/SpeechTestModels.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/resource.h>

using Response = LoopbackHttpServer::Response;

namespace {

// Upper bound, in milliseconds, for every wait on the engine; a test that reaches it fails instead
// of hanging.
const int waitMs = 60000;
// Few threads: whisper.cpp's threads spin while they wait, which slows
// everything down when tests run side by side.
const int testThreads = 2;

// The result of find is dereferenced without a check, so the id must name a catalog entry.
SpeechModel catalogModel(const char* id)
{
    return *SpeechModel::find(QString::fromUtf8(id));
}

// Lists full paths of every file in the folder and its subfolders. Hidden files are included so
// the dot-prefixed temporary download files show up. The result is empty once nothing is left.
QStringList filesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files.append(it.next());
    return files;
}

}  // namespace

class TestSpeechDownload : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // The server is replaced per test, so requests() only holds what the current test caused.
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<SpeechEngine> m_engine;
    // Bytes of the small test Whisper model that the server hands out as a successful download.
    QByteArray m_whisperFile = SpeechTestModels::whisperModel();

    QString modelsFolder() const { return m_dir->filePath(QStringLiteral("Models")); }
    QString settingsFile() const { return m_dir->filePath(QStringLiteral("settings.ini")); }

    // The reply is captured by value, so every request gets the same response until the next
    // serve() replaces the handler.
    void serve(Response response)
    {
        m_server->setHandler([response](const LoopbackHttpServer::Request&) { return response; });
    }

    // The spy exists before download() is called, so a finish emitted at any point after that is
    // caught. It returns false only on timeout. Argument 1 of downloadFinished is the success
    // flag, and argument 0 is the model id (see the cancellation test).
    bool downloadAndWait(const SpeechModel& model, bool* success = nullptr)
    {
        QSignalSpy finished(m_engine.get(), &SpeechEngine::downloadFinished);
        m_engine->download(model);
        if (!QTest::qWaitFor([&] { return !finished.isEmpty(); }, waitMs)) return false;
        if (success) *success = finished.first().at(1).toBool();
        return true;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<LoopbackHttpServer>(nullptr);
        // downloadUrl reads this variable each time it is called: sourcesFollowTheBaseUrl unsets
        // it and gets an https URL back.
        qputenv("TOVRIN_MODEL_BASE_URL", m_server->url().toString().toUtf8());
        m_engine = std::make_unique<SpeechEngine>(SpeechEngine::Options{modelsFolder(), settingsFile(), testThreads});
    }

    void cleanup()
    {
        // The engine goes first, so no download of it is still using the server or writing into
        // the folder when those are destroyed.
        m_engine.reset();
        m_server.reset();
        m_dir.reset();
        qunsetenv("TOVRIN_MODEL_BASE_URL");
    }

    void sourcesFollowTheBaseUrl()
    {
        // With the override, only scheme, host and port come from the loopback server; the path
        // stays the catalog source's path.
        const SpeechModelSource source = SpeechModelFiles::source(catalogModel("whisper-base-en"));
        const QUrl url = SpeechModelFiles::downloadUrl(source);
        QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(url.scheme(), QStringLiteral("http"));
        QCOMPARE(url.port(), int(m_server->port()));
        QCOMPARE(url.path(), source.url.path());
        QVERIFY(url.path().endsWith(QLatin1String("/ggml-base.en.bin")));
        qunsetenv("TOVRIN_MODEL_BASE_URL");
        QCOMPARE(SpeechModelFiles::downloadUrl(source).scheme(), QStringLiteral("https"));
        // Every downloadable catalog entry has its own file.
        QSet<QString> files;
        // Duplicates collapse in the set, so equal sizes mean no two catalog entries share a file
        // name.
        for (const SpeechModel& model : SpeechModel::catalog()) files.insert(SpeechModelFiles::source(model).fileName);
        QCOMPARE(files.size(), SpeechModel::catalog().size());
    }

    void aSuccessfulDownloadInstallsTheModel()
    {
        Response response;
        response.body = m_whisperFile;
        // A 5 ms pause between chunks spreads the body over several reads, so more than three
        // progress values get reported.
        response.chunkDelayMs = 5;
        serve(response);
        const SpeechModel model = catalogModel("whisper-tiny");

        QList<double> progress;
        bool installedBeforeDropped = false;
        // While the model is still listed in downloads(), its fraction is recorded. The first
        // change without it checks whether it was already installed, proving installation happens
        // before the download entry is dropped.
        connect(m_engine.get(), &SpeechEngine::downloadsChanged, this, [&] {
            if (m_engine->downloads().contains(model.id)) progress.append(m_engine->downloads().value(model.id));
            else installedBeforeDropped = m_engine->installed().contains(model.id);
        });
        m_engine->download(model);
        // The second call must not start another transfer: the server sees exactly one request.
        m_engine->download(model);  // a second request while it runs does nothing
        bool success = false;
        // The spy is made after download() started, which relies on downloadFinished only arriving
        // once the event loop runs inside qWaitFor.
        QSignalSpy finished(m_engine.get(), &SpeechEngine::downloadFinished);
        QVERIFY(QTest::qWaitFor([&] { return !finished.isEmpty(); }, waitMs));
        success = finished.first().at(1).toBool();
        QVERIFY2(success, qPrintable(m_engine->lastErrorText()));

        QCOMPARE(m_server->requests().size(), 1);
        QVERIFY(m_server->requests().first().path.endsWith("/ggerganov/whisper.cpp/resolve/main/ggml-tiny.bin"));
        QVERIFY(progress.size() > 3);
        QCOMPARE(progress.first(), 0.0);
        QCOMPARE(progress.last(), 1.0);
        // Progress never goes backwards, starts at exactly 0 and ends at exactly 1.
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        QVERIFY(installedBeforeDropped);
        QVERIFY(m_engine->downloads().isEmpty());
        QCOMPARE(m_engine->lastError(), std::nullopt);

        const QString folder = SpeechModelFiles::folder(modelsFolder(), model);
        QCOMPARE(QSettings(settingsFile(), QSettings::IniFormat).value(QStringLiteral("whisperFolder.whisper-tiny")).toString(),
                 folder);
        // The model file is the only file left, so the temporary download file was renamed or
        // removed.
        QCOMPARE(filesUnder(modelsFolder()), QStringList{folder + QStringLiteral("/ggml-tiny.bin")});

        // And it transcribes.
        std::optional<SpeechEngine::Outcome> outcome;
        // One second of silence at 16000 samples per second, no language, no vocabulary; the
        // callback is tied to this test object.
        m_engine->transcribe(std::vector<float>(16000, 0.0f), model, std::nullopt, {}, this,
                             [&](const SpeechEngine::Outcome& o) { outcome = o; });
        QVERIFY(QTest::qWaitFor([&] { return outcome.has_value(); }, waitMs));
        QVERIFY2(outcome->ok, qPrintable(outcome->error));
        QCOMPARE(outcome->text, SpeechTestModels::expectedText);
    }

    void aParakeetDownload()
    {
        Response response;
        response.body = SpeechTestModels::parakeetModel();
        serve(response);
        bool success = false;
        QVERIFY(downloadAndWait(catalogModel("parakeet-v3"), &success));
        QVERIFY2(success, qPrintable(m_engine->lastErrorText()));
        QVERIFY(m_engine->installed().contains(QStringLiteral("parakeet-v3")));
        QVERIFY(m_server->requests().first().path.endsWith("/ggml-parakeet-tdt-0.6b-v3-q8_0.bin"));
    }

    // cutAfter of -1 means the body is not cut, and announced of -1 means the real length is sent.
    // An empty description means only the error prefix is checked.
    void aFailedDownloadLeavesNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("cutAfter");
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("description");
        const QByteArray model = SpeechTestModels::whisperModel();
        QTest::newRow("not found") << 404 << -1 << qint64(-1) << QByteArray("gone") << "the server answered 404 Not Found";
        QTest::newRow("cut half-way") << 200 << int(model.size() / 2) << qint64(-1) << model << "";
        // The body is 1000 bytes shorter than the announced length, so the reply ends early.
        QTest::newRow("shorter than announced") << 200 << -1 << qint64(model.size() + 1000) << model << "";
        // The server's length is the whole reply, yet the file's header says more.
        QTest::newRow("announced fewer bytes than the file")
            << 200 << -1 << qint64(model.size() - 1000) << model << "the downloaded file is incomplete or damaged";
        QTest::newRow("not a model") << 200 << -1 << qint64(-1) << QByteArray("<html>busy</html>")
                                     << "the file isn't a speech model";
    }

    // Each failure must leave no trace at all: no download entry, no installed model, no file
    // (temporary or final) and no settings key.
    void aFailedDownloadLeavesNothing()
    {
        QFETCH(int, status);
        QFETCH(int, cutAfter);
        QFETCH(qint64, announced);
        QFETCH(QByteArray, body);
        QFETCH(QString, description);
        Response response;
        response.status = status;
        response.body = body;
        response.cutAfterBytes = cutAfter;
        response.announcedLength = announced;
        serve(response);

        // success starts true, so the test only passes if the engine actually reports false.
        bool success = true;
        QVERIFY(downloadAndWait(catalogModel("whisper-small"), &success));
        QVERIFY(!success);
        const QString prefix = QStringLiteral("Couldn't download Whisper Small: ");
        QVERIFY2(m_engine->lastErrorText().startsWith(prefix), qPrintable(m_engine->lastErrorText()));
        if (!description.isEmpty()) QCOMPARE(m_engine->lastErrorText(), prefix + description);
        QVERIFY(m_engine->downloads().isEmpty());
        QVERIFY(m_engine->installed().isEmpty());
        QCOMPARE(filesUnder(modelsFolder()), QStringList{});
        QVERIFY(!QSettings(settingsFile(), QSettings::IniFormat).contains(QStringLiteral("whisperFolder.whisper-small")));

        // A new engine over the same folders finds nothing either.
        SpeechEngine fresh(SpeechEngine::Options{modelsFolder(), settingsFile(), testThreads});
        QVERIFY(fresh.installed().isEmpty());
    }

    // The model arrives while the disk holding the settings is full: it is
    // there for this run, the user is told that the settings couldn't be
    // saved, and the settings file stays whole until a save works again.
    void aDownloadWhileTheSettingsDiskIsFull()
    {
        // The settings file lives on a small separate filesystem that can be filled, while the
        // models folder stays in the temporary directory.
        SmallTmpfs disk;
        TOVRIN_REQUIRE_TMPFS(disk);
        const QString file = disk.path() + QStringLiteral("/Tovrin.conf");
        QSettings(file, QSettings::IniFormat).setValue(QStringLiteral("language"), QStringLiteral("de"));
        QFile stored(file);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        // The exact bytes before the download, to prove a failed save never truncates or rewrites
        // the file.
        const QByteArray before = stored.readAll();
        stored.close();
        // A new engine is needed so it uses the settings file on the small disk.
        m_engine = std::make_unique<SpeechEngine>(SpeechEngine::Options{modelsFolder(), file, testThreads});
        Response response;
        response.body = m_whisperFile;
        serve(response);

        // Filled only now, after the settings file was written, so just the engine's save fails.
        QVERIFY(disk.fill());
        const SpeechModel model = catalogModel("whisper-tiny");
        bool success = false;
        QVERIFY(downloadAndWait(model, &success));
        QVERIFY(success);
        QVERIFY(m_engine->installed().contains(model.id));
        QCOMPARE(m_engine->lastErrorText(), QStringLiteral("Couldn't save the settings"));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), before);
        stored.close();

        disk.makeRoom();
        // Room is back, so the destructor's save succeeds; the other key written at the start must
        // survive it.
        m_engine.reset();  // the pending setting is saved on the way out
        const QSettings after(file, QSettings::IniFormat);
        QCOMPARE(after.value(QStringLiteral("language")).toString(), QStringLiteral("de"));
        QCOMPARE(after.value("whisperFolder." + model.id).toString(), SpeechModelFiles::folder(modelsFolder(), model));
    }

    // A file that can't be written whole (here: past the process's file-size
    // limit, as on a full disk) is never installed, leaves no part behind and
    // says why.
    void aDownloadThatCannotBeWrittenLeavesNothing()
    {
        Response response;
        response.body = m_whisperFile;
        serve(response);
        rlimit previous{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        rlimit limited = previous;
        // The soft file-size limit is a third of the model, so the write fails partway through the
        // file.
        limited.rlim_cur = rlim_t(m_whisperFile.size() / 3);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        bool success = true;
        const bool finished = downloadAndWait(catalogModel("whisper-small"), &success);
        // The limit is restored before any QVERIFY, since a failing check returns early and would
        // leave the whole process limited.
        setrlimit(RLIMIT_FSIZE, &previous);
        QVERIFY(finished);
        QVERIFY(!success);
        QCOMPARE(m_engine->lastErrorText(),
                 QStringLiteral("Couldn't download Whisper Small: couldn't write the file: the file is larger than "
                                "this system lets a program write"));
        QVERIFY(m_engine->installed().isEmpty());
        QCOMPARE(filesUnder(modelsFolder()), QStringList{});
    }

    void aModelWithoutAPublishedFile()
    {
        bool success = true;
        // No handler is set: the engine must fail before it sends any request.
        QVERIFY(downloadAndWait(catalogModel("parakeet-v2"), &success));
        QVERIFY(!success);
        QVERIFY(m_engine->lastErrorText().startsWith(QStringLiteral("Couldn't download Parakeet v2: ")));
        QVERIFY(m_server->requests().isEmpty());
        QVERIFY(m_engine->downloads().isEmpty());
    }

    void aNewDownloadClearsTheLastErrorAndCanRetry()
    {
        Response broken;
        broken.status = 500;
        serve(broken);
        // The 500 reply fails the first attempt; the second attempt over the same engine must
        // succeed and clear lastError.
        QVERIFY(downloadAndWait(catalogModel("whisper-tiny")));
        QVERIFY(m_engine->lastError());
        Response good;
        good.body = m_whisperFile;
        serve(good);
        bool success = false;
        QVERIFY(downloadAndWait(catalogModel("whisper-tiny"), &success));
        QVERIFY(success);
        QCOMPARE(m_engine->lastError(), std::nullopt);
        QVERIFY(m_engine->installed().contains(QStringLiteral("whisper-tiny")));
    }
    // Deleting a model while it downloads stops the download: nothing is
    // installed, no temporary file stays, and no error is reported (the user
    // asked for it). Nothing arrives later either.
    void deletingAModelWhileItDownloadsCancelsIt()
    {
        Response slow;
        slow.body = m_whisperFile;
        // 100 ms between chunks keeps the transfer running long enough to delete the model partway
        // through.
        slow.chunkDelayMs = 100;
        serve(slow);
        const SpeechModel model = catalogModel("whisper-small");
        QSignalSpy finished(m_engine.get(), &SpeechEngine::downloadFinished);
        m_engine->download(model);
        // Waiting for progress above 0 guarantees bytes have arrived and the temporary file
        // exists.
        QVERIFY(QTest::qWaitFor([&] { return m_engine->downloads().value(model.id) > 0.0; }, waitMs));
        QCOMPARE(filesUnder(modelsFolder()).size(), 1);  // the temporary file

        m_engine->deleteModel(model);
        // Cancellation is synchronous: right after deleteModel the entry is gone and exactly one
        // failed downloadFinished has been emitted.
        QVERIFY(m_engine->downloads().isEmpty());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(0).toString(), model.id);
        QCOMPARE(finished.first().at(1).toBool(), false);
        QCOMPARE(filesUnder(modelsFolder()), QStringList{});

        // If the transfer had kept running it would have finished by now; no second signal, error,
        // file or install may show up.
        QTest::qWait(400);  // the rest of the body would have arrived by now
        QCOMPARE(finished.size(), 1);
        QCOMPARE(m_engine->lastError(), std::nullopt);
        QVERIFY(m_engine->installed().isEmpty());
        QVERIFY(m_engine->downloads().isEmpty());
        QCOMPARE(filesUnder(modelsFolder()), QStringList{});

        // And it can be downloaded again.
        Response quick;
        quick.body = m_whisperFile;
        serve(quick);
        bool success = false;
        QVERIFY(downloadAndWait(model, &success));
        QVERIFY2(success, qPrintable(m_engine->lastErrorText()));
        QVERIFY(m_engine->installed().contains(model.id));
    }

    // Temporary files of downloads cut short by a crash go at the next start;
    // one that a running download (here or in another process) still writes
    // stays, and so does everything else in the folder.
    void unfinishedDownloadsAreSweptAtStart()
    {
        // The fixture's engine is dropped so that the sweep runs again when the engine below is
        // built over the prepared folder.
        m_engine.reset();
        QDir().mkpath(modelsFolder());
        auto touch = [&](const QString& name) {
            QFile file(modelsFolder() + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("partial");
        };
        // These names follow the dot-prefixed download pattern but no process holds them, so the
        // sweep must remove them.
        touch(QStringLiteral(".download-whisper-small-a1B2c3"));
        touch(QStringLiteral(".download-parakeet-v3-Zz9yX8"));
        touch(QStringLiteral("notes.txt"));
        // Kept open while the engine starts, standing for a download still being written; the
        // sweep must leave it.
        PartialFile running;
        QVERIFY(running.create(modelsFolder(), QStringLiteral(".download-whisper-tiny-")));
        QVERIFY(running.write("abc", 3));

        m_engine = std::make_unique<SpeechEngine>(SpeechEngine::Options{modelsFolder(), settingsFile(), testThreads});
        QStringList left = filesUnder(modelsFolder());
        left.sort();
        QStringList expected{running.path(), modelsFolder() + QStringLiteral("/notes.txt")};
        expected.sort();
        QCOMPARE(left, expected);
    }
};

// Runs the tests with a non-GUI application and event loop.
QTEST_GUILESS_MAIN(TestSpeechDownload)
#include "tst_speechdownload.moc"
