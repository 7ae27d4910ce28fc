/*
 * Checks one OpenAI-style polish request end to end against a loopback HTTP server that answers
 * with a fixed chat-completion body. The reply is awaited by spinning the event loop. The test
 * then checks the polished text and exactly what reached the server: one request, on the
 * chat-completions path under the configured base URL, carrying a bearer token built from the
 * configured key.
 */
#include "services/AIPolisher.h"
#include "support/LoopbackHttpServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>
#include <QThread>

namespace {

// Keeps the event loop running until the reply's finished signal delivers a result or the timeout
// passes. A timeout returns an empty text with a server error "no reply", so a silent reply fails
// the caller's ok() check instead of hanging.
AIPolisher::Result await(AIReply* reply, int timeoutMs = 15000)
{
    std::optional<AIPolisher::Result> result;
    QObject::connect(reply, &AIReply::finished, [&result](const AIPolisher::Result& r) { result = r; });
    (void)QTest::qWaitFor([&] { return result.has_value(); }, timeoutMs);
    return result.value_or(AIPolisher::Result{{}, AIPolisher::PolishError::server(QStringLiteral("no reply"))});
}

}  // namespace

class TestAIPolisherNetwork : public QObject {
    Q_OBJECT
private slots:
    // The server answers every request with the same 200 JSON body, whatever path or body was
    // sent. The assertions on the recorded request are therefore what check the URL and headers
    // the polisher built.
    void openAIEndToEnd()
    {
        LoopbackHttpServer server([](const LoopbackHttpServer::Request&) {
            return LoopbackHttpServer::json(200, R"({"choices":[{"message":{"role":"assistant","content":"Hello there."}}]})");
        });
        // The base URL ends in "/v1", and the assertion below expects "/chat/completions" to be
        // appended after it.
        const AIPolisher polisher{AIProvider::openai, server.url(QStringLiteral("/v1")).toString(), QStringLiteral("m"), QStringLiteral("sk-1")};
        const AIPolisher::Result result = await(polisher.polish(QStringLiteral("hello there"), Mode::builtIns()[2], {}));
        QVERIFY2(result.ok(), qPrintable(result.error ? result.error->description() : QString()));
        QCOMPARE(result.text, QStringLiteral("Hello there."));
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests()[0].path, QByteArray("/v1/chat/completions"));
        QCOMPARE(server.requests()[0].header("Authorization"), QByteArray("Bearer sk-1"));
    }
};

QTEST_GUILESS_MAIN(TestAIPolisherNetwork)
#include "tst_aipolisher_network.moc"
