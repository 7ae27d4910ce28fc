// The real program started on data and settings folders holding odd things in
// place of its files: it comes up within a second each time, sets the odd
// thing aside with a log line, and keeps running.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

class TestStartUpFiles : public QObject {
    Q_OBJECT

private slots:
    void startsBesideOddFiles_data();
    void startsBesideOddFiles();
};

void TestStartUpFiles::startsBesideOddFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("logLine");  // the start of the line that must appear
    QTest::newRow("history.json as a FIFO") << "history fifo" << "Tovrin: couldn't read history.json (it is a FIFO";
    QTest::newRow("history.json linked to /dev/zero") << "history zero"
                                                       << "Tovrin: couldn't read history.json (it is a device";
    QTest::newRow("history.json as a folder") << "history folder" << "Tovrin: couldn't read history.json (it is a folder";
    QTest::newRow("Tovrin.conf as a FIFO") << "settings fifo" << "Tovrin: couldn't read Tovrin.conf";
    QTest::newRow("Tovrin.conf linked to a device") << "settings device" << "Tovrin: couldn't read Tovrin.conf";
    QTest::newRow("an empty lock file") << "empty lock" << QString();
}

void TestStartUpFiles::startsBesideOddFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, logLine);
    QTemporaryDir home;
    const QString data = home.filePath("data/Tovrin");
    const QString config = home.filePath("config/Tovrin");
    const QString runtime = home.filePath("run");
    QVERIFY(QDir().mkpath(data) && QDir().mkpath(config) && QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray history = QFile::encodeName(data + "/history.json");
    if (kind == "history fifo") QCOMPARE(::mkfifo(history.constData(), 0600), 0);
    if (kind == "history zero") QCOMPARE(::symlink("/dev/zero", history.constData()), 0);
    if (kind == "history folder") QVERIFY(QDir().mkdir(data + "/history.json"));
    if (kind == "settings fifo") QCOMPARE(::mkfifo(QFile::encodeName(config + "/Tovrin.conf").constData(), 0600), 0);
    // A device node of the test's own (like /dev/null), so that a fault cannot harm the machine's.
    const QByteArray device = QFile::encodeName(home.filePath("null"));
    if (kind == "settings device") {
        QCOMPARE(::mknod(device.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        QCOMPARE(::symlink(device.constData(), QFile::encodeName(config + "/Tovrin.conf").constData()), 0);
    }
    if (kind == "empty lock") QVERIFY(QFile(runtime + "/tovrin.lock").open(QIODevice::WriteOnly));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    QElapsedTimer started;
    started.start();
    program.start(QStringLiteral(TOVRIN_BINARY_DIR "/tovrin"), {});
    QVERIFY(program.waitForStarted(5000));

    // Up: it listens for later starts and has written its history.
    QString log;
    auto up = [&] {
        log += QString::fromLocal8Bit(program.readAllStandardError());
        const bool logged = logLine.isEmpty() || log.contains(logLine);
        return logged && QFileInfo(data + "/history.json").isFile() && QFileInfo::exists(runtime + "/tovrin.socket");
    };
    QVERIFY2(QTest::qWaitFor(up, 5000), qPrintable(log));
    const qint64 elapsed = started.elapsed();
    QVERIFY2(elapsed < 1000, qPrintable(QString("up after %1 ms").arg(elapsed)));
    QTest::qWait(100);
    QCOMPARE(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished(5000);

    const QString folder = kind.startsWith("settings") ? config : data;
    if (!logLine.isEmpty()) QCOMPARE(QDir(folder).entryList({"unreadable-*"}, QDir::AllEntries | QDir::System).size(), 1);
    struct stat zero {};
    QCOMPARE(::stat("/dev/zero", &zero), 0);
    QVERIFY(S_ISCHR(zero.st_mode));
    if (kind == "settings device") {
        struct stat node {};
        QCOMPARE(::stat(device.constData(), &node), 0);
        QVERIFY(S_ISCHR(node.st_mode));  // never replaced by a file
    }
}

QTEST_GUILESS_MAIN(TestStartUpFiles)
#include "tst_startupfiles.moc"
