#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QUrl>
#include <functional>
#include <memory>

// A small HTTP/1.1 server on 127.0.0.1 for tests: each request is parsed and
// handed to a handler, which answers it. It speaks just enough HTTP for Qt
// Network (Content-Length bodies, one request per connection). Given a TLS
// configuration (see TestCertificate), it speaks HTTPS instead.
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path;  // with the query
        QList<QPair<QByteArray, QByteArray>> headers;  // as received, in order
        QByteArray body;

        QByteArray header(const QByteArray& name) const;  // first value, case-insensitive name
        bool hasHeader(const QByteArray& name) const;
    };

    struct Response {
        int status = 200;
        QByteArray reason;  // derived from the status when empty
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // Test behaviours:
        bool silent = false;        // never answer (the connection stays open)
        int cutAfterBytes = -1;     // close the connection after this many body bytes
        int chunkDelayMs = 0;       // write the body in 64 KiB pieces with this pause between them
        qint64 announcedLength = -1;  // Content-Length to send instead of the body's size
    };

    using Handler = std::function<Response(const Request&)>;

    explicit LoopbackHttpServer(Handler handler, QObject* parent = nullptr);
    LoopbackHttpServer(Handler handler, const QSslConfiguration& tls, QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    quint16 port() const;
    QUrl url(const QString& path = QStringLiteral("/")) const;  // http(s)://127.0.0.1:<port><path>
    const QList<Request>& requests() const { return m_requests; }
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    static Response json(int status, const QByteArray& body);

signals:
    void requestReceived(const LoopbackHttpServer::Request& request);

private:
    void accept();
    void serve(class QTcpSocket* socket, const QByteArray& buffered);

    std::unique_ptr<QTcpServer> m_server;
    Handler m_handler;
    bool m_tls = false;
    QList<Request> m_requests;
};
