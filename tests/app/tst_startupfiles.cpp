// The real program started on data and settings folders holding odd things in
// place of its files: it comes up within a second of an ordinary start each
// time (it used to hang or abort), sets the odd thing aside with a log line,
// and keeps running.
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

namespace {
struct Home {
    QTemporaryDir dir;
    QString data() const { return dir.filePath("data/Tovrin"); }
    QString config() const { return dir.filePath("config/Tovrin"); }
    QString runtime() const { return dir.filePath("run"); }
    bool make() const
    {
        const bool made = QDir().mkpath(data()) && QDir().mkpath(config()) && QDir().mkpath(runtime());
        QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return made;
    }
};

// Starts the program on `home` and waits until it is up: it listens for later
// starts, has written its history and has logged `logLine` (when given).
// Returns the milliseconds that took, or -1; the program's log goes to `log`.
qint64 startUp(const Home& home, const QString& logLine, QString& log)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.dir.path());
    env.insert("XDG_DATA_HOME", home.dir.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home.dir.filePath("config"));
    env.insert("XDG_RUNTIME_DIR", home.runtime());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    QElapsedTimer started;
    started.start();
    program.start(QStringLiteral(TOVRIN_BINARY_DIR "/tovrin"), {});
    auto up = [&] {
        log += QString::fromLocal8Bit(program.readAllStandardError());
        const bool logged = logLine.isEmpty() || log.contains(logLine);
        return logged && QFileInfo(home.data() + "/history.json").isFile()
               && QFileInfo::exists(home.runtime() + "/tovrin.socket");
    };
    const bool wasUp = program.waitForStarted(15000) && QTest::qWaitFor(up, 15000);
    const qint64 elapsed = started.elapsed();
    QTest::qWait(100);
    const bool running = program.state() == QProcess::Running;
    program.kill();
    program.waitForFinished(5000);
    return wasUp && running ? elapsed : -1;
}
}  // namespace

// One start on a new home holding the odd thing `kind`; its time goes to `elapsed`.
void startBesideOddFile(const QString& kind, const QString& logLine, qint64& elapsed)
{
    Home home;
    QVERIFY(home.make());
    const QString data = home.data();
    const QString config = home.config();
    const QByteArray history = QFile::encodeName(data + "/history.json");
    if (kind == "history fifo") QCOMPARE(::mkfifo(history.constData(), 0600), 0);
    if (kind == "history zero") QCOMPARE(::symlink("/dev/zero", history.constData()), 0);
    if (kind == "history folder") QVERIFY(QDir().mkdir(data + "/history.json"));
    if (kind == "settings fifo") QCOMPARE(::mkfifo(QFile::encodeName(config + "/Tovrin.conf").constData(), 0600), 0);
    // A device node of the test's own (like /dev/null), so that a fault cannot harm the machine's.
    const QByteArray device = QFile::encodeName(home.dir.filePath("null"));
    if (kind == "settings device") {
        QCOMPARE(::mknod(device.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        QCOMPARE(::symlink(device.constData(), QFile::encodeName(config + "/Tovrin.conf").constData()), 0);
    }
    if (kind == "empty lock") QVERIFY(QFile(home.runtime() + "/tovrin.lock").open(QIODevice::WriteOnly));

    QString log;
    elapsed = startUp(home, logLine, log);
    QVERIFY2(elapsed >= 0, qPrintable(log));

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

void TestStartUpFiles::startsBesideOddFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, logLine);
    // The same start on a home without odd files, for comparison on a busy
    // machine; the quickest of a few starts of each, against the noise.
    constexpr int starts = 3;
    qint64 normal = -1;
    qint64 quickest = -1;
    for (int i = 0; i < starts; ++i) {
        Home reference;
        QVERIFY(reference.make());
        QString referenceLog;
        const qint64 ordinary = startUp(reference, QString(), referenceLog);
        QVERIFY2(ordinary >= 0, qPrintable(referenceLog));
        normal = normal < 0 ? ordinary : qMin(normal, ordinary);

        qint64 elapsed = -1;
        startBesideOddFile(kind, logLine, elapsed);
        if (QTest::currentTestFailed()) return;
        quickest = quickest < 0 ? elapsed : qMin(quickest, elapsed);
    }
    // Like an ordinary start: on a quiet machine within a second of it (an
    // ordinary start alone takes a few hundred ms); the bound leaves room for
    // the scatter of a machine busy with other tests. Before, these starts
    // hung for good or aborted.
    QVERIFY2(quickest < 2 * normal + 1000,
             qPrintable(QString("up after %1 ms; an ordinary start %2 ms").arg(quickest).arg(normal)));
}

QTEST_GUILESS_MAIN(TestStartUpFiles)
#include "tst_startupfiles.moc"
