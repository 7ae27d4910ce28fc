// The one checked replacement every save of the user's data goes through.
#include "model/store/AtomicSave.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
// A file that cannot be read yields "(missing)", which never equals the contents these tests
// expect, so a vanished file fails the comparison.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}
}  // namespace

class TestAtomicSave : public QObject {
    Q_OBJECT

private slots:
    // Anything but a regular file, or a link onto one, is left exactly as it
    // is; nothing is left beside it.
    void refusesWhatIsNotAFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("device") << "device";
        QTest::newRow("link to a device") << "device link";
        QTest::newRow("folder") << "folder";
        QTest::newRow("link to a folder") << "folder link";
    }
    void refusesWhatIsNotAFile()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString target = dir.filePath("list.json");
        const QByteArray node = QFile::encodeName(dir.filePath("null"));  // the test's own, never the machine's
        const QByteArray path = QFile::encodeName(target);
        if (kind == "fifo") QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        // One character device serves both device rows. It is renamed onto the target in one row
        // and linked from the target in the other.
        if (kind.startsWith("device")) QCOMPARE(::mknod(node.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        if (kind == "device") QCOMPARE(::rename(node.constData(), path.constData()), 0);
        if (kind == "device link") QCOMPARE(::symlink(node.constData(), path.constData()), 0);
        if (kind == "folder") QVERIFY(QDir().mkdir(target));
        if (kind == "folder link") {
            QVERIFY(QDir().mkdir(dir.filePath("sub")));
            // The link's target is relative, so it resolves against the folder that holds the
            // link.
            QCOMPARE(::symlink("sub", path.constData()), 0);
        }
        struct stat before {};
        // lstat describes the entry itself rather than what a link points to, so a link's own
        // inode and mode are recorded.
        QCOMPARE(::lstat(path.constData(), &before), 0);
        // The listing is taken before the save, to show afterwards that nothing new was left
        // beside the target.
        const QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);

        QString error;
        QVERIFY(!AtomicSave::replace(target, QByteArray("[]\n"), &error));
        QVERIFY2(error.contains("not a regular file"), qPrintable(error));
        struct stat after {};
        QCOMPARE(::lstat(path.constData(), &after), 0);
        // The same inode and mode mean the entry was neither replaced nor changed in kind.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), entries);
        // stat follows links, so in the linked row this checks that the node at the end is still a
        // character device.
        if (kind.startsWith("device")) {
            struct stat device {};
            QCOMPARE(::stat(path.constData(), &device), 0);
            QVERIFY(S_ISCHR(device.st_mode));
        }
    }

    // A link to a file replaces that file and stays a link; a replaced file
    // keeps its permissions; a new one gets the usual ones.
    void linksAndPermissions()
    {
        QTemporaryDir dir;
        const QString real = dir.filePath("real.json");
        const QString link = dir.filePath("list.json");
        // The target is first made through the same save and then narrowed to owner read and
        // write.
        QVERIFY(AtomicSave::replace(real, QByteArray("old")));
        QVERIFY(QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(::symlink("real.json", QFile::encodeName(link).constData()), 0);

        // Saving through the link must change the file it names, not the link itself.
        QVERIFY(AtomicSave::replace(link, QByteArray("new")));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(contents(real), QByteArray("new"));
        struct stat replaced {};
        QCOMPARE(::stat(QFile::encodeName(real).constData(), &replaced), 0);
        // The 0600 set before survives the replacement.
        QCOMPARE(replaced.st_mode & 0777, mode_t(0600));

        // With umask 022 the test expects the new file to get 0644, read and write for the owner
        // and read for everyone else. The old mask is restored right after the save.
        const mode_t mask = ::umask(022);
        QVERIFY(AtomicSave::replace(dir.filePath("fresh.json"), QByteArray("x")));
        ::umask(mask);
        struct stat fresh {};
        QCOMPARE(::stat(QFile::encodeName(dir.filePath("fresh.json")).constData(), &fresh), 0);
        QCOMPARE(fresh.st_mode & 0777, mode_t(0644));
    }

    // Links are followed to the end, every level of them: the file at the end
    // gets the contents and every link stays a link. A loop is refused and
    // changes nothing.
    void followsEveryLink_data()
    {
        QTest::addColumn<QStringList>("links");  // "name>target", made in order
        QTest::addColumn<QString>("saved");      // where the contents land; empty: refused
        QTest::newRow("one link") << QStringList{"list.json>real.json"} << "real.json";
        // list.json leads to mid, which leads to real/list.json, and both links must remain links.
        QTest::newRow("a chain") << QStringList{"mid>real/list.json", "list.json>mid"} << "real/list.json";
        QTest::newRow("a relative link in another folder")
            << QStringList{"a/mid>../b/list.json", "list.json>a/mid"} << "b/list.json";
        QTest::newRow("a chain to a name not there yet")
            << QStringList{"mid>real/new.json", "list.json>mid"} << "real/new.json";
        QTest::newRow("a loop") << QStringList{"mid>list.json", "list.json>mid"} << QString();
        QStringList long_;
        // l0 to l44 each point at the next name, l45 points at the real file and list.json points
        // at l0. That makes a chain of 47 links, which the save must refuse.
        for (int i = 0; i < 45; ++i) long_.append(QStringLiteral("l%1>l%2").arg(i).arg(i + 1));
        long_.append("l45>real/list.json");
        long_.append("list.json>l0");
        QTest::newRow("more links than the system follows") << long_ << QString();
    }
    void followsEveryLink()
    {
        QFETCH(QStringList, links);
        QFETCH(QString, saved);
        QTemporaryDir dir;
        // These are the folders and files the links end on. Each file starts as "old", so
        // untouched files can be checked afterwards.
        for (const char* folder : {"real", "a", "b"}) QVERIFY(QDir(dir.path()).mkdir(folder));
        for (const char* real : {"real.json", "real/list.json", "b/list.json"})
            QVERIFY(AtomicSave::replace(dir.filePath(real), QByteArray("old")));
        for (const QString& link : links) {
            const QStringList parts = link.split('>');
            // symlink takes the target first, so parts[1] is stored as written, relative, and
            // parts[0] is the link's name inside the folder.
            QCOMPARE(::symlink(QFile::encodeName(parts[1]).constData(), QFile::encodeName(dir.filePath(parts[0])).constData()), 0);
        }

        QString error;
        const bool ok = AtomicSave::replace(dir.filePath("list.json"), QByteArray("new"), &error);
        // An empty saved column means the save must fail, and its error must then mention links.
        QCOMPARE(ok, !saved.isEmpty());
        if (ok) QCOMPARE(contents(dir.filePath(saved)), QByteArray("new"));
        else QVERIFY2(error.contains("links"), qPrintable(error));
        // Whether the save succeeded or not, each link made above is still a link.
        for (const QString& link : links) QVERIFY(QFileInfo(dir.filePath(link.split('>')[0])).isSymLink());
        for (const char* real : {"real.json", "real/list.json", "b/list.json"}) {
            // Every seeded file other than the one saved still holds "old".
            if (saved != QLatin1String(real)) QCOMPARE(contents(dir.filePath(real)), QByteArray("old"));
        }
    }

    // A writer that gives up leaves the old file and nothing else.
    void writerFailureKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("list.json");
        QVERIFY(AtomicSave::replace(path, QByteArray("old")));
        QString error;
        // The writer writes four bytes and then reports failure, so the save must not replace the
        // old file.
        QVERIFY(!AtomicSave::replace(
            path, [](QIODevice& device) { return device.write("half") == 4 && false; }, &error));
        QCOMPARE(contents(path), QByteArray("old"));
        // Only list.json is listed, hidden files included, so no partial temporary file was left.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"list.json"});
    }
};

// The tests run without a GUI application.
QTEST_GUILESS_MAIN(TestAtomicSave)
#include "tst_atomicsave.moc"
