#include "services/ai/AINetwork.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QThread>

namespace {

// Lives on the worker thread; parent of the network manager and of every
// request in flight.
class AIWorker : public QObject {
    Q_OBJECT
public:
    QNetworkAccessManager* network()
    {
        if (!m_network) m_network = new QNetworkAccessManager(this);
        return m_network;
    }

    // Drops the requests in flight (their callers hear nothing) before the manager.
    void shutdown()
    {
        for (QObject* child : children()) {
            if (child != m_network) delete child;
        }
        delete m_network;
        m_network = nullptr;
    }

private:
    QNetworkAccessManager* m_network = nullptr;
};

// One request on the worker thread.
class AIJob : public QObject {
    Q_OBJECT
public:
    AIJob(AIProvider provider, AIPolisher::WireRequest request)
        : m_provider(provider), m_request(std::move(request))
    {
    }

    void run(QNetworkAccessManager* network)
    {
        QNetworkRequest request(m_request.url);
        for (const auto& [name, value] : m_request.headers) request.setRawHeader(name, value);
        request.setTransferTimeout(int(m_request.idleTimeout.count()));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        QNetworkReply* reply = network->post(request, m_request.body);
        reply->setParent(this);
        connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] { limitSize(reply); });
        connect(reply, &QNetworkReply::downloadProgress, this, [this, reply] { limitSize(reply); });
        connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
    }

signals:
    void done(const AIPolisher::Result& result);

private:
    // A reply larger than any rewrite is refused as soon as it shows: by its
    // announced length, or by what has arrived.
    void limitSize(QNetworkReply* reply)
    {
        if (m_tooLarge) return;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced <= AIPolisher::maxReplyBytes && reply->bytesAvailable() <= AIPolisher::maxReplyBytes) return;
        m_tooLarge = true;
        reply->abort();  // emits finished
    }

    void finish(QNetworkReply* reply)
    {
        emit done(read(reply));
        deleteLater();
    }

    AIPolisher::Result read(QNetworkReply* reply) const
    {
        if (m_tooLarge) return {{}, AIPolisher::PolishError::tooLarge()};
        const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
        const QNetworkReply::NetworkError error = reply->error();
        // Every complete HTTP reply is read for its status and the service's
        // own message, whatever network error Qt files it under (400 and 418
        // come as "protocol" errors, 407 as a proxy error).
        if (error == QNetworkReply::NoError || (status > 0 && !isTransportError(error)))
            return AIPolisher::readReply(m_provider, status, reply->readAll());
        // Only the transfer time-out cancels a request: nothing else aborts one.
        if (error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError)
            return {{}, AIPolisher::PolishError::network(error, QStringLiteral("The request timed out."))};
        return {{}, AIPolisher::PolishError::network(error, withoutCredentials(reply->errorString(), reply->url()))};
    }

    // Failures of the connection itself (refused, closed, cut short, TLS,
    // time-out, proxy unreachable): the reply, if any, is not whole.
    static bool isTransportError(QNetworkReply::NetworkError error)
    {
        if (error == QNetworkReply::ProxyAuthenticationRequiredError) return false;  // a status (407)
        return error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
    }

    // Qt's error texts quote the address, user name and password included.
    static QString withoutCredentials(QString text, const QUrl& url)
    {
        const QUrl bare = url.adjusted(QUrl::RemoveUserInfo);
        // Whole addresses come in one of these two forms (a fully decoded
        // whole address is no URL form at all: QUrl refuses to make one).
        for (const QUrl::FormattingOptions format : {QUrl::FormattingOptions(QUrl::PrettyDecoded),
                                                    QUrl::FormattingOptions(QUrl::FullyEncoded)}) {
            text.replace(url.toString(format), bare.toString(format));
        }
        for (const QString& secret : {url.password(QUrl::FullyDecoded), url.password(QUrl::FullyEncoded),
                                      url.userName(QUrl::FullyDecoded), url.userName(QUrl::FullyEncoded)}) {
            if (secret.size() >= 3) text.replace(secret, QStringLiteral("…"));
        }
        return text;
    }

    AIProvider m_provider;
    AIPolisher::WireRequest m_request;
    bool m_tooLarge = false;
};

struct Runtime {
    QThread* thread = nullptr;
    AIWorker* worker = nullptr;
};

QMutex runtimeLock;
Runtime runtime;

void stopRuntime()
{
    QMutexLocker locker(&runtimeLock);
    if (!runtime.thread) return;
    QMetaObject::invokeMethod(runtime.worker, &AIWorker::shutdown, Qt::BlockingQueuedConnection);
    runtime.thread->quit();
    runtime.thread->wait();
    delete runtime.thread;
    runtime = {};
}

Runtime startedRuntime()
{
    QMutexLocker locker(&runtimeLock);
    if (!runtime.thread) {
        runtime.thread = new QThread;
        runtime.thread->setObjectName(QStringLiteral("Tovrin AI network"));
        runtime.worker = new AIWorker;
        runtime.worker->moveToThread(runtime.thread);
        QObject::connect(runtime.thread, &QThread::finished, runtime.worker, &QObject::deleteLater);
        runtime.thread->start();
        qAddPostRoutine(stopRuntime);
    }
    return runtime;
}

}  // namespace

void AINetwork::send(AIProvider provider, AIPolisher::WireRequest request, QObject* receiver,
                     std::function<void(const AIPolisher::Result&)> done)
{
    const Runtime started = startedRuntime();
    auto* job = new AIJob(provider, std::move(request));
    QObject::connect(job, &AIJob::done, receiver, std::move(done), Qt::QueuedConnection);
    job->moveToThread(started.thread);
    AIWorker* worker = started.worker;
    QMetaObject::invokeMethod(
        job,
        [job, worker] {
            job->setParent(worker);
            job->run(worker->network());
        },
        Qt::QueuedConnection);
}

#include "AINetwork.moc"
