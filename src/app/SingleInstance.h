#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

// One Tovrin per user. The first instance holds a lock file and listens on a
// local socket in the user's private runtime folder; a later start finds the
// lock taken, asks the first instance to come forward, and exits.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `folder`: where the lock and the socket live; by default the user's
    // runtime folder ($XDG_RUNTIME_DIR), which only the user can enter.
    explicit SingleInstance(const QString& folder = QString(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this is the first instance (it then listens for later ones).
    // False when another one runs; it has been asked to show its window.
    bool claim();

signals:
    // A later start asked this instance to bring its main window forward.
    void activationRequested();

private:
    bool notifyRunningInstance();
    void listen();

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};
