// test-needs: keyring
// The AI cleanup card against the real keyring (gnome-keyring) and a loopback
// AI server: what it shows per provider, when it writes keys, and the Test.
#include "app/Preferences.h"
#include "services/system/Keychain.h"
#include "support/LoopbackHttpServer.h"
#include "ui/kit/FittedLabel.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Label.h"
#include "ui/kit/Pill.h"
#include "ui/kit/Theme.h"
#include "ui/personalize/AICleanupCard.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString anthropicAccount = QStringLiteral("apiKey.anthropic");
const QString openaiAccount = QStringLiteral("apiKey.openai");

// The real keyring, with every write the card asks for noted.
struct CountingStore {
    QStringList writes;  // "<account>=<text>"
    bool failReads = false;
    bool failWrites = false;  // a keyring that refuses every key
    AICleanupCard::KeyStore store()
    {
        return {[this](const QString& account) -> std::optional<QString> {
                    if (failReads) return std::nullopt;
                    return Keychain::read(account);
                },
                [this](const QString& text, const QString& account) {
                    QMetaObject::invokeMethod(qApp, [this, text, account] { writes << account + u'=' + text; });
                    return !failWrites && Keychain::set(text, account);
                }};
    }
};

struct Fixture {
    QTemporaryDir dir;
    Preferences prefs{SettingsStore::forFile(dir.filePath(QStringLiteral("prefs.conf")))};
    CountingStore keys;
    std::unique_ptr<AICleanupCard> card;

    explicit Fixture(AIProvider provider, bool failReads = false)
    {
        prefs.setAiProvider(provider);
        keys.failReads = failReads;
        card = std::make_unique<AICleanupCard>(&prefs, keys.store());
        settle();
    }
    // Waits until the card's keyring calls have come back.
    void settle()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!card->keyLoading(), 20000);
        QTest::qWait(50);
        QCoreApplication::processEvents();
    }
    void typeKey(const QString& key)
    {
        card->keyField()->selectAll();
        if (key.isEmpty()) QTest::keyClick(card->keyField(), Qt::Key_Backspace);
        else QTest::keyClicks(card->keyField(), key);
        QSignalSpy idle(card.get(), &AICleanupCard::keyringIdle);
        QVERIFY(idle.wait(20000));
    }
    bool shown(QWidget* w) const { return !w->isHidden(); }
};
}  // namespace

class TestAICleanupCard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) QFAIL("no session bus: run under with-services.sh");
        Kit::initResources();
    }
    void init()
    {
        QVERIFY(Keychain::set({}, anthropicAccount));
        QVERIFY(Keychain::set({}, openaiAccount));
    }

    void fieldsAndStatusByProvider_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<bool>("model");
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("key");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<bool>("testEnabled");
        QTest::addColumn<QString>("modelPlaceholder");
        QTest::newRow("off") << AIProvider::none << false << false << false << "Off" << false << "";
        QTest::newRow("ollama") << AIProvider::ollama << true << true << false << "On" << true << "llama3.2";
        QTest::newRow("anthropic, no key") << AIProvider::anthropic << true << false << true << "Needs setup" << false
                                           << "claude-haiku-4-5-20251001";
        QTest::newRow("openai, no key") << AIProvider::openai << true << true << true << "Needs setup" << false
                                        << "gpt-4o-mini";
    }
    void fieldsAndStatusByProvider()
    {
        QFETCH(AIProvider, provider);
        QFETCH(bool, model);
        QFETCH(bool, server);
        QFETCH(bool, key);
        QFETCH(QString, pill);
        QFETCH(bool, testEnabled);
        QFETCH(QString, modelPlaceholder);
        Fixture f(provider);
        QCOMPARE(f.shown(f.card->modelField()), model);
        QCOMPARE(f.shown(f.card->serverField()), server);
        QCOMPARE(f.shown(f.card->keyField()), key);
        QCOMPARE(f.shown(f.card->testButton()->parentWidget()), provider != AIProvider::none);
        QCOMPARE(f.card->statusPill()->text(), pill);
        QCOMPARE(f.card->statusPill()->color(), pill == QLatin1String("On") ? Theme::whisper() : Theme::secondary());
        QCOMPARE(f.card->testButton()->isEnabled(), testEnabled);
        if (model) QCOMPARE(f.card->modelField()->placeholderText(), modelPlaceholder);
        QCOMPARE(f.card->keyField()->echoMode(), QLineEdit::Password);
        QCOMPARE(f.card->providerPicker()->currentText(), title(provider));
        QVERIFY(f.keys.writes.isEmpty());
    }

    void typedKeyIsStoredAndClearedKeyRemoved()
    {
        Fixture f(AIProvider::anthropic);
        f.typeKey(QStringLiteral("sk-ant-typed"));
        QCOMPARE(Keychain::get(anthropicAccount), QStringLiteral("sk-ant-typed"));
        QCOMPARE(f.card->statusPill()->text(), QStringLiteral("On"));
        QCOMPARE(f.card->statusPill()->color(), Theme::whisper());
        QVERIFY(f.card->testButton()->isEnabled());
        QCOMPARE(f.card->keyField()->displayText().contains(QStringLiteral("sk-ant")), false);

        f.typeKey(QString());
        QCOMPARE(Keychain::read(anthropicAccount), std::optional<QString>(QString()));
        QCOMPARE(f.card->statusPill()->text(), QStringLiteral("Needs setup"));
        QVERIFY(!f.card->testButton()->isEnabled());
    }

    void providerSwitchLoadsKeysAndWritesNone()
    {
        QVERIFY(Keychain::set(QStringLiteral("sk-ant-stored"), anthropicAccount));
        Fixture f(AIProvider::anthropic);
        QCOMPARE(f.card->apiKey(), QStringLiteral("sk-ant-stored"));
        QCOMPARE(f.card->keyField()->text(), QStringLiteral("sk-ant-stored"));
        f.prefs.setAiModel(QStringLiteral("claude-custom"));

        f.prefs.setAiProvider(AIProvider::openai);
        f.settle();
        QCOMPARE(f.card->keyField()->text(), QString());
        QCOMPARE(f.card->modelField()->text(), QString());  // the OpenAI model, none kept yet
        QCOMPARE(f.card->statusPill()->text(), QStringLiteral("Needs setup"));

        f.prefs.setAiProvider(AIProvider::anthropic);
        f.settle();
        QCOMPARE(f.card->keyField()->text(), QStringLiteral("sk-ant-stored"));
        QCOMPARE(f.prefs.aiModel(), QStringLiteral("claude-custom"));
        QCOMPARE(f.keys.writes, QStringList());
        QCOMPARE(Keychain::get(anthropicAccount), QStringLiteral("sk-ant-stored"));
    }

    void failedReadKeepsTheStoredKey()
    {
        QVERIFY(Keychain::set(QStringLiteral("sk-ant-keep"), anthropicAccount));
        Fixture f(AIProvider::anthropic, /*failReads=*/true);
        QCOMPARE(f.card->keyField()->text(), QString());
        QVERIFY(!f.card->keyringNote()->isHidden());
        QCOMPARE(f.card->statusPill()->text(), QStringLiteral("Needs setup"));
        f.prefs.setAiProvider(AIProvider::openai);
        f.settle();
        f.prefs.setAiProvider(AIProvider::anthropic);
        f.settle();
        f.card->loadKey();
        f.settle();
        QCOMPARE(f.keys.writes, QStringList());
        QCOMPARE(Keychain::get(anthropicAccount), QStringLiteral("sk-ant-keep"));

        // A key the user types replaces the stored one, in one write.
        f.typeKey(QStringLiteral("n"));
        QCOMPARE(f.keys.writes, QStringList{QStringLiteral("apiKey.anthropic=n")});
        QCOMPARE(Keychain::get(anthropicAccount), QStringLiteral("n"));
        QVERIFY(f.card->keyringNote()->isHidden());
    }

    // A key the keyring refuses is not stored: dictations would go without
    // the rewrite, and the card says so instead of "On".
    void refusedKeyIsNotReportedAsOn()
    {
        Fixture f(AIProvider::anthropic);
        f.keys.failWrites = true;
        f.typeKey(QStringLiteral("sk-ant-typed"));
        QCOMPARE(f.card->statusPill()->text(), QStringLiteral("Needs setup"));
        QVERIFY(!f.card->testButton()->isEnabled());
        QVERIFY(!f.card->polisher().isConfigured());
        QVERIFY(!f.card->keyringNote()->isHidden());
        QVERIFY(f.card->keyringNote()->text().contains(QStringLiteral("without the rewrite")));
        QCOMPARE(Keychain::get(anthropicAccount), QString());

        // Once a keyring takes it, the card is on.
        f.keys.failWrites = false;
        f.typeKey(QStringLiteral("sk-ant-again"));
        QCOMPARE(f.card->statusPill()->text(), QStringLiteral("On"));
        QVERIFY(f.card->testButton()->isEnabled());
        QVERIFY(f.card->keyringNote()->isHidden());
    }

    void testAgainstServer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("result");
        QTest::newRow("works") << 200
                               << QByteArray(R"({"choices":[{"message":{"role":"assistant","content":"So this is a test of the cleanup."}}]})")
                               << QStringLiteral("Works: “So this is a test of the cleanup.”");
        QTest::newRow("server error") << 401 << QByteArray(R"({"error":{"message":"Incorrect API key provided"}})")
                                      << QStringLiteral("Incorrect API key provided");
        QTest::newRow("long error without spaces")
            << 401 << QByteArray(R"({"error":{"message":")") + QByteArray(600, 'E') + QByteArray(R"("}})")
            << QString(40, u'E');
    }
    void testAgainstServer()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        LoopbackHttpServer server([&](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::json(status, body); });
        Fixture f(AIProvider::openai);
        f.prefs.setAiBaseURL(server.url(QStringLiteral("/v1")).toString());
        f.typeKey(QStringLiteral("sk-test"));
        f.card->resize(480, 400);
        f.card->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.card.get()));
        const QPoint place = f.card->testButton()->pos();
        f.card->testButton()->click();
        QVERIFY(f.card->testing());
        QCOMPARE(f.card->testButton()->text(), QStringLiteral("Testing…"));
        QVERIFY(!f.card->testButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!f.card->testing(), 20000);
        QVERIFY2(f.card->testResult().value_or(QString()).contains(result), qPrintable(*f.card->testResult()));
        QCOMPARE(f.card->resultLabel()->text(), *f.card->testResult());
        QCOMPARE(f.card->testButton()->text(), QStringLiteral("Test"));
        // The button stays where it was, and the result takes at most two lines beside it.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(f.card->testButton()->pos(), place);
        FittedLabel* resultLine = f.card->resultLabel();
        QVERIFY(resultLine->shownLines(resultLine->width()).size() <= 2);
        QVERIFY(resultLine->geometry().right() < resultLine->parentWidget()->width());
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(server.requests().first().body.contains("um so this is uh a test of the the cleanup"));
        QCOMPARE(server.requests().first().header("Authorization"), QByteArray("Bearer sk-test"));

        // A provider change clears the result line.
        f.prefs.setAiProvider(AIProvider::ollama);
        f.settle();
        QVERIFY(!f.card->testResult());
        QVERIFY(f.card->resultLabel()->isHidden());
    }

    void testAgainstUnreachableServer()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        Fixture f(AIProvider::ollama);
        f.prefs.setAiBaseURL(QStringLiteral("http://127.0.0.1:%1").arg(port));
        f.card->testButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!f.card->testing(), 20000);
        QVERIFY(!f.card->testResult().value_or(QString()).isEmpty());
        QVERIFY(!f.card->testResult()->startsWith(QStringLiteral("Works")));
        QCOMPARE(f.card->testButton()->text(), QStringLiteral("Test"));
        QVERIFY(f.card->testButton()->isEnabled());
    }
};

QTEST_MAIN(TestAICleanupCard)
#include "tst_aicleanupcard.moc"
