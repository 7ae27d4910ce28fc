// One instance per user: a second start asks the first to come forward.
#include "app/SingleInstance.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void secondStartActivatesTheFirst();
    void strangeMessagesAreIgnored();
    void freedAfterTheFirstEnds();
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

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
