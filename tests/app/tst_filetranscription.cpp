// File transcription and the headless "-transcribe" run, through fakes.
#include "support/ControllerFakes.h"

#include <QTest>

using Phase = AppState::Phase;

namespace {

// Path used as the key into the fake decoder's files and pieces.
const QString kFile = QStringLiteral("/data/talk.m4a");

// Collects what a headless run prints and its exit status; -1 means no status has been reported
// yet.
struct Headless {
    QStringList lines;
    int status = -1;
};

}  // namespace

class TestFileTranscription : public QObject {
    Q_OBJECT

private slots:
    void entryOfAFile();
    void retentionAndSave_data();
    void retentionAndSave();
    void errorsPassThrough_data();
    void errorsPassThrough();
    void headlessSuccess();
    void headlessSilence();
    void headlessDownloadsFirst();
    void headlessFailure_data();
    void headlessFailure();
    void relativePathIsMadeAbsolute();
    void longFilesGoInPieces_data();
    void longFilesGoInPieces();

private:
    // Starts the controller with a file path for a headless run and routes its output into `out`.
    // The lambdas capture `out` by reference, so it must outlive the returned controller.
    static std::unique_ptr<AppState> headless(ControllerRig& rig, const QString& path, Headless& out)
    {
        auto app = rig.make(Launch{false, path});
        app->setHeadlessOutput({[&out](const QString& line) { out.lines.append(line); },
                                [&out](int status) { out.status = status; }});
        return app;
    }
};

// With the settings shown, the completion callback has already run when transcribeFile returns.
// The file path touches no phase, overlay, inserter or lastError.
void TestFileTranscription::entryOfAFile()
{
    ControllerRig rig;
    rig.settings.languageValue = "de";
    rig.settings.modelIDValue = "whisper-small";
    rig.speech.installed.insert("whisper-small");
    rig.library.terms = {DictionaryTerm{QUuid::createUuid(), "SnagFrog", {"snag frog"}}};
    // 24000 samples at 16 kHz, hence the 1.5 s duration expected below.
    rig.decoder.files[kFile] = Result<Samples>::success(Samples(24000, 0.0f));
    rig.speech.answer = Result<QString>::success("Hello world.");
    auto app = rig.make();
    // Set after construction, so the check at the end shows the file path leaves an earlier error
    // untouched.
    rig.speech.lastErrorValue = "earlier";
    QList<Phase> phases;
    connect(app.get(), &AppState::phaseChanged, [&](const Phase& p) { phases.append(p); });

    std::optional<Result<TranscriptEntry>> got;
    app->transcribeFile(kFile, true, [&](Result<TranscriptEntry> r) { got = r; });
    QVERIFY(got && got->ok());
    const TranscriptEntry& entry = *got->value;
    QCOMPARE(entry.text, QStringLiteral("Hello world."));
    QCOMPARE(entry.rawText, QStringLiteral("Hello world."));
    QCOMPARE(entry.duration, 1.5);
    // A file entry uses the file's base name as appName and has no bundle ID.
    QCOMPARE(entry.appName, std::optional<QString>("talk.m4a"));
    QCOMPARE(entry.bundleID, std::optional<QString>());
    QCOMPARE(entry.modeName, QStringLiteral("File"));
    QCOMPARE(entry.modelName, QStringLiteral("Whisper Small"));
    QCOMPARE(entry.source, TranscriptEntry::Source::file);
    QCOMPARE(rig.library.history.size(), 1);
    QCOMPARE(rig.library.history.first(), entry);

    QCOMPARE(rig.speech.calls.size(), 1);
    QCOMPARE(rig.speech.calls.first().language, std::optional<QString>("de"));
    QCOMPARE(rig.speech.calls.first().vocabulary, QStringList{"SnagFrog"});
    QVERIFY(phases.isEmpty());
    QCOMPARE(rig.speech.lastErrorValue, QStringLiteral("earlier"));
    QVERIFY(rig.inserter.insertions.isEmpty());
    QCOMPARE(rig.overlay.shows, 0);
}

// An entry is stored only when saving is requested and retention is not never.
void TestFileTranscription::retentionAndSave_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<HistoryRetention>("retention");
    QTest::addColumn<int>("stored");
    QTest::newRow("saved") << true << HistoryRetention::week << 1;
    QTest::newRow("not saved") << false << HistoryRetention::forever << 0;
    QTest::newRow("retention never") << true << HistoryRetention::never << 0;
}

void TestFileTranscription::retentionAndSave()
{
    QFETCH(bool, save);
    QFETCH(HistoryRetention, retention);
    QFETCH(int, stored);
    ControllerRig rig;
    rig.settings.retentionValue = retention;
    rig.decoder.files[kFile] = Result<Samples>::success(Samples(16000, 0.0f));
    auto app = rig.make();
    bool ok = false;
    app->transcribeFile(kFile, save, [&](Result<TranscriptEntry> r) { ok = r.ok(); });
    QVERIFY(ok);
    QCOMPARE(rig.library.history.size(), stored);
}

// An error from the decoder or from the speech engine goes unchanged to the callback.
void TestFileTranscription::errorsPassThrough_data()
{
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<QString>("error");
    QTest::newRow("unreadable file") << false << "Unsupported audio format.";
    QTest::newRow("speech model error") << true << "The speech model isn't loaded.";
}

void TestFileTranscription::errorsPassThrough()
{
    QFETCH(bool, decodes);
    QFETCH(QString, error);
    ControllerRig rig;
    if (decodes) {
        rig.decoder.files[kFile] = Result<Samples>::success(Samples(16000, 0.0f));
        rig.speech.answer = Result<QString>::failure(error);
    } else {
        rig.decoder.files[kFile] = Result<Samples>::failure(error);
    }
    auto app = rig.make();
    std::optional<Result<TranscriptEntry>> got;
    app->transcribeFile(kFile, true, [&](Result<TranscriptEntry> r) { got = r; });
    // The error reaches only the callback: nothing stored, lastError left empty, phase still idle.
    QVERIFY(got && !got->ok());
    QCOMPARE(got->error, error);
    QVERIFY(rig.library.history.isEmpty());
    QCOMPARE(rig.speech.lastErrorValue, QString());
    QCOMPARE(app->phase(), Phase::idle());
}

// 90.4 s of audio is printed as "1m 30s". The time taken is 2.5 s, the clock advance while the
// engine was held, printed with two decimals. Nothing is stored.
void TestFileTranscription::headlessSuccess()
{
    ControllerRig rig;
    rig.decoder.files[kFile] = Result<Samples>::success(Samples(size_t(90.4 * 16000), 0.0f));
    rig.speech.hold = true;
    Headless out;
    auto app = headless(rig, kFile, out);
    // The headless run starts asynchronously, so the test waits for the engine call to be pending
    // before advancing the clock.
    QTRY_COMPARE(rig.speech.pending.size(), 1);
    rig.clock.advance(2.5);
    rig.speech.releaseAll();
    QCOMPARE(out.lines, QStringList({"TRANSCRIPT: Hello world.", "MODEL: Parakeet v3, audio 1m 30s, took 2.50s"}));
    QCOMPARE(out.status, 0);
    QVERIFY(rig.library.history.isEmpty());  // never stored
}

// An empty transcript still succeeds with status 0 and an empty TRANSCRIPT line; 48000 samples
// print as "audio 3s".
void TestFileTranscription::headlessSilence()
{
    ControllerRig rig;
    rig.decoder.files[kFile] = Result<Samples>::success(Samples(16000 * 3, 0.0f));
    rig.speech.answer = Result<QString>::success("");
    Headless out;
    auto app = headless(rig, kFile, out);
    QTRY_COMPARE(out.status, 0);
    QCOMPARE(out.lines, QStringList({"TRANSCRIPT: ", "MODEL: Parakeet v3, audio 3s, took 0.00s"}));
}

// With no model installed, the headless run first downloads the default model. The 30 s the clock
// advances during the download is left out of the reported time.
void TestFileTranscription::headlessDownloadsFirst()
{
    ControllerRig rig;
    rig.speech.installed.clear();
    rig.decoder.files[kFile] = Result<Samples>::success(Samples(16000, 0.0f));
    rig.speech.duringDownload = [&] { rig.clock.advance(30.0); };
    Headless out;
    auto app = headless(rig, kFile, out);
    QTRY_COMPARE(out.status, 0);
    QCOMPARE(rig.speech.downloads, QStringList{"parakeet-v3"});
    // The download's time is not counted.
    QCOMPARE(out.lines.value(1), QStringLiteral("MODEL: Parakeet v3, audio 1s, took 0.00s"));
}

void TestFileTranscription::headlessFailure_data()
{
    QTest::addColumn<bool>("downloadFails");
    QTest::addColumn<QString>("line");
    // No decoder entry for the path, so reading fails; the expected line ends with a space after
    // the message.
    QTest::newRow("missing file") << false << "FAILED: Couldn't read this file. ";
    // The download neither installs nor succeeds, so the speech engine's message is printed
    // followed by the download error, with status 1.
    QTest::newRow("download failed") << true << "FAILED: The model isn't installed. Download failed: HTTP 404";
}

void TestFileTranscription::headlessFailure()
{
    QFETCH(bool, downloadFails);
    QFETCH(QString, line);
    ControllerRig rig;
    if (downloadFails) {
        rig.speech.installed.clear();
        rig.speech.downloadInstalls = false;
        rig.speech.downloadError = "Download failed: HTTP 404";
        rig.decoder.files[kFile] = Result<Samples>::success(Samples(16000, 0.0f));
        rig.speech.answer = Result<QString>::failure("The model isn't installed.");
    }
    Headless out;
    auto app = headless(rig, kFile, out);
    QTRY_COMPARE(out.status, 1);
    QCOMPARE(out.lines, QStringList{line});
}

// A relative path is resolved against the current directory before decoding; the file does not
// exist, so the run fails with status 1.
void TestFileTranscription::relativePathIsMadeAbsolute()
{
    ControllerRig rig;
    Headless out;
    auto app = headless(rig, "some/clip.wav", out);
    QTRY_COMPARE(out.status, 1);
    QCOMPARE(rig.decoder.decoded, QStringList{QDir::current().absoluteFilePath("some/clip.wav")});
}

using Pieces = QList<Result<Samples>>;
// Lets the list of decoder pieces travel through a test column.
Q_DECLARE_METATYPE(Pieces)

void TestFileTranscription::longFilesGoInPieces_data()
{
    // Pieces the fake decoder hands out one at a time for the file.
    QTest::addColumn<Pieces>("pieces");
    QTest::addColumn<int>("recognitions");
    QTest::addColumn<QString>("outcome");  // the raw text, or the error
    QTest::addColumn<double>("duration");
    QTest::addColumn<QList<double>>("progress");
    // Builds a decoded piece of the given number of silent samples.
    const auto piece = [](int samples) { return Result<Samples>::success(Samples(size_t(samples), 0.0f)); };
    QTest::newRow("one piece, one recognition") << Pieces{piece(32000)} << 1 << "Hello world." << 2.0
                                                << QList<double>{1.0};
    // Three pieces of 16000, 16000 and 8000 samples: three recognitions joined by spaces, 40000
    // samples giving 2.5 s, and progress reported after each piece.
    QTest::newRow("three pieces") << Pieces{piece(16000), piece(16000), piece(8000)} << 3
                                  << "Hello world. Hello world. Hello world." << 2.5
                                  << QList<double>{1.0 / 3, 2.0 / 3, 1.0};
    // An empty piece is not recognized but still counts toward progress; the duration covers only
    // the 16000 samples, 1.0 s.
    QTest::newRow("empty piece at the end") << Pieces{piece(16000), piece(0)} << 1 << "Hello world." << 1.0
                                            << QList<double>{0.5, 1.0};
    // A piece that cannot be read ends the run with its error after one recognition; progress
    // stops at 0.5 and nothing is stored.
    QTest::newRow("a later piece unreadable")
        << Pieces{piece(16000), Result<Samples>::failure("Couldn't read this file.")} << 1
        << "Couldn't read this file." << 0.0 << QList<double>{0.5};
}

void TestFileTranscription::longFilesGoInPieces()
{
    QFETCH(Pieces, pieces);
    QFETCH(int, recognitions);
    QFETCH(QString, outcome);
    QFETCH(double, duration);
    QFETCH(QList<double>, progress);
    ControllerRig rig;
    rig.decoder.pieces[kFile] = pieces;
    auto app = rig.make();
    QList<double> reported;
    // Records each progress value, in order, as a fraction of the pieces done.
    connect(app.get(), &AppState::fileProgressChanged, [&](double p) { reported.append(p); });

    std::optional<Result<TranscriptEntry>> got;
    app->transcribeFile(kFile, true, [&](Result<TranscriptEntry> r) { got = r; });
    QVERIFY(got);
    QCOMPARE(rig.speech.calls.size(), recognitions);
    QCOMPARE(got->ok() ? got->value->rawText : got->error, outcome);
    if (got->ok()) QCOMPARE(got->value->duration, duration);
    QCOMPARE(rig.library.history.size(), got->ok() ? 1 : 0);
    QCOMPARE(reported, progress);
    // After the run, the controller's progress stays at the last reported value.
    QCOMPARE(app->fileProgress(), progress.last());
}

QTEST_GUILESS_MAIN(TestFileTranscription)
#include "tst_filetranscription.moc"
