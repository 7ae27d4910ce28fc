// Temporary files that saves cut short leave behind: the ones no running
// writer holds go, everything else stays; a save leaves nothing named.
#include "model/store/AtomicSave.h"
#include "model/store/Leftovers.h"
#include "model/store/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The file holds "[" unless other bytes are given. Its contents do not matter to the leftover
// checks.
void writeFile(const QString& path, const QByteArray& bytes = "[")
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
}  // namespace

class TestLeftovers : public QObject {
    Q_OBJECT

private slots:
    void removesOnlyUnheldLeftovers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removed");
        // Only a name of exactly this shape counts as a leftover. One extra character in the
        // suffix, or a name without the prefix, is kept.
        QTest::newRow("left by a writer that is gone") << ".history.json.saving-AbC123" << "file" << true;
        QTest::newRow("still being written") << ".history.json.saving-AbC123" << "locked" << false;
        QTest::newRow("another name") << "history.json" << "file" << false;
        QTest::newRow("a longer suffix") << ".history.json.saving-AbC1234" << "file" << false;
        QTest::newRow("a link") << ".history.json.saving-AbC123" << "link" << false;
        QTest::newRow("a folder") << ".history.json.saving-AbC123" << "folder" << false;
    }
    void removesOnlyUnheldLeftovers()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        const QString target = dir.filePath("target");
        writeFile(target);
        // -1 marks that no descriptor was opened, so the close at the end is skipped.
        int held = -1;
        if (kind == "file" || kind == "locked") writeFile(path);
        if (kind == "locked") {
            // The descriptor stays open and locked until the end of the test, which makes the file
            // look held by a writer that is still running.
            held = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(Leftovers::lock(held));
        }
        // A link with the leftover's name points at a real file, and neither the link nor the file
        // may be removed.
        if (kind == "link") QVERIFY(QFile::link(target, path));
        if (kind == "folder") QVERIFY(QDir().mkdir(path));

        // remove returns how many entries it deleted: one for the unheld file and zero for every
        // other row.
        QCOMPARE(Leftovers::remove(dir.path(), AtomicSave::leftoverPattern), removed ? 1 : 0);
        // exists() follows links, so isSymLink() is needed to see a link itself.
        QCOMPARE(QFileInfo(path).exists() || QFileInfo(path).isSymLink(), !removed);
        QVERIFY(QFile::exists(target));  // a link's target is never touched
        if (held >= 0) ::close(held);
    }

    // Nothing named is left beside a saved file, also where one was replaced.
    void saveLeavesOnlyTheFile()
    {
        QTemporaryDir dir;
        // The path is saved twice, and the second save replaces the first file.
        const QString path = dir.filePath("history.json");
        QVERIFY(AtomicSave::replace(path, QByteArray("[1]")));
        QVERIFY(AtomicSave::replace(path, QByteArray("[2]")));
        // NoDotAndDotDot keeps "." and ".." out of the list, so exactly one name remains.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"history.json"});
    }

    // A save removes what earlier saves of the same file left beside it
    // (where the filesystem has no unnamed files, each kill leaves one),
    // unless a writer still holds it; nothing of another file's.
    void aSaveRemovesItsOwnLeftovers_data() { removesOnlyUnheldLeftovers_data(); }
    // These are the same rows as above, but the cleanup happens inside a save rather than through
    // a direct call.
    void aSaveRemovesItsOwnLeftovers()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // This is another file's leftover in the same shape, and a save of history.json must leave
        // it alone.
        const QString other = dir.filePath(".notes.json.saving-AbC123");
        writeFile(other);
        int held = -1;
        if (kind == "file" || kind == "locked") writeFile(path);
        if (kind == "locked") {
            held = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(Leftovers::lock(held));
        }
        // Here the link points at the other file's leftover, which must survive as well.
        if (kind == "link") QVERIFY(QFile::link(other, path));
        if (kind == "folder") QVERIFY(QDir().mkdir(path));

        QVERIFY(AtomicSave::replace(dir.filePath("history.json"), QByteArray("[]")));
        // In the "another name" row the path is history.json itself, which the save has just
        // written, so it exists whatever removed says.
        QCOMPARE(QFileInfo(path).exists() || QFileInfo(path).isSymLink(), !removed || name == "history.json");
        QVERIFY(QFile::exists(other));
        if (held >= 0) ::close(held);
    }

    // The start removes a settings lock that a save cut short left, unless a
    // save holds it; copies of the settings that the user made beside it
    // stay, through starts and saves, whatever their names.
    void settingsLeftovers_data()
    {
        QTest::addColumn<bool>("saveRunning");
        QTest::newRow("no save running") << false;
        QTest::newRow("a save running") << true;
    }
    void settingsLeftovers()
    {
        QFETCH(bool, saveRunning);
        QTemporaryDir home;
        // Redirecting the configuration home puts the settings file inside the temporary folder.
        // The next check confirms this before anything is written.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
        const QString folder = QFileInfo(SettingsFile::path()).absolutePath();
        QVERIFY(folder.startsWith(home.path()));
        QVERIFY(QDir().mkpath(folder));
        writeFile(SettingsFile::path(), "[General]\nlanguage=de\n");
        // These copies have names that start like the settings file. None of them is a lock, so
        // all of them must survive.
        const QStringList copies{"Tovrin.conf.backup", "Tovrin.conf.orig01", "Tovrin.conf.2026-1", "Tovrin.conf.Qw3Er5"};
        for (const QString& copy : copies) writeFile(QDir(folder).filePath(copy), copy.toUtf8());
        // The lock's name is the settings file's name plus ".lock".
        QLockFile running(SettingsFile::path() + ".lock");
        // In this row the lock is held through QLockFile while the cleanup runs. In the other row
        // a lock file is written by hand that no process holds.
        if (saveRunning) QVERIFY(running.tryLock(0));
        else writeFile(SettingsFile::path() + ".lock", "999999999\ntovrin\n" + QSysInfo::machineHostName().toUtf8() + '\n');

        // This is the cleanup the program runs at start, called here before any settings are
        // opened.
        Leftovers::removeOurs();
        // The unheld lock is removed and the held one stays.
        QCOMPARE(QFile::exists(SettingsFile::path() + ".lock"), saveRunning);
        if (saveRunning) running.unlock();
        {
            // The block ends the settings object's life before the folder is listed.
            const std::shared_ptr<SettingsStore> settings = SettingsFile::open();
            QCOMPARE(settings->value("language").toString(), QString("de"));
            settings->setValue("language", "fr");
            // A real save happens after the cleanup, so the listing below also covers what a save
            // leaves behind.
            QVERIFY(settings->save());
        }
        // The expected folder holds exactly the copies and the settings file. Both lists are
        // sorted, so only names are compared and not their order.
        QStringList expected = copies + QStringList{"Tovrin.conf"};
        expected.sort();
        QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.sort();
        QCOMPARE(names, expected);
        for (const QString& copy : copies) {
            // Each copy must still hold its own name as contents, the bytes written above.
            QFile file(QDir(folder).filePath(copy));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), copy.toUtf8());
        }
    }
};

// The tests run without a GUI application.
QTEST_GUILESS_MAIN(TestLeftovers)
#include "tst_leftovers.moc"
