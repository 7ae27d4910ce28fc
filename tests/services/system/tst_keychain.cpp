// test-needs: keyring
#include "app/Preferences.h"
#include "services/system/Keychain.h"
#include "support/LogCapture.h"

#include <QProcess>
#include <QSignalSpy>
#include <qt6keychain/keychain.h>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// What another Secret Service client sees: secret-tool, by the item's attributes.
QStringList storedItems(const QString& account)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), {QStringLiteral("search"), QStringLiteral("--all"),
                                                QStringLiteral("--unlock"), QStringLiteral("server"),
                                                QString(Keychain::service), QStringLiteral("user"), account});
    if (!tool.waitForFinished(20000)) return {QStringLiteral("secret-tool did not finish")};
    QStringList secrets;
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("secret = "))) secrets.append(line.mid(9));
    return secrets;
}
}  // namespace

class TestKeychain : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) QFAIL("no session bus: run under with-services.sh");
    }

    void aNeverWrittenAccountIsEmpty()
    {
        QCOMPARE(Keychain::get(QStringLiteral("apiKey.never")), QString());
        QCOMPARE(Keychain::read(QStringLiteral("apiKey.never")), std::optional<QString>(QString()));
    }

    void setGetOverwriteAndDelete()
    {
        LogCapture log;
        const QString account = Keychain::apiKeyAccount(AIProvider::anthropic);
        QCOMPARE(account, QStringLiteral("apiKey.anthropic"));

        QVERIFY(Keychain::set(QStringLiteral("sk-ant-first"), account));
        QCOMPARE(Keychain::get(account), QStringLiteral("sk-ant-first"));
        QCOMPARE(storedItems(account), QStringList{QStringLiteral("sk-ant-first")});

        QVERIFY(Keychain::set(QStringLiteral("sk-ant-second"), account));
        QCOMPARE(Keychain::get(account), QStringLiteral("sk-ant-second"));
        QCOMPARE(storedItems(account), QStringList{QStringLiteral("sk-ant-second")});  // one item

        QVERIFY(Keychain::set(QString(), account));
        QCOMPARE(Keychain::get(account), QString());
        QCOMPARE(Keychain::read(account), std::optional<QString>(QString()));
        QCOMPARE(storedItems(account), QStringList());

        QVERIFY(Keychain::set(QString(), account));  // removing nothing is fine
        QCOMPARE(log.lines(), QStringList());
    }

    void accountsAreSeparate()
    {
        const QString openai = Keychain::apiKeyAccount(AIProvider::openai);
        const QString anthropic = Keychain::apiKeyAccount(AIProvider::anthropic);
        QVERIFY(Keychain::set(QStringLiteral("sk-openai"), openai));
        QVERIFY(Keychain::set(QStringLiteral("sk-anthropic"), anthropic));
        QVERIFY(Keychain::set(QString(), anthropic));
        QCOMPARE(Keychain::get(openai), QStringLiteral("sk-openai"));
        QCOMPARE(Keychain::get(anthropic), QString());
        QVERIFY(Keychain::set(QString(), openai));
    }

    void textIsKeptAsUtf8()
    {
        const QString text = QStringLiteral("clé-日本-🔑 with spaces");
        QVERIFY(Keychain::set(text, QStringLiteral("apiKey.unicode")));
        QCOMPARE(Keychain::get(QStringLiteral("apiKey.unicode")), text);
        QCOMPARE(storedItems(QStringLiteral("apiKey.unicode")), QStringList{text});
        QVERIFY(Keychain::set(QString(), QStringLiteral("apiKey.unicode")));
    }

    void aKeyStoredByAnotherClientIsRead()
    {
        QProcess tool;
        tool.start(QStringLiteral("secret-tool"),
                   {QStringLiteral("store"), QStringLiteral("--label=Tovrin"), QStringLiteral("server"),
                    QString(Keychain::service), QStringLiteral("user"), QStringLiteral("apiKey.other"),
                    QStringLiteral("type"), QStringLiteral("plaintext"), QStringLiteral("xdg:schema"),
                    QStringLiteral("org.qt.keychain")});
        QVERIFY(tool.waitForStarted());
        tool.write("sk-from-elsewhere");
        tool.closeWriteChannel();
        QVERIFY(tool.waitForFinished(20000));
        QCOMPARE(tool.exitCode(), 0);
        QCOMPARE(Keychain::get(QStringLiteral("apiKey.other")), QStringLiteral("sk-from-elsewhere"));
        QVERIFY(Keychain::set(QString(), QStringLiteral("apiKey.other")));
        QCOMPARE(storedItems(QStringLiteral("apiKey.other")), QStringList());
    }

    // The settings read the provider's key from the keyring for the AI polisher.
    void thePolisherGetsTheStoredKey()
    {
        QTemporaryDir dir;
        Preferences preferences(SettingsStore::forFile(dir.filePath("Tovrin.conf")));
        preferences.setAiProvider(AIProvider::openai);
        QVERIFY(Keychain::set(QStringLiteral("sk-for-the-polisher"), QStringLiteral("apiKey.openai")));
        QCOMPARE(preferences.polisher().apiKey, QStringLiteral("sk-for-the-polisher"));
        QVERIFY(preferences.polisher().isConfigured());
        QVERIFY(Keychain::set(QString(), QStringLiteral("apiKey.openai")));
        QCOMPARE(preferences.polisher().apiKey, QString());
    }

    // A key changed or removed in the keyring by another program while
    // Tovrin runs is what the next read gives: nothing is remembered.
    void readsFollowTheKeyring_data()
    {
        QTest::addColumn<QString>("replacement");  // empty: removed
        QTest::newRow("changed elsewhere") << "sk-new";
        QTest::newRow("removed elsewhere") << "";
    }
    void readsFollowTheKeyring()
    {
        QFETCH(QString, replacement);
        const QString account = QStringLiteral("apiKey.stale");
        QVERIFY(Keychain::set(QStringLiteral("sk-old"), account));
        QCOMPARE(Keychain::get(account), QStringLiteral("sk-old"));
        if (replacement.isEmpty()) {
            QProcess tool;
            tool.start(QStringLiteral("secret-tool"), {QStringLiteral("clear"), QStringLiteral("server"),
                                                        QString(Keychain::service), QStringLiteral("user"), account});
            QVERIFY(tool.waitForFinished(20000));
            QCOMPARE(storedItems(account), QStringList());
        } else {
            // Another client of the keyring, not through Keychain::set.
            auto* job = new QKeychain::WritePasswordJob(QString(Keychain::service));
            job->setKey(account);
            job->setTextData(replacement);
            QSignalSpy finished(job, &QKeychain::Job::finished);
            job->start();
            QVERIFY(finished.wait(20000));
            QCOMPARE(storedItems(account), QStringList{replacement});
        }
        QCOMPARE(Keychain::get(account), replacement);
        QVERIFY(Keychain::set(QString(), account));
    }

    // The caller waits without running its event loop: nothing queued on its
    // thread (a timer, a finished recording) runs during a keychain call.
    void waitingRunsNothingElseOnTheCallersThread()
    {
        bool fired = false;
        QTimer::singleShot(0, this, [&] { fired = true; });
        QVERIFY(Keychain::set(QStringLiteral("sk-wait"), QStringLiteral("apiKey.wait")));
        QCOMPARE(Keychain::get(QStringLiteral("apiKey.wait")), QStringLiteral("sk-wait"));
        QVERIFY(Keychain::set(QString(), QStringLiteral("apiKey.wait")));
        QVERIFY(!fired);
        QTRY_VERIFY(fired);
    }
};

QTEST_GUILESS_MAIN(TestKeychain)
#include "tst_keychain.moc"
