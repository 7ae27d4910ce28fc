// "tovrin -transcribe FILE" end to end: the real program, a generated speech
// model installed in a temporary data folder, no display.
#include "model/SpeechModel.h"
#include "support/LoopbackHttpServer.h"
#include "support/SpeechTestModels.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <unistd.h>

namespace {

// A 16 kHz mono 16-bit WAV file of a quiet tone.
bool writeWave(const QString& path, double seconds)
{
    const int rate = 16000;
    const int count = int(seconds * rate);
    QByteArray data;
    data.reserve(count * 2);
    for (int i = 0; i < count; ++i) {
        const qint16 sample = qint16(3000 * std::sin(2 * M_PI * 440.0 * i / rate));
        data.append(char(sample & 0xff)).append(char((sample >> 8) & 0xff));
    }
    auto le32 = [](quint32 v) { QByteArray b(4, 0); qToLittleEndian(v, b.data()); return b; };
    auto le16 = [](quint16 v) { QByteArray b(2, 0); qToLittleEndian(v, b.data()); return b; };
    QByteArray wave = "RIFF" + le32(36 + quint32(data.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1) +
                      le32(rate) + le32(rate * 2) + le16(2) + le16(16) + "data" + le32(quint32(data.size())) + data;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(wave) == wave.size();
}

struct Run {
    int status = -1;
    QString out;
    QString err;
};

}  // namespace

class TestTranscribeCli : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void transcribesAFile_data();
    void transcribesAFile();
    void missingFileFails();
    void storesNothing();
    void failedDownloadIsReported();
    void downloadsAMissingModelFirst();
    void withoutAPathPrintsItsUsage();
    void aDamagedModelFails();
    void fileNamesKeepTheirBytes_data();
    void fileNamesKeepTheirBytes();
    void homeFolderIsChecked_data();
    void homeFolderIsChecked();

private:
    Run run(const QStringList& arguments, const QString& locale = QStringLiteral("C.UTF-8"),
            const QString& modelServer = QString());
    QProcessEnvironment environment(const QString& locale = QStringLiteral("C.UTF-8"),
                                    const QString& modelServer = QString()) const;
    Run runProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& env);
    void selectModel(const QString& id);

    QTemporaryDir m_home;
    QString m_audio;
};

void TestTranscribeCli::initTestCase()
{
    QVERIFY(m_home.isValid());
    const QString data = m_home.filePath("data");
    const QString config = m_home.filePath("config");
    QVERIFY(QDir().mkpath(data + "/Tovrin/Models") && QDir().mkpath(config + "/Tovrin"));
    QDir().mkpath(m_home.filePath("runtime"));
    QFile::setPermissions(m_home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QSettings settings(config + "/Tovrin/Tovrin.conf", QSettings::NativeFormat);
    const SpeechModel model = *SpeechModel::find("whisper-tiny");
    QVERIFY(SpeechTestModels::install(model, data + "/Tovrin/Models", settings));
    settings.setValue("modelID", model.id);
    settings.sync();
    QCOMPARE(settings.status(), QSettings::NoError);

    m_audio = m_home.filePath("talk.wav");
    QVERIFY(writeWave(m_audio, 3.4));
}

void TestTranscribeCli::selectModel(const QString& id)
{
    QSettings settings(m_home.filePath("config/Tovrin/Tovrin.conf"), QSettings::NativeFormat);
    settings.setValue("modelID", id);
}

Run TestTranscribeCli::run(const QStringList& arguments, const QString& locale, const QString& modelServer)
{
    return runProgram(QStringLiteral(TOVRIN_BINARY_DIR "/tovrin"), arguments, environment(locale, modelServer));
}

QProcessEnvironment TestTranscribeCli::environment(const QString& locale, const QString& modelServer) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", m_home.path());
    env.insert("XDG_DATA_HOME", m_home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
    env.insert("XDG_RUNTIME_DIR", m_home.filePath("runtime"));
    env.insert("LC_ALL", locale);
    env.insert("LANG", locale);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "TOVRIN_MODEL_BASE_URL"}) env.remove(name);
    if (!modelServer.isEmpty()) env.insert("TOVRIN_MODEL_BASE_URL", modelServer);
    return env;
}

Run TestTranscribeCli::runProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(m_home.path());
    process.start(program, arguments);
    Run result;
    // Waits with the event loop running, so a model server in this process can answer.
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 120000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

void TestTranscribeCli::transcribesAFile_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("path");
    QTest::newRow("absolute path") << "C.UTF-8" << "ABSOLUTE";
    QTest::newRow("relative path") << "C.UTF-8" << "talk.wav";
    QTest::newRow("German locale keeps the point") << "de_DE.UTF-8" << "ABSOLUTE";
}

void TestTranscribeCli::transcribesAFile()
{
    QFETCH(QString, locale);
    QFETCH(QString, path);
    const Run result = run({"-transcribe", path == "ABSOLUTE" ? m_audio : path, "ignored"}, locale);
    QVERIFY2(result.status == 0, qPrintable(result.err));
    static const QRegularExpression expected(
        QStringLiteral("\\ATRANSCRIPT: Hello world\\nMODEL: Whisper Tiny, audio 3s, took \\d+\\.\\d\\ds\\n\\z"));
    QVERIFY2(expected.match(result.out).hasMatch(), qPrintable(result.out + "\n---\n" + result.err));
    // Nothing else: no chatter from a sound server the run never uses.
    QVERIFY2(result.err.isEmpty(), qPrintable(result.err));
}

void TestTranscribeCli::missingFileFails()
{
    const Run result = run({"-transcribe", m_home.filePath("nothing-here.wav")});
    QCOMPARE(result.status, 1);
    // One line: the decoder's description, a space, and the engine's last error (none).
    static const QRegularExpression failed(QStringLiteral("\\AFAILED: [^\\n]+\\. \\n\\z"));
    QVERIFY2(failed.match(result.out).hasMatch(), qPrintable(result.out));
}

// Beside a running instance, which owns the lists and the models folder: the
// headless run writes none of the lists, not even to bring a file into the
// usual layout, and leaves a download it did not start alone.
void TestTranscribeCli::storesNothing()
{
    const QString folder = m_home.filePath("data/Tovrin/");
    const QStringList others{"dictionary.json", "snippets.json", "modes.json", "app-rules.json"};
    for (const QString& name : others) QFile::remove(folder + name);
    const QString unfinished = folder + "Models/.download-whisper-base";
    QVERIFY(SpeechTestModels::writeFile(unfinished, "partial"));
    const QByteArray history = R"json([{"id":"C0FFEE00-1234-4ABC-8DEF-0123456789AB","date":"2026-03-29T10:00:00Z",
        "text":"said earlier","rawText":"","duration":1,"modeName":"Clean","modelName":"M","source":"dictation"}])json";
    {
        QFile file(folder + "history.json");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(history);
    }
    const Run result = run({"-transcribe", m_audio});
    QCOMPARE(result.status, 0);
    QFile file(folder + "history.json");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), history);
    for (const QString& name : others) QVERIFY2(!QFile::exists(folder + name), qPrintable(name));
    QVERIFY(QFile::exists(unfinished));
    QFile::remove(unfinished);
}

void TestTranscribeCli::failedDownloadIsReported()
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Response{404, {}, {}, "gone"};
    });
    selectModel("whisper-base-en");
    const Run result = run({"-transcribe", m_audio}, QStringLiteral("C.UTF-8"), server.url().toString());
    selectModel("whisper-tiny");
    QCOMPARE(result.status, 1);
    QCOMPARE(server.requests().size(), 1);
    // The transcription's error, then the download's as the engine's last error.
    QVERIFY2(result.out.startsWith("FAILED: ") && result.out.count('\n') == 1, qPrintable(result.out));
    QVERIFY2(result.out.contains("Couldn't download Whisper Base: the server answered 404"), qPrintable(result.out));
}

void TestTranscribeCli::downloadsAMissingModelFirst()
{
    SpeechTestModels::WhisperSpec spec;
    spec.multilingual = false;
    const QByteArray model = SpeechTestModels::whisperModel(spec);
    LoopbackHttpServer server([model](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Response{200, {}, {{"Content-Type", "application/octet-stream"}}, model};
    });
    selectModel("whisper-base-en");
    const Run result = run({"-transcribe", m_audio}, QStringLiteral("C.UTF-8"), server.url().toString());
    selectModel("whisper-tiny");
    QVERIFY2(result.status == 0, qPrintable(result.out + result.err));
    QCOMPARE(server.requests().size(), 1);
    static const QRegularExpression expected(
        QStringLiteral("\\ATRANSCRIPT: Hello world\\nMODEL: Whisper Base, audio 3s, took \\d+\\.\\d\\ds\\n\\z"));
    QVERIFY2(expected.match(result.out).hasMatch(), qPrintable(result.out));
}

void TestTranscribeCli::withoutAPathPrintsItsUsage()
{
    // No display: the window must not be tried.
    const Run result = run({"-transcribe"});
    QCOMPARE(result.status, 1);
    QCOMPARE(result.out, QString());
    QVERIFY2(result.err.startsWith("Usage: tovrin -transcribe FILE\n"), qPrintable(result.err));
}

void TestTranscribeCli::aDamagedModelFails()
{
    // Cut inside its header, the file would load as an empty model that
    // hears nothing, and the run would print an empty transcript with status 0.
    const SpeechModel model = *SpeechModel::find("whisper-tiny");
    const QString file = m_home.filePath("data/Tovrin/Models/whisper-tiny/ggml-tiny.bin");
    QFile original(file);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray whole = original.readAll();
    original.close();
    QVERIFY(SpeechTestModels::writeFile(file, whole.left(64)));
    const Run result = run({"-transcribe", m_audio});
    QVERIFY(SpeechTestModels::writeFile(file, whole));
    QCOMPARE(result.status, 1);
    QCOMPARE(result.out, QStringLiteral("FAILED: ") + model.name + " is damaged; download it again. \n");
}

// A name that is not UTF-8 reaches its file as the system spells it, in
// any locale; a name whose bytes were already lost says so.
void TestTranscribeCli::fileNamesKeepTheirBytes_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("argument");  // as printf(1) writes it
    QTest::addColumn<QString>("expected");      // the start of the output
    QTest::newRow("Latin-1 byte, C locale") << "C" << QByteArray("caf\\351.wav") << "TRANSCRIPT: Hello world\n";
    QTest::newRow("Latin-1 byte, UTF-8 locale") << "C.UTF-8" << QByteArray("caf\\351.wav") << "TRANSCRIPT: Hello world\n";
    QTest::newRow("absolute, C locale") << "C" << QByteArray("$PWD/caf\\351.wav") << "TRANSCRIPT: Hello world\n";
    QTest::newRow("bytes already lost") << "C.UTF-8" << QByteArray("caf\\357\\277\\275.wav")
                                        << "FAILED: This file's name isn't valid UTF-8, so it can't be opened. \n";
}

void TestTranscribeCli::fileNamesKeepTheirBytes()
{
    QFETCH(QString, locale);
    QFETCH(QByteArray, argument);
    QFETCH(QString, expected);
    const QByteArray name = QFile::encodeName(m_home.path()) + "/caf\xe9.wav";
    ::unlink(name.constData());
    QCOMPARE(::link(QFile::encodeName(m_audio).constData(), name.constData()), 0);
    // The name goes on the command line as bytes, which QProcess cannot pass.
    const QString script = QStringLiteral("exec \"$0\" -transcribe \"$(printf \"%1\")\"").arg(QString::fromLatin1(argument));
    const Run result = runProgram(QStringLiteral("/bin/sh"), {"-c", script, QStringLiteral(TOVRIN_BINARY_DIR "/tovrin")},
                                  environment(locale));
    ::unlink(name.constData());
    QVERIFY2(result.out.startsWith(expected), qPrintable(result.out + "\n---\n" + result.err));
    QCOMPARE(result.status, expected.startsWith("FAILED") ? 1 : 0);
}

// Without HOME the program takes the account's home from the password
// database; with none there, or with HOME set to the root folder or a
// relative path, it stops before writing anything. Each run is in
// a mount namespace of its own whose root folder is read-only and whose
// password database names the home, so nothing can land under the machine's
// real root folder whatever the program does.
void TestTranscribeCli::homeFolderIsChecked_data()
{
    QTest::addColumn<QString>("home");           // HOME; "(unset)" for none
    // (A row without an entry for the account cannot be made: the system's
    // name service makes up the entry of root.)
    QTest::addColumn<QString>("accountHome");    // the account's home
    QTest::addColumn<bool>("works");
    QTest::newRow("unset, account's home") << "(unset)" << "HOME" << true;
    QTest::newRow("empty, account's home") << "" << "HOME" << true;
    QTest::newRow("unset, home is the root folder") << "(unset)" << "/" << false;
    QTest::newRow("unset, home does not exist") << "(unset)" << "/nonexistent" << false;
    QTest::newRow("unset, no home given") << "(unset)" << "" << false;
    QTest::newRow("unset, relative home") << "(unset)" << "home" << false;
    QTest::newRow("set to the root folder") << "/" << "HOME" << false;
    QTest::newRow("set to the root folder, spelt longer") << "/tmp/.." << "HOME" << false;
    QTest::newRow("set to a relative path") << "home" << "HOME" << false;
}

void TestTranscribeCli::homeFolderIsChecked()
{
    QFETCH(QString, home);
    QFETCH(QString, accountHome);
    QFETCH(bool, works);
    if (QProcess::execute(QStringLiteral("unshare"), {"--mount", "true"}) != 0) {
        if (qgetenv("CI") == "true") QFAIL("cannot make a private mount namespace (unshare --mount)");
        QSKIP("cannot make a private mount namespace (unshare --mount)");
    }
    // The account's home holds the usual layout: the same settings and model.
    QFile::link(m_home.filePath("config"), m_home.filePath(".config"));
    QDir().mkpath(m_home.filePath(".local"));
    QFile::link(m_home.filePath("data"), m_home.filePath(".local/share"));

    QTemporaryDir scratch;
    const QString passwd = scratch.filePath("passwd");
    {
        QFile file(passwd);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QString dir = accountHome == "HOME" ? m_home.path() : accountHome;
        file.write(QStringLiteral("root:x:%1:0:root:%2:/bin/sh\n").arg(::getuid()).arg(dir).toLocal8Bit());
        file.write("nobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin\n");
    }
    QProcessEnvironment env = environment();
    for (const QString& name : env.keys()) {
        if (name.startsWith("XDG_")) env.remove(name);
    }
    if (home == "(unset)") env.remove("HOME");
    else env.insert("HOME", home);
    const QString script = QStringLiteral(
        "mount --bind \"$1\" \"$1\" && mount --bind \"$2\" /etc/passwd && mount -o remount,bind,ro / "
        "&& shift 2 && exec \"$@\"");
    const Run result = runProgram(QStringLiteral("unshare"),
                                  {"--mount", "--propagation", "private", "/bin/sh", "-c", script, "sh", m_home.path(),
                                   passwd, QStringLiteral(TOVRIN_BINARY_DIR "/tovrin"), "-transcribe", m_audio},
                                  env);
    if (works) {
        QVERIFY2(result.status == 0 && result.out.startsWith("TRANSCRIPT: Hello world\n"),
                 qPrintable(result.out + "\n---\n" + result.err));
    } else {
        QCOMPARE(result.status, 1);
        QCOMPARE(result.out, QString());
        QVERIFY2(result.err.startsWith("Tovrin: there is no home folder"), qPrintable(result.err));
    }
}

QTEST_GUILESS_MAIN(TestTranscribeCli)
#include "tst_transcribecli.moc"
