// No session bus at all: the keyring cannot be reached, reads fail (which is
// not the same as "no key"), and nothing is stored anywhere.
#include "services/system/Keychain.h"
#include "support/LogCapture.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Each test runs with a private HOME and a session bus address pointing at a file no bus listens
// on, so every keychain call has to fail and nothing may fall back to disk.
class TestKeychainNoBus : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Set before any keychain call so config and data paths resolve inside the temporary HOME,
        // which the file scan below covers.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(".config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(".local/share")));
        // The socket path lies inside the empty temporary HOME, so connecting fails; clearing
        // DISPLAY leaves no graphical prompt to reach.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(m_home.filePath("no-bus")));
        qunsetenv("DISPLAY");
    }

    void readsFailAndWritesStoreNothing()
    {
        const QByteArray secret = "sk-nobus-41d8cd98";
        LogCapture log;
        // read gives nullopt for a failed read, while get hides that and returns an empty string.
        QCOMPARE(Keychain::read(QStringLiteral("apiKey.openai")), std::nullopt);
        QCOMPARE(Keychain::get(QStringLiteral("apiKey.openai")), QString());
        QVERIFY(!Keychain::set(QString::fromLatin1(secret), QStringLiteral("apiKey.openai")));
        QVERIFY(!Keychain::set(QString(), QStringLiteral("apiKey.openai")));
        // Four failing calls, one log line.
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().first().startsWith(QLatin1String("Tovrin: ")));

        QDirIterator it(m_home.path(), QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains(secret), qPrintable(file.fileName()));
        }
    }
};

QTEST_GUILESS_MAIN(TestKeychainNoBus)
#include "tst_keychainnobus.moc"
