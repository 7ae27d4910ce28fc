// The program's wiring at start-up, without a display: "-demo" keeps
// everything in memory, a normal start loads and prunes the library.
#include "app/AppRuntime.h"
#include "app/Preferences.h"
#include "app/Updater.h"
#include "model/store/DataFolder.h"
#include "model/store/Library.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using Phase = AppState::Phase;

class TestAppRuntime : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void demoTouchesNoFile();
    void normalStartLoadsAndPrunes();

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
    QCOMPARE(runtime.library().appRules(), AppRule::defaults());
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
    QCOMPARE(runtime.library().history().size(), 1);
    QCOMPARE(runtime.library().history().first().text, QStringLiteral("recent"));
    QVERIFY(!runtime.state().accessibilityGranted());  // no keyboard access offscreen
    QCOMPARE(runtime.state().phase(), Phase::idle());
}

QTEST_MAIN(TestAppRuntime)
#include "tst_appruntime.moc"
