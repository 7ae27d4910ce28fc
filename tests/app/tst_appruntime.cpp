// The program's wiring at start-up, without a display: "-demo" keeps
// everything in memory, a normal start loads and prunes the library.
#include "app/AppRuntime.h"
#include "app/Preferences.h"
#include "app/Updater.h"
#include "model/store/DataFolder.h"
#include "model/store/Library.h"
#include "services/speech/SpeechEngine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using Phase = AppState::Phase;

class TestAppRuntime : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void demoTouchesNoFile();
    void normalStartLoadsAndPrunes();
    void failedSaveReachesTheUser();
    void oddSettingsFileIsSetAside();

private:
    // One folder for the whole run: the program finds its data folder once.
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestAppRuntime::initTestCase()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("XDG_DATA_HOME", m_home->filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home->filePath("config").toUtf8());
    QCoreApplication::setOrganizationName("Tovrin");
    QCoreApplication::setApplicationName("Tovrin");
}

void TestAppRuntime::demoTouchesNoFile()
{
    AppRuntime runtime(Launch{true, std::nullopt});
    QCOMPARE(runtime.library().history().size(), 16);
    QCOMPARE(runtime.library().dictionary().size(), 4);
    QCOMPARE(runtime.library().snippets().size(), 3);
    // The demo's own rules, as the sample content shipped them.
    QCOMPARE(runtime.library().appRules().size(), 8);
    QCOMPARE(runtime.library().appRules().front(), AppRule::claude());
    QCOMPARE(runtime.library().appRules().at(1).bundleID, QStringLiteral("com.apple.mail"));
    QVERIFY(runtime.state().micGranted());
    QVERIFY(runtime.state().accessibilityGranted());  // shown as granted, even offscreen
    QVERIFY(!runtime.updater().isEnabled());

    // A later edit stays in memory too.
    runtime.library().setSnippets({});
    QTest::qWait(50);
    const QDir data(m_home->filePath("data/Tovrin"));
    const QStringList files = data.exists() ? data.entryList(QDir::Files) : QStringList();
    QVERIFY2(!files.contains("history.json") && !files.contains("snippets.json"), qPrintable(files.join(", ")));
}

void TestAppRuntime::normalStartLoadsAndPrunes()
{
    {
        QSettings settings;
        settings.setValue("retention", "week");
    }
    {
        Library seed(false);
        TranscriptEntry old;
        old.text = "old";
        old.date = QDateTime::currentDateTimeUtc().addDays(-8);
        TranscriptEntry recent;
        recent.text = "recent";
        seed.setHistory({recent, old});
    }
    AppRuntime runtime(Launch{});
    QTRY_VERIFY(runtime.library().isHistoryLoaded());  // read while the window comes up
    QCOMPARE(runtime.library().history().size(), 1);
    QCOMPARE(runtime.library().history().first().text, QStringLiteral("recent"));
    QVERIFY(!runtime.state().accessibilityGranted());  // no keyboard access offscreen
    QCOMPARE(runtime.state().phase(), Phase::idle());
}

// A list that cannot be saved shows in the engine's last error, which the
// window shows in its alert.
void TestAppRuntime::failedSaveReachesTheUser()
{
    AppRuntime runtime(Launch{});
    QTRY_VERIFY(runtime.library().isHistoryLoaded());
    runtime.library().waitForSaves();
    const QString history = runtime.library().folder() + "/history.json";
    QVERIFY(QFile::remove(history));
    QVERIFY(QDir().mkdir(history));  // not a file: the save is refused
    TranscriptEntry entry;
    entry.text = "kept in memory";
    entry.date = QDateTime::currentDateTimeUtc();
    runtime.library().add(entry, HistoryRetention::forever);
    QTRY_VERIFY2(runtime.engine().lastErrorText().startsWith("Couldn't save the history: "),
                 qPrintable(runtime.engine().lastErrorText()));
    runtime.library().waitForSaves();
    QVERIFY(QDir().rmdir(history));
}

// A settings file that is a FIFO would block the start for good.
void TestAppRuntime::oddSettingsFileIsSetAside()
{
    const QString folder = m_home->filePath("config/Tovrin");
    QDir().mkpath(folder);
    const QString conf = folder + "/Tovrin.conf";
    QFile::remove(conf);
    QCOMPARE(::mkfifo(QFile::encodeName(conf).constData(), 0600), 0);

    QElapsedTimer started;
    started.start();
    AppRuntime runtime(Launch{});
    QVERIFY2(started.elapsed() < 5000, qPrintable(QString::number(started.elapsed())));  // it hung for good
    const QStringList kept = QDir(folder).entryList({"unreadable-*-Tovrin.conf"}, QDir::System | QDir::Files);
    QCOMPARE(kept.size(), 1);
    struct stat info {};
    QVERIFY(::lstat(QFile::encodeName(conf).constData(), &info) != 0 || S_ISREG(info.st_mode));
}

QTEST_MAIN(TestAppRuntime)
#include "tst_appruntime.moc"
