// The settings file: saved through a checked format that writes Qt's own INI
// text, so a full disk never replaces the settings with a short file.
#include "app/Preferences.h"
#include "model/store/SettingsFile.h"
#include "support/FileSizeLimit.h"
#include "support/SmallTmpfs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRect>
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
            QSettings ours(checked, SettingsFile::format());
            for (auto it = values.cbegin(); it != values.cend(); ++it) {
                qt.setValue(it.key(), it.value());
                ours.setValue(it.key(), it.value());
            }
        }
        QCOMPARE(contents(checked), contents(native));
        const QSettings back(native, SettingsFile::format());
        const QSettings qtBack(native, QSettings::IniFormat);
        QCOMPARE(back.allKeys(), qtBack.allKeys());
        for (const QString& key : qtBack.allKeys()) QCOMPARE(back.value(key), qtBack.value(key));
    }

    // Reading and saving write no other file: no copy beside the settings, none
    // in shared memory.
    void noOtherFileHoldsTheText()
    {
        QTemporaryDir dir;
        const QStringList sharedBefore = QDir("/dev/shm").entryList({"tovrin*"}, QDir::AllEntries);
        const QString path = dir.filePath("Tovrin.conf");
        {
            Preferences prefs(std::make_unique<QSettings>(path, SettingsFile::format()));
            prefs.setLanguage("de");
        }
        Preferences again(std::make_unique<QSettings>(path, SettingsFile::format()));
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
        for (const QString& path : paths) {
            const QSettings settings(path, SettingsFile::format());
            QCOMPARE(settings.value("language").toString() + ".conf", QFileInfo(path).fileName());
        }
    }

    // Qt writes no file for settings without keys: removing a key that was
    // never saved is nothing to report.
    void nothingToSaveIsNoFailure()
    {
        QTemporaryDir dir;
        QSettings settings(dir.filePath("Tovrin.conf"), SettingsFile::format());
        settings.remove("whisperFolder.whisper-small");
        const SettingsFile::SaveCheck check(settings);
        settings.sync();
        QVERIFY(!check.failed());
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
        Preferences prefs(std::make_unique<QSettings>(path, SettingsFile::format()));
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
