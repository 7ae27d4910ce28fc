// The settings file: kept in memory and saved in Qt's own INI text through
// the checked replacement, so a full disk never replaces the settings with a
// short file, and nothing but our own files is ever made beside it.
#include "app/Preferences.h"
#include "model/store/IniText.h"
#include "model/store/SettingsStore.h"
#include "support/FileSizeLimit.h"
#include "support/SmallTmpfs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QUuid>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

namespace {
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}
}  // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT

private slots:
    void sameTextAsQtWrites_data()
    {
        QTest::addColumn<QVariantMap>("values");
        QTest::newRow("the program's settings")
            << QVariantMap{{"language", "de"},
                           {"sounds", false},
                           {"aiBaseURL", "http://localhost:11434/v1?a=b;c"},
                           {"aiModel", QString::fromUtf8("mödel \"x\"\n\\")},
                           {"whisperFolder.base", "/home/ann/Models/base"},
                           {"group/key with spaces", 3}};
        QTest::newRow("groups and odd keys")
            << QVariantMap{{"General/key", "v"}, {"[odd]/key", "y"},  {QString::fromUtf8("ключ"), "z"},
                           {"a/b/c", "deep"},     {"Upper/key", "x"}, {"lower", "w"}};
        QTest::newRow("lists and separators")
            << QVariantMap{{"list", QStringList{"a", "b c", " d"}}, {"one", QStringList{"only"}},
                           {"none", QStringList{}},                  {"separators", "a;b=c,d"},
                           {"spaced", " spaced "},                   {"empty", ""}};
        QTest::newRow("escapes")
            << QVariantMap{{"control", QString::fromLatin1("a\x01" "b\t")}, {"nul", QString::fromLatin1("a\0b", 3)},
                           {"at", "@home"}, {"hex digit after an escape", QString::fromLatin1("\x01" "af")}};
        QTest::newRow("binary and typed values")
            << QVariantMap{{"bytes", QByteArray("\0\xff ab", 5)},
                           {"rect", QRect(1, 2, 3, 4)},
                           {"size", QSize(5, 6)},
                           {"date", QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC)},
                           {"uuid", QUuid("{67c8770b-44f1-410a-ab9a-f9b5446f13ee}")}};
    }
    // The text is Qt's own, byte for byte, and Qt reads it back to the same values.
    void sameTextAsQtWrites()
    {
        QFETCH(QVariantMap, values);
        QTemporaryDir dir;
        const QString native = dir.filePath("native.conf");
        const QString checked = dir.filePath("checked.conf");
        {
            QSettings qt(native, QSettings::IniFormat);
            const std::shared_ptr<SettingsStore> ours = SettingsStore::forFile(checked);
            for (auto it = values.cbegin(); it != values.cend(); ++it) {
                qt.setValue(it.key(), it.value());
                ours->setValue(it.key(), it.value());
            }
            QVERIFY(ours->save());
        }
        QCOMPARE(contents(checked), contents(native));
        // Read from a file Qt has not seen: for one it wrote, Qt answers from memory.
        const QString copy = dir.filePath("copy.conf");
        QVERIFY(QFile::copy(native, copy));
        const std::shared_ptr<SettingsStore> back = SettingsStore::forFile(native);
        const QSettings qtBack(copy, QSettings::IniFormat);
        QCOMPARE(back->allKeys(), qtBack.allKeys());
        for (const QString& key : qtBack.allKeys()) QCOMPARE(back->value(key), qtBack.value(key));
    }

    // Reading and saving write no other file: no copy beside the settings, none
    // in shared memory.
    void noOtherFileHoldsTheText()
    {
        QTemporaryDir dir;
        const QStringList sharedBefore = QDir("/dev/shm").entryList({"tovrin*"}, QDir::AllEntries);
        const QString path = dir.filePath("Tovrin.conf");
        {
            Preferences prefs(SettingsStore::forFile(path));
            prefs.setLanguage("de");
            prefs.setSounds(false);
        }
        Preferences again(SettingsStore::forFile(path));
        QCOMPARE(again.language(), QString("de"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"Tovrin.conf"});
        QCOMPARE(QDir("/dev/shm").entryList({"tovrin*"}, QDir::AllEntries), sharedBefore);
    }

    // Files of the same size and time, read one after another through copies
    // that may get the same path: each reads as itself.
    void eachFileReadsAsItself()
    {
        QTemporaryDir dir;
        const QDateTime time = QDateTime::currentDateTimeUtc().addSecs(-60);
        QStringList paths;
        for (const char* language : {"de", "fr", "es"}) {
            const QString path = dir.filePath(QString::fromLatin1(language) + ".conf");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("[General]\nlanguage=") + language + '\n');
            QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
            paths.append(path);
        }
        for (const QString& path : paths)
            QCOMPARE(SettingsStore::forFile(path)->value("language").toString() + ".conf", QFileInfo(path).fileName());
    }

    // No file for settings without keys: removing a key that was never saved
    // is nothing to report.
    void nothingToSaveIsNoFailure()
    {
        QTemporaryDir dir;
        const std::shared_ptr<SettingsStore> settings = SettingsStore::forFile(dir.filePath("Tovrin.conf"));
        settings->remove("whisperFolder.whisper-small");
        QVERIFY(settings->save());
        QVERIFY(!QFile::exists(dir.filePath("Tovrin.conf")));
    }

    // Another program saves the same file between two saves of ours (the
    // headless run beside the window, an older version): each keeps the keys
    // the other changed, and the last save of a key wins.
    void anotherProgramsKeysAreKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Tovrin.conf");
        const std::shared_ptr<SettingsStore> ours = SettingsStore::forFile(path);
        ours->setValue("language", "de");
        ours->setValue("sounds", false);
        QVERIFY(ours->save());
        {
            QSettings other(path, QSettings::IniFormat);
            other.setValue("whisperFolder.base", "/models/base");
            other.setValue("sounds", true);
        }
        ours->setValue("language", "fr");
        ours->remove("aiModel");
        QVERIFY(ours->save());
        QCOMPARE(ours->value("whisperFolder.base").toString(), QString("/models/base"));
        QCOMPARE(ours->value("sounds").toString(), QString("true"));
        // The file's own text: a QSettings in this process could answer from
        // Qt's cache, which takes a file of the same size written within the
        // filesystem's clock tick for unchanged.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::optional<QSettings::SettingsMap> after = IniText::decode(file.readAll(), dir.path());
        QVERIFY(after);
        QCOMPARE(after->value("language").toString(), QString("fr"));
        QCOMPARE(after->value("whisperFolder.base").toString(), QString("/models/base"));
        QCOMPARE(after->value("sounds").toString(), QString("true"));
    }

    // Every part of the program that opens the file shares one store: a value
    // one part sets is the value every other reads and saves.
    void oneStorePerFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Tovrin.conf");
        const std::shared_ptr<SettingsStore> first = SettingsStore::forFile(path);
        first->setValue("pane", "history");
        const std::shared_ptr<SettingsStore> second = SettingsStore::forFile(dir.path() + "/./Tovrin.conf");
        QCOMPARE(second.get(), first.get());
        second->setValue("language", "de");
        QVERIFY(first->save());
        QCOMPARE(contents(path), QByteArray("[General]\nlanguage=de\npane=history\n"));
    }

    void failedSaveKeepsTheSettings_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("full filesystem") << true;
        QTest::newRow("file-size limit") << false;
    }
    void failedSaveKeepsTheSettings()
    {
        QFETCH(bool, fullDisk);
        SmallTmpfs disk;
        QTemporaryDir dir;
        if (fullDisk) TOVRIN_REQUIRE_TMPFS(disk);
        const QString path = (fullDisk ? disk.path() : dir.path()) + "/Tovrin.conf";
        Preferences prefs(SettingsStore::forFile(path));
        prefs.setLanguage("de");
        const QByteArray before = contents(path);
        QVERIFY(before.contains("language=de"));

        QSignalSpy failed(&prefs, &Preferences::saveFailed);
        {
            std::optional<FileSizeLimit> limit;
            if (fullDisk) QVERIFY(disk.fill());
            else limit.emplace(8);
            prefs.setLanguage("fr");
        }
        QCOMPARE(contents(path), before);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(), QString("Couldn't save the settings"));

        disk.makeRoom();
        prefs.setLanguage("es");
        QVERIFY(contents(path).contains("language=es"));
        QCOMPARE(failed.size(), 1);  // a later save that works is not reported
    }
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
