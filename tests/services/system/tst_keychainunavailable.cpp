// test-needs: dbus
// A session bus where no keyring answers (gnome-keyring may be started by the
// bus, but it cannot create or unlock a keyring without a prompt).
#include "services/system/Keychain.h"
#include "support/LogCapture.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

namespace {
const QByteArray secret = "sk-never-on-disk-7f3a9c";

// Every file under `root` that contains `text`.
QStringList filesContaining(const QString& root, const QByteArray& text)
{
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text)) found.append(file.fileName());
    }
    return found;
}
}  // namespace

class TestKeychainUnavailable : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) QFAIL("no session bus: run under with-services.sh");
        if (qEnvironmentVariableIsEmpty("TOVRIN_TEST_TMP")) QFAIL("no private HOME: run under with-services.sh");
    }

    void nothingIsStoredAndTheFailureIsLoggedOnce()
    {
        LogCapture log;
        const QString account = Keychain::apiKeyAccount(AIProvider::openai);

        QCOMPARE(Keychain::get(account), QString());
        // Either a failed read, or a keyring that answers it has nothing.
        QCOMPARE(Keychain::read(account).value_or(QString()), QString());
        QVERIFY(!Keychain::set(QString::fromLatin1(secret), account));
        QVERIFY(!Keychain::set(QString::fromLatin1(secret), Keychain::apiKeyAccount(AIProvider::anthropic)));
        Keychain::set(QString(), account);  // nothing to remove: may well succeed
        QCOMPARE(Keychain::get(account), QString());

        const QStringList lines = log.lines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QLatin1String("Tovrin: ")), qPrintable(lines.first()));
        QVERIFY(!lines.first().contains(QString::fromLatin1(secret)));

        QCOMPARE(filesContaining(qEnvironmentVariable("HOME"), secret), QStringList());
        QCOMPARE(filesContaining(qEnvironmentVariable("TOVRIN_TEST_TMP"), secret), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestKeychainUnavailable)
#include "tst_keychainunavailable.moc"
