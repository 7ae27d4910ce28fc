#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

// One Tovrin per user. The first instance holds a lock on a file and listens
// on a local socket in the user's private runtime folder; a later start finds
// the lock taken, asks the first instance to come forward, and exits.
//
// The lock is the system's advisory lock on the open file, which ends with
// the process that holds it: a lock file left behind by an instance that is
// gone, whatever it contains (nothing, garbage, another machine's process),
// is simply taken over.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `folder`: where the lock and the socket live; by default the user's
    // runtime folder ($XDG_RUNTIME_DIR), which only the user can enter. Where
    // that cannot be written (read-only, or not ours to write), `fallback`
    // takes its place: by default Tovrin's folder in the user's cache folder,
    // as other desktop programs do without a runtime folder. Every start
    // makes the same choice, so the guard holds in either place.
    explicit SingleInstance(const QString& folder = QString(), const QString& fallback = QString(),
                            QObject* parent = nullptr);

    // Where the lock and the socket live.
    QString folder() const { return m_folder; }
    ~SingleInstance() override;

    // True when this is the first instance (it then listens for later ones).
    // False when another one runs; it has been asked to show its window.
    bool claim();

    // After claim() returned false: 0 when the running instance was asked to
    // come forward, 1 when it could not be reached (said on the log).
    int exitStatus() const { return m_exitStatus; }

signals:
    // A later start asked this instance to bring its main window forward.
    void activationRequested();

private:
    bool notifyRunningInstance();
    void listen();

    QString m_folder;
    int m_lockFd = -1;
    int m_exitStatus = 0;
    QLocalServer m_server;
};
