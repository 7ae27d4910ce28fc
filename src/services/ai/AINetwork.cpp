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
        connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
    }

signals:
    void done(const AIPolisher::Result& result);

private:
    void finish(QNetworkReply* reply)
    {
        emit done(read(reply));
        deleteLater();
    }

    AIPolisher::Result read(QNetworkReply* reply) const
    {
        const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
        const QNetworkReply::NetworkError error = reply->error();
        if (error == QNetworkReply::NoError || (status > 0 && isHttpStatusError(error)))
            return AIPolisher::readReply(m_provider, status, reply->readAll());
        // Only the transfer time-out cancels a request: nothing else aborts one.
        if (error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError)
            return {{}, AIPolisher::PolishError::network(error, QStringLiteral("The request timed out."))};
        return {{}, AIPolisher::PolishError::network(error, reply->errorString())};
    }

    // Errors that only restate the HTTP status of a complete reply.
    static bool isHttpStatusError(QNetworkReply::NetworkError error)
    {
        return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
               (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
    }

    AIProvider m_provider;
    AIPolisher::WireRequest m_request;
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
