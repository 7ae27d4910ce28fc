/*
 * Serves one request per connection. Each socket keeps its own shared buffer, which grows with
 * every read and is parsed again in full each time. Once a whole request has arrived, serve()
 * records it, emits requestReceived and asks the handler for a response, or uses a 404 when no
 * handler is set. It then writes the reply with Connection: close, unless the response asks for it
 * to be cut short, sent slowly in pieces, or never sent. A "served" property on the socket stops a
 * second request on the same connection from being answered.
 */
#include "support/LoopbackHttpServer.h"

#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Codes not listed here get the placeholder reason "Status"; a non-empty Response::reason always
// takes precedence.
QByteArray reasonFor(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Parses one request out of `data`; returns false while it is incomplete.
bool parseRequest(const QByteArray& data, LoopbackHttpServer::Request& request)
{
    // Nothing is parsed until the blank line that ends the headers has arrived; method and path
    // are the first two space-separated words of the request line, and missing words become empty.
    const qsizetype headerEnd = data.indexOf("\r\n\r\n");
    if (headerEnd < 0) return false;
    const QList<QByteArray> lines = data.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request = {};
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Lines with no colon, or with a colon in first place, are skipped rather than failing the
        // parse.
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        // The last Content-Length line wins; with none, or with a non-numeric value, the length is
        // 0 and the body is empty.
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) length = value.toLongLong();
    }
    const QByteArray body = data.mid(headerEnd + 4);
    // Extra bytes are dropped: with Content-Length: 5 and 8 bytes after the headers, only the
    // first 5 become the body.
    if (body.size() < length) return false;
    request.body = body.left(length);
    return true;
}

// Sends one 64 KiB piece, then schedules the next on a timer whose context is the socket, so later
// pieces are dropped if the socket is deleted. For example, a 150000-byte body goes out as 65536,
// 65536 and 18928 bytes, with two pauses between them, followed by an orderly disconnect.
void writeBody(QTcpSocket* socket, const QByteArray& body, int offset, int delayMs)
{
    constexpr int piece = 64 * 1024;
    if (socket->state() != QAbstractSocket::ConnectedState) return;
    socket->write(body.mid(offset, piece));
    if (offset + piece >= body.size()) {
        socket->disconnectFromHost();
        return;
    }
    QTimer::singleShot(delayMs, socket, [=] { writeBody(socket, body, offset + piece, delayMs); });
}

}  // namespace

// Returns the first match or an empty array, so an absent header looks the same as an empty one;
// hasHeader tells the two apart.
QByteArray LoopbackHttpServer::Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

bool LoopbackHttpServer::Request::hasHeader(const QByteArray& name) const
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler, QObject* parent)
    : QObject(parent), m_server(std::make_unique<QTcpServer>()), m_handler(std::move(handler))
{
    // Port 0 lets the system choose a free port, which port() reports afterwards.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &LoopbackHttpServer::accept);
}

// The QSslServer gets its TLS configuration before it starts listening, and is then stored behind
// the QTcpServer pointer so accept() treats both kinds alike.
LoopbackHttpServer::LoopbackHttpServer(Handler handler, const QSslConfiguration& tls, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_tls(true)
{
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(tls);
    m_server = std::move(server);
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &LoopbackHttpServer::accept);
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

quint16 LoopbackHttpServer::port() const { return m_server->serverPort(); }

QUrl LoopbackHttpServer::url(const QString& path) const
{
    const QString scheme = m_tls ? QStringLiteral("https") : QStringLiteral("http");
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port()).arg(path));
}

LoopbackHttpServer::Response LoopbackHttpServer::json(int status, const QByteArray& body)
{
    Response response;
    response.status = status;
    response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    response.body = body;
    return response;
}

void LoopbackHttpServer::accept()
{
    // Drains every pending connection. Parenting each socket to this object ends it with the
    // server at the latest, while disconnected schedules an earlier deletion.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        // The buffer lives as long as the lambda, so a request split across several reads is
        // reassembled here.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            serve(socket, *buffer);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackHttpServer::serve(QTcpSocket* socket, const QByteArray& buffered)
{
    Request request;
    // Data arriving after the one answered request is ignored, and so is a request that is still
    // incomplete.
    if (socket->property("served").toBool() || !parseRequest(buffered, request)) return;
    socket->setProperty("served", true);
    // The request is recorded and signalled before the handler runs, so tests see it even when the
    // response is silent.
    m_requests.append(request);
    emit requestReceived(request);
    Response notFound;
    notFound.status = 404;
    const Response response = m_handler ? m_handler(request) : notFound;
    // A silent response writes nothing and leaves the socket open until the client gives up or the
    // server is destroyed.
    if (response.silent) return;

    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                      (response.reason.isEmpty() ? reasonFor(response.status) : response.reason) + "\r\n";
    for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
    // announcedLength can promise more or fewer bytes than are sent, for example 1000 announced
    // with a 10-byte body.
    const qint64 length = response.announcedLength >= 0 ? response.announcedLength : response.body.size();
    head += "Content-Length: " + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
    socket->write(head);

    QByteArray body = response.body;
    // The socket writes that many body bytes, flushes, then aborts for an abrupt reset instead of
    // an orderly close; a value of 0 sends the headers only.
    if (response.cutAfterBytes >= 0) {
        socket->write(body.left(response.cutAfterBytes));
        socket->flush();
        socket->abort();
        return;
    }
    if (response.chunkDelayMs > 0) {
        writeBody(socket, body, 0, response.chunkDelayMs);
        return;
    }
    socket->write(body);
    socket->disconnectFromHost();
}
