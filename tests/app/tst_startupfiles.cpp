// The real program started on data and settings folders holding odd things in
// place of its files: it comes up within a second of an ordinary start (it used
// to hang or abort), sets the odd thing aside with a log line, and keeps running.
// And on a read-only runtime folder: still one instance.
#include "support/SmallTmpfs.h"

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
    void readOnlyRuntimeFolderKeepsOneInstance();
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
    QString runtimeFolder;  // set: the runtime folder instead of one in the home
    QString runtime() const { return runtimeFolder.isEmpty() ? dir.filePath("run") : runtimeFolder; }
    QString socketFolder;  // set: where the program listens instead of the runtime folder
    QString socket() const { return (socketFolder.isEmpty() ? runtime() : socketFolder) + "/tovrin.socket"; }
    QString device() const { return dir.filePath("null"); }
    bool make() const
    {
        const bool made = QDir().mkpath(data()) && QDir().mkpath(config()) && QDir().mkpath(runtime());
        QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return made;
    }
};

// One start of the program on a home, watched until it is up: it listens for
// later starts, has written its history and has logged `logLine` (when given).
class Start {
public:
    Start(const Home& home, const QString& logLine) : m_home(home), m_logLine(logLine) {}

    void begin()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home.dir.path());
        env.insert("XDG_DATA_HOME", m_home.dir.filePath("data"));
        env.insert("XDG_CONFIG_HOME", m_home.dir.filePath("config"));
        env.insert("XDG_RUNTIME_DIR", m_home.runtime());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        m_program.setProcessEnvironment(env);
        m_clock.start();
        m_program.start(QStringLiteral(TOVRIN_BINARY_DIR "/tovrin"), {});
    }
    bool up()
    {
        if (m_upAfter < 0 && isUp()) m_upAfter = m_clock.elapsed();
        return m_upAfter >= 0;
    }
    // Ends the program; whether it was still running.
    // Waits for the program to end by itself; its exit status, or -1.
    int ended(int withinMs)
    {
        if (!QTest::qWaitFor([&] { return m_program.state() == QProcess::NotRunning; }, withinMs)) return -1;
        m_log += QString::fromLocal8Bit(m_program.readAllStandardError());
        return m_program.exitStatus() == QProcess::NormalExit ? m_program.exitCode() : -1;
    }
    bool end()
    {
        const bool running = m_program.state() == QProcess::Running;
        m_program.kill();
        m_program.waitForFinished(5000);
        m_log += QString::fromLocal8Bit(m_program.readAllStandardError());
        return running;
    }
    qint64 upAfter() const { return m_upAfter; }  // ms; -1 when it never came up
    QString log() const { return m_log; }

private:
    bool isUp()
    {
        m_log += QString::fromLocal8Bit(m_program.readAllStandardError());
        const bool logged = m_logLine.isEmpty() || m_log.contains(m_logLine);
        return logged && QFileInfo(m_home.data() + "/history.json").isFile()
               && QFileInfo::exists(m_home.socket());
    }

    const Home& m_home;
    QString m_logLine;
    QProcess m_program;
    QElapsedTimer m_clock;
    QString m_log;
    qint64 m_upAfter = -1;
};

// Puts the odd thing `kind` where the program looks for one of its files.
void placeOddThing(const QString& kind, const Home& home)
{
    const QByteArray history = QFile::encodeName(home.data() + "/history.json");
    if (kind == "history fifo") QCOMPARE(::mkfifo(history.constData(), 0600), 0);
    if (kind == "history zero") QCOMPARE(::symlink("/dev/zero", history.constData()), 0);
    if (kind == "history folder") QVERIFY(QDir().mkdir(home.data() + "/history.json"));
    if (kind == "settings fifo") QCOMPARE(::mkfifo(QFile::encodeName(home.config() + "/Tovrin.conf").constData(), 0600), 0);
    // A device node of the test's own (like /dev/null), so that a fault cannot harm the machine's.
    const QByteArray device = QFile::encodeName(home.device());
    if (kind == "settings device") {
        QCOMPARE(::mknod(device.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        QCOMPARE(::symlink(device.constData(), QFile::encodeName(home.config() + "/Tovrin.conf").constData()), 0);
    }
    if (kind == "empty lock") QVERIFY(QFile(home.runtime() + "/tovrin.lock").open(QIODevice::WriteOnly));
}

// The odd thing was set aside, and nothing it pointed to was touched.
void checkSetAside(const QString& kind, const QString& logLine, const Home& home)
{
    const QString folder = kind.startsWith("settings") ? home.config() : home.data();
    if (!logLine.isEmpty()) QCOMPARE(QDir(folder).entryList({"unreadable-*"}, QDir::AllEntries | QDir::System).size(), 1);
    struct stat zero {};
    QCOMPARE(::stat("/dev/zero", &zero), 0);
    QVERIFY(S_ISCHR(zero.st_mode));
    if (kind == "settings device") {
        struct stat node {};
        QCOMPARE(::stat(QFile::encodeName(home.device()).constData(), &node), 0);
        QVERIFY(S_ISCHR(node.st_mode));  // never replaced by a file
    }
}
}  // namespace

void TestStartUpFiles::startsBesideOddFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, logLine);
    // Each attempt starts the program on a home holding the odd thing and, at
    // the same moment, on an ordinary home, so that both starts meet the same
    // load. Like an ordinary start means: within a second of it on a quiet
    // machine (an ordinary start alone takes a few hundred ms). A busy machine
    // can stretch one start of a pair far more than the other, so an attempt
    // beyond that is made again; a start that waits on the odd thing stays
    // beyond it every time. Before, these starts hung for good or aborted.
    constexpr int attempts = 5;
    constexpr int upWithinMs = 60000;
    QStringList figures;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        Home odd, ordinary;
        QVERIFY(odd.make() && ordinary.make());
        placeOddThing(kind, odd);
        if (QTest::currentTestFailed()) return;

        Start oddStart(odd, logLine), ordinaryStart(ordinary, QString());
        oddStart.begin();
        ordinaryStart.begin();
        const bool bothUp = QTest::qWaitFor(
            [&] {
                const bool oddUp = oddStart.up();  // both watched on every round
                return ordinaryStart.up() && oddUp;
            },
            upWithinMs);
        if (bothUp) QTest::qWait(100);
        const bool oddRunning = oddStart.end();
        const bool ordinaryRunning = ordinaryStart.end();
        QVERIFY2(ordinaryStart.upAfter() >= 0 && ordinaryRunning, qPrintable(ordinaryStart.log()));
        QVERIFY2(oddStart.upAfter() >= 0, qPrintable("not up within 60 s:\n" + oddStart.log()));
        QVERIFY2(oddRunning, qPrintable("ended after coming up:\n" + oddStart.log()));
        checkSetAside(kind, logLine, odd);
        if (QTest::currentTestFailed()) return;

        figures << QString("%1 ms beside %2 ms").arg(oddStart.upAfter()).arg(ordinaryStart.upAfter());
        if (oddStart.upAfter() < 2 * ordinaryStart.upAfter() + 1000) return;
    }
    QFAIL(qPrintable("not up within a second of an ordinary start: " + figures.join(", ")));
}

// A runtime folder that cannot be written (a read-only filesystem) moves the
// instance lock and socket to the user's cache folder: a second start still
// hands over to the first and ends, instead of running beside it.
void TestStartUpFiles::readOnlyRuntimeFolderKeepsOneInstance()
{
    SmallTmpfs runtime(64 * 1024);
    TOVRIN_REQUIRE_TMPFS(runtime);
    QVERIFY(runtime.makeReadOnly());
    Home home;
    QVERIFY(home.make());
    home.runtimeFolder = runtime.path();
    home.socketFolder = home.dir.filePath(".cache/Tovrin");

    Start first(home, QString()), second(home, QString());
    first.begin();
    QVERIFY2(QTest::qWaitFor([&] { return first.up(); }, 60000), qPrintable("not up within 60 s:\n" + first.log()));
    second.begin();
    const int status = second.ended(60000);
    const bool firstRunning = first.end();
    second.end();
    QVERIFY2(status == 0, qPrintable(QString("second start: %1\n").arg(status) + second.log()));
    QVERIFY2(firstRunning, qPrintable(first.log()));
    QVERIFY(QDir(runtime.path()).isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot));
}

QTEST_GUILESS_MAIN(TestStartUpFiles)
#include "tst_startupfiles.moc"
