// One instance per user: a second start asks the first to come forward.
#include "app/SingleInstance.h"

#include "support/LogCapture.h"
#include "support/SmallTmpfs.h"

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void secondStartActivatesTheFirst();
    void strangeMessagesAreIgnored();
    void freedAfterTheFirstEnds();
    void leftoverLockIsTakenOver_data();
    void leftoverLockIsTakenOver();
    void unusualRuntimeFolder_data();
    void unusualRuntimeFolder();
    void unreachableInstanceFailsTheStart();
};

void TestSingleInstance::secondStartActivatesTheFirst()
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    QVERIFY(first.claim());
    QSignalSpy activated(&first, &SingleInstance::activationRequested);

    SingleInstance second(dir.path());
    QVERIFY(!second.claim());
    QTRY_COMPARE(activated.size(), 1);
    QCOMPARE(QFileInfo(dir.filePath("tovrin.socket")).permissions() & (QFile::ReadOther | QFile::WriteOther),
             QFileDevice::Permissions());
}

void TestSingleInstance::strangeMessagesAreIgnored()
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    QVERIFY(first.claim());
    QSignalSpy activated(&first, &SingleInstance::activationRequested);
    QLocalSocket socket;
    socket.connectToServer(dir.filePath("tovrin.socket"));
    QVERIFY(socket.waitForConnected(1000));
    socket.write("quit now\nactivate\n");
    socket.waitForBytesWritten(1000);
    QTest::qWait(200);
    QCOMPARE(activated.size(), 0);
}

void TestSingleInstance::freedAfterTheFirstEnds()
{
    QTemporaryDir dir;
    {
        SingleInstance first(dir.path());
        QVERIFY(first.claim());
    }
    SingleInstance next(dir.path());
    QVERIFY(next.claim());
}

// Whatever a lock file holds, an owner that is gone does not block the next start.
void TestSingleInstance::leftoverLockIsTakenOver_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("garbage") << QByteArray("\x01\x02 no process id here");
    QTest::newRow("a process that is gone") << QByteArray("2147483646\nsomehost\ntovrin\n");
    QTest::newRow("this very process") << QByteArray::number(qint64(::getpid())) + "\n";
}

void TestSingleInstance::leftoverLockIsTakenOver()
{
    QFETCH(QByteArray, contents);
    QTemporaryDir dir;
    QFile lock(dir.filePath("tovrin.lock"));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(contents);
    lock.close();

    SingleInstance first(dir.path());
    QVERIFY(first.claim());
    SingleInstance second(dir.path());
    QVERIFY(!second.claim());
    QCOMPARE(second.exitStatus(), 0);
}

// A read-only or full runtime folder still lets the first instance start,
// and still keeps a second one from running beside it.
void TestSingleInstance::unusualRuntimeFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("read-only") << "read-only";
    QTest::newRow("read-only with a leftover lock") << "read-only lock";
    QTest::newRow("full") << "full";
}

void TestSingleInstance::unusualRuntimeFolder()
{
    QFETCH(QString, kind);
    SmallTmpfs folder(64 * 1024);
    TOVRIN_REQUIRE_TMPFS(folder);
    if (kind == "read-only lock") {
        QFile lock(folder.path() + "/tovrin.lock");
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write("garbage");
    }
    if (kind.startsWith("read-only")) QVERIFY(folder.makeReadOnly());
    if (kind == "full") QVERIFY(folder.fill());

    QTemporaryDir fallback;
    LogCapture log;
    SingleInstance first(folder.path(), fallback.path());
    QVERIFY(first.claim());
    QSignalSpy activated(&first, &SingleInstance::activationRequested);
    SingleInstance second(folder.path(), fallback.path());
    QVERIFY(!second.claim());
    QCOMPARE(second.exitStatus(), 0);
    QTRY_COMPARE(activated.size(), 1);
    QCOMPARE(first.folder(), kind.startsWith("read-only") ? fallback.path() : folder.path());
}

// A second start that finds the lock held but no one answering says so and
// fails, instead of exiting as if it had handed over.
void TestSingleInstance::unreachableInstanceFailsTheStart()
{
    QTemporaryDir dir;
    const int held = ::open(QFile::encodeName(dir.filePath("tovrin.lock")).constData(), O_RDWR | O_CREAT, 0600);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);  // an instance that never listens

    LogCapture log;
    SingleInstance second(dir.path());
    QVERIFY(!second.claim());
    QCOMPARE(second.exitStatus(), 1);
    QCOMPARE(log.linesStartingWith("Tovrin: "), QStringList{"Tovrin: another instance is running but did not answer"});
    ::close(held);

    SingleInstance next(dir.path());  // once it is gone, the next start goes ahead
    QVERIFY(next.claim());
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
