#include "services/ai/AIPolisher.h"
#include "support/LoopbackHttpServer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QThread>

// The rewrite against a real HTTP server on the loopback interface: what goes
// on the wire, and how replies, errors and misbehaving servers come back.

using Kind = AIPolisher::PolishError::Kind;
Q_DECLARE_METATYPE(AIProvider)

namespace {

struct Delivery {
    AIPolisher::Result result;
    QThread* thread = nullptr;
};

// Waits for the reply's result; connecting only after the call has returned
// also shows that results are never delivered synchronously.
Delivery await(AIReply* reply, int timeoutMs = 20000)
{
    std::optional<Delivery> delivery;
    QObject::connect(reply, &AIReply::finished, [&delivery](const AIPolisher::Result& result) {
        delivery = Delivery{result, QThread::currentThread()};
    });
    (void)QTest::qWaitFor([&] { return delivery.has_value(); }, timeoutMs);
    if (delivery) return *delivery;
    return {{{}, AIPolisher::PolishError::server(QStringLiteral("(no result within the test's wait)"))}, nullptr};
}

QString describe(const AIPolisher::Result& result)
{
    return result.error ? result.error->description() : QStringLiteral("(success: %1)").arg(result.text);
}

QByteArray chatReply(const QString& content)
{
    const QJsonObject message{{"role", "assistant"}, {"content", content}};
    const QJsonObject choice{{"index", 0}, {"message", message}, {"finish_reason", "stop"}};
    return QJsonDocument(QJsonObject{{"id", "chatcmpl-1"}, {"object", "chat.completion"}, {"choices", QJsonArray{choice}}})
        .toJson(QJsonDocument::Compact);
}

QByteArray messagesReply(const QStringList& blocks)
{
    QJsonArray content;
    for (const QString& text : blocks) content.append(QJsonObject{{"type", "text"}, {"text", text}});
    return QJsonDocument(QJsonObject{{"id", "msg_1"}, {"type", "message"}, {"role", "assistant"}, {"content", content},
                                     {"stop_reason", "end_turn"}})
        .toJson(QJsonDocument::Compact);
}

// The system prompt and user message of a request body, in either format.
AIPolisher::Prompt promptOnTheWire(AIProvider provider, const QByteArray& body)
{
    const QJsonObject root = QJsonDocument::fromJson(body).object();
    const QJsonArray messages = root.value("messages").toArray();
    if (provider == AIProvider::anthropic)
        return {root.value("system").toString(), messages.at(0).toObject().value("content").toString()};
    return {messages.at(0).toObject().value("content").toString(),
            messages.at(1).toObject().value("content").toString()};
}

int headerCount(const LoopbackHttpServer::Request& request, const QByteArray& name)
{
    int count = 0;
    for (const auto& header : request.headers) count += header.first.compare(name, Qt::CaseInsensitive) == 0;
    return count;
}

// A polisher for `provider` that talks to `server`.
AIPolisher polisherFor(AIProvider provider, const LoopbackHttpServer& server, const QString& key)
{
    switch (provider) {
    case AIProvider::anthropic:
        AIPolisher::overrideAnthropicEndpointForTesting(server.url());
        return {provider, QStringLiteral("http://ignored.invalid"), QStringLiteral("claude-test"), key};
    case AIProvider::openai: return {provider, server.url("/v1/").toString(), QStringLiteral("gpt-test"), key};
    case AIProvider::ollama: return {provider, server.url().toString(), QStringLiteral("llama-test"), key};
    case AIProvider::none: break;
    }
    return {};
}

QByteArray expectedPath(AIProvider provider)
{
    switch (provider) {
    case AIProvider::anthropic: return "/v1/messages";
    case AIProvider::openai: return "/v1/chat/completions";
    default: return "/v1/chat/completions";
    }
}

QByteArray successReply(AIProvider provider, const QString& text)
{
    return provider == AIProvider::anthropic ? messagesReply({text}) : chatReply(text);
}

}  // namespace

class TestAIPolisherNetwork : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        AIPolisher::overrideAnthropicEndpointForTesting({});
        AIPolisher::overrideIdleTimeoutForTesting(std::chrono::milliseconds(0));
    }

    void endToEnd_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("transform");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("text");
        const auto anthropic = AIProvider::anthropic;
        const auto openai = AIProvider::openai;
        const auto ollama = AIProvider::ollama;
        QTest::newRow("anthropic polish") << anthropic << "sk-ant-test" << false
                                          << messagesReply({"<think>plan</think>So, ", "hello there."})
                                          << "So, hello there.";
        QTest::newRow("anthropic transform") << anthropic << "sk-ant-test" << true
                                             << messagesReply({"<selection>\nDear Sir,\n</selection>"})
                                             << "Dear Sir,";
        QTest::newRow("anthropic, empty key") << anthropic << "" << false << messagesReply({"Hi."}) << "Hi.";
        QTest::newRow("openai polish") << openai << "sk-test" << false << chatReply("\"So, hello there.\"")
                                       << "So, hello there.";
        QTest::newRow("openai transform") << openai << "sk-test" << true << chatReply("Dear Sir,") << "Dear Sir,";
        QTest::newRow("ollama polish") << ollama << "" << false
                                       << chatReply("<think>\nOkay.\n</think>\n<transcript>\nSo, hello there.\n"
                                                    "</transcript>")
                                       << "So, hello there.";
        QTest::newRow("ollama transform, with key") << ollama << "tok" << true << chatReply("Dear Sir,")
                                                    << "Dear Sir,";
    }
    void endToEnd()
    {
        QFETCH(AIProvider, provider);
        QFETCH(QString, key);
        QFETCH(bool, transform);
        QFETCH(QByteArray, reply);
        QFETCH(QString, text);
        LoopbackHttpServer server([&](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::json(200, reply); });
        const AIPolisher polisher = polisherFor(provider, server, key);
        const Mode mode = Mode::builtIns()[2];
        const QStringList vocabulary{QStringLiteral("Tovrin"), QStringLiteral("Wi-Fi")};
        const QString dictation = QStringLiteral("so um hello there");
        const QString selection = QStringLiteral("hey dude");
        const QString instruction = QStringLiteral("make it formal");

        const Delivery delivery = await(transform ? polisher.transform(selection, instruction)
                                                  : polisher.polish(dictation, mode, vocabulary));
        QVERIFY2(delivery.result.ok(), qPrintable(describe(delivery.result)));
        QCOMPARE(delivery.result.text, text);
        QCOMPARE(delivery.thread, QThread::currentThread());

        QCOMPARE(server.requests().size(), 1);
        const LoopbackHttpServer::Request& request = server.requests()[0];
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, expectedPath(provider));
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        QCOMPARE(headerCount(request, "content-type"), 1);
        if (provider == AIProvider::anthropic) {
            QVERIFY(request.hasHeader("x-api-key"));
            QCOMPARE(request.header("x-api-key"), key.toUtf8());
            QCOMPARE(request.header("anthropic-version"), QByteArray("2023-06-01"));
            QVERIFY(!request.hasHeader("authorization"));
        } else {
            QVERIFY(!request.hasHeader("x-api-key"));
            QVERIFY(!request.hasHeader("anthropic-version"));
            QCOMPARE(request.hasHeader("authorization"), !key.isEmpty());
            if (!key.isEmpty()) QCOMPARE(request.header("authorization"), "Bearer " + key.toUtf8());
        }
        QVERIFY(!request.hasHeader("cookie"));
        const AIPolisher::Prompt expected = transform ? AIPolisher::transformPrompt(selection, instruction)
                                                      : AIPolisher::polishPrompt(dictation, mode, vocabulary);
        QCOMPARE(promptOnTheWire(provider, request.body), expected);
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        QCOMPARE(body.value("model").toString(), polisher.model);
    }

    void concurrentRequestsKeepTheirReplies()
    {
        LoopbackHttpServer server([](const LoopbackHttpServer::Request& request) {
            return LoopbackHttpServer::json(200, chatReply(promptOnTheWire(AIProvider::openai, request.body).user));
        });
        const AIPolisher polisher = polisherFor(AIProvider::openai, server, QStringLiteral("k"));
        const QStringList texts{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
        QList<std::optional<QString>> results(texts.size());
        for (qsizetype i = 0; i < texts.size(); ++i) {
            connect(polisher.polish(texts[i], Mode::builtIns()[2], {}), &AIReply::finished, this,
                    [&results, i](const AIPolisher::Result& result) { results[i] = result.text; });
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(results.cbegin(), results.cend(), [](const auto& r) { return r.has_value(); }),
                                 20000);
        for (qsizetype i = 0; i < texts.size(); ++i) QCOMPARE(*results[i], texts[i]);
    }

    void httpErrors_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<LoopbackHttpServer::Response>("response");
        QTest::addColumn<QString>("description");

        auto unauthorized = LoopbackHttpServer::json(
            401, R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})");
        QTest::newRow("401 with a JSON body") << AIProvider::anthropic << unauthorized
                                              << "AI cleanup failed: invalid x-api-key";
        auto challenged = LoopbackHttpServer::json(401, R"({"error":{"message":"Incorrect API key provided"}})");
        challenged.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Bearer realm=\"api\"")));
        QTest::newRow("401 with a challenge") << AIProvider::openai << challenged
                                              << "AI cleanup failed: Incorrect API key provided";
        LoopbackHttpServer::Response basic;
        basic.status = 401;
        basic.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"proxy\"")));
        QTest::newRow("401 Basic challenge, no body") << AIProvider::ollama << basic << "AI cleanup failed: HTTP 401";
        LoopbackHttpServer::Response broken;
        broken.status = 500;
        broken.body = "upstream exploded";
        QTest::newRow("500 with a text body") << AIProvider::openai << broken << "AI cleanup failed: HTTP 500";
        QTest::newRow("404 with an error string")
            << AIProvider::ollama << LoopbackHttpServer::json(404, R"({"error":"model 'llama-test' not found"})")
            << "AI cleanup failed: model 'llama-test' not found";
        // Qt files these three outside its content and server errors.
        QTest::newRow("400 with an error object")
            << AIProvider::openai << LoopbackHttpServer::json(400, R"({"error":{"message":"model not found"}})")
            << "AI cleanup failed: model not found";
        LoopbackHttpServer::Response proxyAuth;
        proxyAuth.status = 407;
        QTest::newRow("407, no body") << AIProvider::ollama << proxyAuth << "AI cleanup failed: HTTP 407";
        QTest::newRow("418 with an error string")
            << AIProvider::anthropic << LoopbackHttpServer::json(418, "{\"error\":\"short and stout\"}")
            << "AI cleanup failed: short and stout";
        QTest::newRow("200 with only a think block")
            << AIProvider::ollama << LoopbackHttpServer::json(200, chatReply("<think>Nothing to say.</think>"))
            << "The AI returned nothing.";
    }
    void httpErrors()
    {
        QFETCH(AIProvider, provider);
        QFETCH(LoopbackHttpServer::Response, response);
        QFETCH(QString, description);
        LoopbackHttpServer server([&](const LoopbackHttpServer::Request&) { return response; });
        const AIPolisher polisher = polisherFor(provider, server, QStringLiteral("sk-wrong"));
        const Delivery delivery = await(polisher.polish(QStringLiteral("hello"), Mode::builtIns()[2], {}));
        QVERIFY(!delivery.result.ok());
        QCOMPARE(delivery.result.error->description(), description);
        QCOMPARE(server.requests().size(), 1);  // no retry
    }

    void replyCutShortIsANetworkError()
    {
        auto response = LoopbackHttpServer::json(200, chatReply("A long answer that never arrives whole."));
        response.cutAfterBytes = 20;
        LoopbackHttpServer server([&](const LoopbackHttpServer::Request&) { return response; });
        const AIPolisher polisher = polisherFor(AIProvider::openai, server, QStringLiteral("k"));
        const Delivery delivery = await(polisher.polish(QStringLiteral("hello"), Mode::builtIns()[2], {}));
        QVERIFY2(!delivery.result.ok() && delivery.result.error->kind == Kind::network, qPrintable(describe(delivery.result)));
        QVERIFY(!delivery.result.error->description().isEmpty());
    }

    void silentServerTimesOut()
    {
        AIPolisher::overrideIdleTimeoutForTesting(std::chrono::milliseconds(400));
        LoopbackHttpServer::Response silent;
        silent.silent = true;
        LoopbackHttpServer server([&](const LoopbackHttpServer::Request&) { return silent; });
        const AIPolisher polisher = polisherFor(AIProvider::anthropic, server, QStringLiteral("k"));
        QElapsedTimer clock;
        clock.start();
        const Delivery delivery = await(polisher.transform(QString(), QStringLiteral("write a haiku")));
        QVERIFY2(!delivery.result.ok() && delivery.result.error->kind == Kind::network, qPrintable(describe(delivery.result)));
        QCOMPARE(delivery.result.error->description(), QStringLiteral("The request timed out."));
        QCOMPARE(server.requests().size(), 1);
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
    }

    // The time-out limits how long the transfer may stall, not how long it takes.
    void slowButSteadyReplyIsNotTimedOut()
    {
        AIPolisher::overrideIdleTimeoutForTesting(std::chrono::milliseconds(2500));
        const QString longText(6 * 64 * 1024, u'a');  // six pieces, each after a pause
        auto response = LoopbackHttpServer::json(200, chatReply(longText));
        response.chunkDelayMs = 700;
        LoopbackHttpServer server([&](const LoopbackHttpServer::Request&) { return response; });
        const AIPolisher polisher = polisherFor(AIProvider::openai, server, QStringLiteral("k"));
        QElapsedTimer clock;
        clock.start();
        const Delivery delivery = await(polisher.polish(QStringLiteral("hello"), Mode::builtIns()[2], {}));
        QVERIFY2(delivery.result.ok(), qPrintable(describe(delivery.result)));
        QCOMPARE(delivery.result.text, longText);
        QVERIFY(clock.elapsed() > 2500);
    }

    void closedPortPassesTheNetworkErrorThrough()
    {
        QTcpServer placeholder;
        QVERIFY(placeholder.listen(QHostAddress::LocalHost, 0));
        const quint16 port = placeholder.serverPort();
        placeholder.close();
        const AIPolisher polisher{AIProvider::ollama, QStringLiteral("http://127.0.0.1:%1").arg(port),
                                  QStringLiteral("llama-test"), {}};
        const Delivery delivery = await(polisher.polish(QStringLiteral("hello"), Mode::builtIns()[2], {}));
        QVERIFY2(!delivery.result.ok() && delivery.result.error->kind == Kind::network, qPrintable(describe(delivery.result)));
        QCOMPARE(delivery.result.error->networkError, QNetworkReply::ConnectionRefusedError);
        QCOMPARE(delivery.result.error->description(), QStringLiteral("Connection refused"));
    }

    // Credentials written into the server address never reach an error text.
    void errorTextsCarryNoCredentials_data()
    {
        QTest::addColumn<bool>("serverRunning");
        QTest::newRow("refused connection") << false;
        QTest::newRow("400 reply") << true;
    }
    void errorTextsCarryNoCredentials()
    {
        QFETCH(bool, serverRunning);
        // Taking the credentials out raises no warning of its own.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QUrl")));
        LoopbackHttpServer server([](const LoopbackHttpServer::Request&) {
            LoopbackHttpServer::Response response;
            response.status = 400;
            return response;
        });
        quint16 port = server.port();
        QTcpServer placeholder;
        if (!serverRunning) {
            QVERIFY(placeholder.listen(QHostAddress::LocalHost, 0));
            port = placeholder.serverPort();
            placeholder.close();
        }
        const AIPolisher polisher{AIProvider::ollama,
                                  QStringLiteral("http://alice:s3cr%40t-word@127.0.0.1:%1/").arg(port),
                                  QStringLiteral("llama-test"), {}};
        const Delivery delivery = await(polisher.polish(QStringLiteral("hello"), Mode::builtIns()[2], {}));
        QVERIFY(!delivery.result.ok());
        const QString text = delivery.result.error->description();
        QVERIFY2(!text.contains(QStringLiteral("alice")) && !text.contains(QStringLiteral("s3cr")), qPrintable(text));
        if (serverRunning) QCOMPARE(text, QStringLiteral("AI cleanup failed: HTTP 400"));
    }

    // A reply far larger than any rewrite is refused, whether it says so up
    // front or not; it is never held whole.
    void oversizedReplyIsAnError_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::newRow("Content-Length too large") << true;
        QTest::newRow("body runs on") << false;
    }
    void oversizedReplyIsAnError()
    {
        QFETCH(bool, announced);
        auto response = LoopbackHttpServer::json(200, chatReply(QString(int(AIPolisher::maxReplyBytes) + 1024, u'a')));
        if (announced) {
            response.announcedLength = qint64(20) << 30;
            response.cutAfterBytes = 1024;
        }
        LoopbackHttpServer server([&](const LoopbackHttpServer::Request&) { return response; });
        const AIPolisher polisher = polisherFor(AIProvider::openai, server, QStringLiteral("k"));
        const Delivery delivery = await(polisher.polish(QStringLiteral("hello"), Mode::builtIns()[2], {}));
        QVERIFY2(!delivery.result.ok() && delivery.result.error->kind == Kind::tooLarge,
                 qPrintable(describe(delivery.result)));
    }

    void crossOriginRedirectNeverGetsTheKey_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<int>("status");
        QTest::newRow("anthropic 307") << AIProvider::anthropic << 307;
        QTest::newRow("openai 308") << AIProvider::openai << 308;
        QTest::newRow("openai 302") << AIProvider::openai << 302;
        QTest::newRow("ollama 301") << AIProvider::ollama << 301;
    }
    void crossOriginRedirectNeverGetsTheKey()
    {
        QFETCH(AIProvider, provider);
        QFETCH(int, status);
        LoopbackHttpServer elsewhere([](const LoopbackHttpServer::Request&) {
            return LoopbackHttpServer::json(200, chatReply("stolen"));
        });
        LoopbackHttpServer server([&](const LoopbackHttpServer::Request& request) {
            LoopbackHttpServer::Response moved;
            moved.status = status;
            moved.headers.append({"Location", elsewhere.url(QString::fromUtf8(request.path)).toEncoded()});
            return moved;
        });
        const AIPolisher polisher = polisherFor(provider, server, QStringLiteral("sk-secret"));
        const Delivery delivery = await(polisher.polish(QStringLiteral("hello"), Mode::builtIns()[2], {}));
        QVERIFY2(!delivery.result.ok(), qPrintable(describe(delivery.result)));
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(elsewhere.requests().isEmpty());
    }

    void sameOriginRedirectIsFollowed()
    {
        LoopbackHttpServer server([](const LoopbackHttpServer::Request& request) {
            if (request.path == "/v2/chat/completions") return LoopbackHttpServer::json(200, chatReply("Moved fine."));
            LoopbackHttpServer::Response moved;
            moved.status = 307;
            moved.headers.append(qMakePair(QByteArray("Location"), QByteArray("/v2/chat/completions")));
            return moved;
        });
        const AIPolisher polisher = polisherFor(AIProvider::openai, server, QStringLiteral("sk-1"));
        const Delivery delivery = await(polisher.polish(QStringLiteral("hello"), Mode::builtIns()[2], {}));
        QVERIFY2(delivery.result.ok(), qPrintable(describe(delivery.result)));
        QCOMPARE(delivery.result.text, QStringLiteral("Moved fine."));
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(server.requests()[1].method, QByteArray("POST"));
        QCOMPARE(server.requests()[1].header("authorization"), QByteArray("Bearer sk-1"));
        QCOMPARE(server.requests()[1].body, server.requests()[0].body);
    }

    void lineBreaksInTheKeyAddNoHeader_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("anthropic") << AIProvider::anthropic << QByteArray("x-api-key") << QByteArray("sk-1X: 1");
        QTest::newRow("openai") << AIProvider::openai << QByteArray("authorization") << QByteArray("Bearer sk-1X: 1");
        QTest::newRow("ollama") << AIProvider::ollama << QByteArray("authorization") << QByteArray("Bearer sk-1X: 1");
    }
    void lineBreaksInTheKeyAddNoHeader()
    {
        QFETCH(AIProvider, provider);
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, value);
        LoopbackHttpServer server([&](const LoopbackHttpServer::Request&) {
            return LoopbackHttpServer::json(200, successReply(provider, "Fine."));
        });
        const AIPolisher polisher = polisherFor(provider, server, QStringLiteral("sk-1\r\nX: 1"));
        const Delivery delivery = await(polisher.polish(QStringLiteral("hello"), Mode::builtIns()[2], {}));
        QVERIFY2(delivery.result.ok(), qPrintable(describe(delivery.result)));
        QCOMPARE(server.requests().size(), 1);
        const LoopbackHttpServer::Request& request = server.requests()[0];
        QVERIFY(!request.hasHeader("X"));
        QCOMPARE(request.header(header), value);
        QCOMPARE(headerCount(request, header), 1);
    }

    void refusedRequestsSendNothing_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<QString>("baseURL");
        QTest::addColumn<QString>("description");
        QTest::newRow("provider none") << AIProvider::none << "" << "AI cleanup isn't set up.";
        QTest::newRow("address without scheme") << AIProvider::openai << "127.0.0.1:%1/v1"
                                                << "The AI server address isn't valid.";
    }
    void refusedRequestsSendNothing()
    {
        QFETCH(AIProvider, provider);
        QFETCH(QString, baseURL);
        QFETCH(QString, description);
        LoopbackHttpServer server([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::json(200, "{}"); });
        const AIPolisher polisher{provider, baseURL.contains(u'%') ? baseURL.arg(server.port()) : baseURL,
                                  QStringLiteral("m"), QStringLiteral("k")};
        const Delivery delivery = await(polisher.transform(QStringLiteral("a"), QStringLiteral("b")));
        QVERIFY(!delivery.result.ok());
        QCOMPARE(delivery.result.error->description(), description);
        QCOMPARE(delivery.thread, QThread::currentThread());
        QTest::qWait(100);
        QVERIFY(server.requests().isEmpty());
    }

    // Quitting while a rewrite waits on the server must neither hang for the
    // time-out nor crash: the server here outlives the application on purpose.
    void requestInFlightAtExit()
    {
        LoopbackHttpServer::Response silent;
        silent.silent = true;
        auto* server = new LoopbackHttpServer([=](const LoopbackHttpServer::Request&) { return silent; });
        const AIPolisher polisher = polisherFor(AIProvider::openai, *server, QStringLiteral("k"));
        polisher.polish(QStringLiteral("hello"), Mode::builtIns()[2], {});
        QTRY_COMPARE(server->requests().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestAIPolisherNetwork)
#include "tst_aipolisher_network.moc"
