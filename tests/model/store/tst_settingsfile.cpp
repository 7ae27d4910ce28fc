// The settings file: saved through a checked format that writes Qt's own INI
// text, so a full disk never replaces the settings with a short file.
#include "app/Preferences.h"
#include "model/store/SettingsFile.h"
#include "support/FileSizeLimit.h"
#include "support/SmallTmpfs.h"

#include <QFile>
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
    void sameTextAsQtWrites()
    {
        QTemporaryDir dir;
        const QVariantMap values{{"language", "de"},
                                 {"sounds", false},
                                 {"aiBaseURL", "http://localhost:11434/v1?a=b;c"},
                                 {"aiModel", QString::fromUtf8("mödel \"x\"\n\\")},
                                 {"whisperFolder.base", "/home/ann/Models/base"},
                                 {"group/key with spaces", 3}};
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
        QSettings back(native, SettingsFile::format());
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            QCOMPARE(back.value(it.key()).toString(), it.value().toString());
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
