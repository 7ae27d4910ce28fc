// The controller's AI service: the key is read for every request, off the GUI
// thread, so a key changed or removed in the keyring takes effect at once.
#include "app/adapters/ServiceAdapters.h"
#include "services/ai/AIPolisher.h"
#include "support/LoopbackHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTest>
#include <QThread>

namespace {

// Builds a chat-completions reply with one choice whose assistant message holds the given text, in
// compact JSON; the loopback server sends it for every request.
QByteArray chatReply(const QString& content)
{
    const QJsonObject message{{"role", "assistant"}, {"content", content}};
    return QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{{"index", 0}, {"message", message}}}}})
        .toJson(QJsonDocument::Compact);
}

// Makes a callback-taking call blocking: it runs the call, then lets qWaitFor spin the event loop
// for up to 20 seconds until the callback has stored a result. On timeout it returns a failure
// whose text matches no expected outcome, so the comparison fails.
Result<QString> await(const std::function<void(TextCallback)>& call)
{
    std::optional<Result<QString>> result;
    call([&result](Result<QString> r) { result = std::move(r); });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 20000))
        return Result<QString>::failure(QStringLiteral("(no result within the test's wait)"));
    return *result;
}

}  // namespace

class TestPolisherAI : public QObject {
    Q_OBJECT
private slots:
    void eachRequestReadsTheKeyAfresh_data()
    {
        QTest::addColumn<QStringList>("keys");       // what the keyring holds at each request
        QTest::addColumn<QStringList>("outcomes");   // the reply, or the error
        QTest::addColumn<QByteArrayList>("headers");  // Authorization of each request sent
        QTest::newRow("changed between requests")
            << QStringList{"sk-1", "sk-2"} << QStringList{"ok", "ok"}
            << QByteArrayList{"Bearer sk-1", "Bearer sk-2"};
        // With the key removed, the second polish fails with the not-set-up error before any
        // request is made, so only one Authorization header reaches the server.
        QTest::newRow("removed between requests")
            << QStringList{"sk-1", ""} << QStringList{"ok", "AI cleanup isn't set up."}
            << QByteArrayList{"Bearer sk-1"};
    }
    void eachRequestReadsTheKeyAfresh()
    {
        QFETCH(QStringList, keys);
        QFETCH(QStringList, outcomes);
        QFETCH(QByteArrayList, headers);
        LoopbackHttpServer server([](const LoopbackHttpServer::Request&) {
            return LoopbackHttpServer::json(200, chatReply(QStringLiteral("ok")));
        });

        QMutex lock;
        QString stored;
        QList<QThread*> readers;
        // PolisherAI gets two functions: one builds the polisher settings pointing at the loopback
        // server with an empty key, the other reads the key per provider. The reader appends its
        // thread under the mutex because it runs off the test's thread.
        PolisherAI ai([&server] { return AIPolisher{AIProvider::openai, server.url("/v1").toString(), "gpt-test", {}}; },
                      [&](AIProvider provider) {
                          QMutexLocker locker(&lock);
                          readers.append(QThread::currentThread());
                          return provider == AIProvider::openai ? stored : QString();
                      });
        QVERIFY(ai.isConfigured());  // the key is not looked at here

        for (qsizetype i = 0; i < keys.size(); ++i) {
            {
                // The new key is stored under the same lock the reader takes, so the reader thread
                // never sees a half-written value.
                QMutexLocker locker(&lock);
                stored = keys[i];
            }
            const Result<QString> result = await([&](TextCallback done) {
                ai.polish(QStringLiteral("hello"), Mode::builtIns()[2], {}, std::move(done));
            });
            // A successful result is compared by its text, a failed one by its error, so one list
            // of outcomes covers both.
            QCOMPARE(result.ok() ? *result.value : result.error, outcomes[i]);
        }
        QByteArrayList sent;
        for (const auto& request : server.requests()) sent.append(request.header("Authorization"));
        QCOMPARE(sent, headers);
        // One key read per polish, including the one that ended without a request, shows that the
        // key is read for each request and not cached.
        QCOMPARE(readers.size(), keys.size());
        for (QThread* reader : readers) QVERIFY(reader != QThread::currentThread());
    }
};

QTEST_GUILESS_MAIN(TestPolisherAI)
#include "tst_polisherai.moc"
