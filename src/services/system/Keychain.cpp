#include "services/system/Keychain.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QtDebug>
#include <atomic>
#include <functional>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {
// How long a caller waits for the keyring. Generous, because the desktop may
// be asking the user to unlock it.
constexpr int answerTimeoutMs = 25000;

struct Outcome {
    QKeychain::Error error = QKeychain::OtherError;
    QString message;
    QByteArray data;
};

// QtKeychain's jobs are asynchronous. They run on a thread of their own, with
// its own event loop, while the caller waits on a semaphore.
class KeychainThread {
public:
    static KeychainThread* instance()
    {
        static KeychainThread* thread = [] {
            auto* created = new KeychainThread;
            qAddPostRoutine(stop);
            return created;
        }();
        return thread;
    }

    // Runs the job that `make` creates on the keychain thread and waits for it.
    // Nothing when it did not finish in time.
    std::optional<Outcome> run(std::function<QKeychain::Job*()> make)
    {
        struct Pending {
            QSemaphore done;
            Outcome outcome;
        };
        auto pending = std::make_shared<Pending>();
        {
            QMutexLocker lock(&m_startLock);
            if (!m_thread.isRunning()) m_thread.start();  // stopped with an earlier application object
        }
        QMetaObject::invokeMethod(
            m_context,
            [pending, make = std::move(make)] {
                QKeychain::Job* job = make();
                job->setAutoDelete(true);
                job->setInsecureFallback(false);
                QObject::connect(job, &QKeychain::Job::finished, [pending](QKeychain::Job* finished) {
                    pending->outcome.error = finished->error();
                    pending->outcome.message = finished->errorString();
                    if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
                        pending->outcome.data = read->binaryData();
                    pending->done.release();
                });
                job->start();
            },
            Qt::QueuedConnection);
        if (!pending->done.tryAcquire(1, answerTimeoutMs)) return std::nullopt;
        return pending->outcome;
    }

private:
    KeychainThread()
    {
        m_thread.setObjectName(QStringLiteral("tovrin.keychain"));
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        m_thread.start();
    }

    // When the application object goes away: let the thread end. If a job
    // still hangs there, the thread is left to the end of the process.
    static void stop()
    {
        KeychainThread* self = instance();
        self->m_thread.quit();
        self->m_thread.wait(QDeadlineTimer(2000));
    }

    QMutex m_startLock;
    QThread m_thread;
    QObject* m_context = nullptr;
};

// Logged once while the keyring fails; a key read or written again ends that.
// (Finding no key, or removing one, is no proof: a keyring without any
// collection answers those too.)
std::atomic<bool> failing{false};

void noteFailure(const QString& message)
{
    if (failing.exchange(true)) return;
    qWarning().noquote() << QStringLiteral("Tovrin: the keyring did not answer; API keys are not stored: ") + message;
}

void noteSuccess() { failing.store(false); }

// Runs one job; nothing (logged) when the keyring failed, or did not answer.
// `acceptable` is the one error that still counts as an answer.
std::optional<Outcome> answer(std::function<QKeychain::Job*()> make, QKeychain::Error acceptable)
{
    if (!QCoreApplication::instance()) {
        noteFailure(QStringLiteral("no application object"));
        return std::nullopt;
    }
    const auto outcome = KeychainThread::instance()->run(std::move(make));
    if (!outcome) {
        noteFailure(QStringLiteral("no answer within %1 s").arg(answerTimeoutMs / 1000));
        return std::nullopt;
    }
    if (outcome->error != QKeychain::NoError && outcome->error != acceptable) {
        noteFailure(outcome->message.isEmpty() ? QStringLiteral("error %1").arg(outcome->error) : outcome->message);
        return std::nullopt;
    }
    return outcome;
}

QString serviceName() { return Keychain::service; }

}  // namespace

QString Keychain::apiKeyAccount(AIProvider provider) { return QStringLiteral("apiKey.") + rawValue(provider); }

std::optional<QString> Keychain::read(const QString& account)
{
    const auto outcome = answer(
        [account] {
            auto* job = new QKeychain::ReadPasswordJob(serviceName());
            job->setKey(account);
            return job;
        },
        QKeychain::EntryNotFound);
    if (!outcome) return std::nullopt;
    if (outcome->error == QKeychain::EntryNotFound) return QString();
    noteSuccess();
    // Read afresh every time: the user may change or remove a key in the
    // keyring while Tovrin runs.
    return QString::fromUtf8(outcome->data);
}

QString Keychain::get(const QString& account) { return read(account).value_or(QString()); }

bool Keychain::set(const QString& text, const QString& account)
{
    if (text.isEmpty()) {
        return answer(
                   [account] {
                       auto* job = new QKeychain::DeletePasswordJob(serviceName());
                       job->setKey(account);
                       return job;
                   },
                   QKeychain::EntryNotFound)
            .has_value();
    }
    const bool written = answer(
                             [account, text] {
                                 auto* job = new QKeychain::WritePasswordJob(serviceName());
                                 job->setKey(account);
                                 job->setTextData(text);
                                 return job;
                             },
                             QKeychain::NoError)
                             .has_value();
    if (written) noteSuccess();
    return written;
}
