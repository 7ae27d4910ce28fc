#include "app/SingleInstance.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
const QByteArray activateMessage = "activate\n";
constexpr int answerTimeoutMs = 2000;  // a first instance may still be starting
}  // namespace

namespace {

// A folder this process may create files in, made (owner only) when missing.
bool isWritableFolder(const QString& path)
{
    if (path.isEmpty()) return false;
    if (!QFileInfo::exists(path)) {
        if (!QDir().mkpath(path)) return false;
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return ::access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
}

QString chosenFolder(const QString& folder, const QString& fallback)
{
    const QString preferred =
        folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : folder;
    if (isWritableFolder(preferred)) return preferred;
    const QString other = fallback.isEmpty()
                              ? QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                                    QStringLiteral("/Tovrin")
                              : fallback;
    if (!isWritableFolder(other)) return preferred;  // nothing better: the lock and socket do what they can
    qInfo().noquote() << "Tovrin: the runtime folder" << preferred << "cannot be written; keeping one instance through"
                      << other;
    return other;
}

}  // namespace

SingleInstance::SingleInstance(const QString& folder, const QString& fallback, QObject* parent)
    : QObject(parent), m_folder(chosenFolder(folder, fallback))
{
}

SingleInstance::~SingleInstance()
{
    m_server.close();
    if (m_lockFd >= 0) ::close(m_lockFd);  // releases the lock
}

bool SingleInstance::claim()
{
    const QByteArray path = QFile::encodeName(QDir(m_folder).filePath(QStringLiteral("tovrin.lock")));
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);  // a read-only folder
    if (fd < 0) {
        // Without a lock only the socket can tell whether another instance runs.
        qWarning().noquote() << "Tovrin: cannot open the instance lock" << QString::fromLocal8Bit(path) << "("
                             << QString::fromLocal8Bit(std::strerror(errno)) << "); going by the socket alone";
        if (notifyRunningInstance()) return false;
        listen();
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_lockFd = fd;
        // The process id is only for people looking; the lock itself is what counts.
        if (::ftruncate(fd, 0) == 0) {
            const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
            [[maybe_unused]] const ssize_t written = ::write(fd, pid.constData(), size_t(pid.size()));
        }
        listen();
        return true;
    }
    ::close(fd);
    if (notifyRunningInstance()) return false;
    qWarning().noquote() << "Tovrin: another instance is running but did not answer";
    m_exitStatus = 1;
    return false;
}

bool SingleInstance::notifyRunningInstance()
{
    const QString path = QDir(m_folder).filePath(QStringLiteral("tovrin.socket"));
    const QDeadlineTimer deadline(answerTimeoutMs);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(path);
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) break;
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);  // not listening yet: the instance is still starting
    }
    socket.write(activateMessage);
    const bool sent = socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())));
    socket.disconnectFromServer();
    return sent;
}

void SingleInstance::listen()
{
    const QString path = QDir(m_folder).filePath(QStringLiteral("tovrin.socket"));
    QLocalServer::removeServer(path);  // left behind by an instance that crashed; we hold the lock
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(path)) {
        qWarning().noquote() << "Tovrin: cannot listen for later starts:" << m_server.errorString();
        return;
    }
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Only the one known message counts; anything else is dropped.
                if (socket->bytesAvailable() < activateMessage.size()) return;
                if (socket->read(activateMessage.size()) == activateMessage) emit activationRequested();
                socket->disconnectFromServer();
            });
        }
    });
}

#include "moc_SingleInstance.cpp"
