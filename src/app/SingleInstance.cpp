#include "app/SingleInstance.h"

#include <QDebug>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {
const QByteArray activateMessage = "activate\n";
constexpr int connectTimeoutMs = 1000;
}  // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent),
      m_folder(folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : folder)
{
}

SingleInstance::~SingleInstance()
{
    m_server.close();
}

bool SingleInstance::claim()
{
    QDir().mkpath(m_folder);
    m_lock = std::make_unique<QLockFile>(QDir(m_folder).filePath(QStringLiteral("tovrin.lock")));
    m_lock->setStaleLockTime(0);  // a lock whose owner died is taken over
    if (m_lock->tryLock(100)) {
        listen();
        return true;
    }
    if (!notifyRunningInstance()) qWarning().noquote() << "Tovrin: another instance is running but did not answer";
    return false;
}

bool SingleInstance::notifyRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(QDir(m_folder).filePath(QStringLiteral("tovrin.socket")));
    if (!socket.waitForConnected(connectTimeoutMs)) return false;
    socket.write(activateMessage);
    const bool sent = socket.waitForBytesWritten(connectTimeoutMs);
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
