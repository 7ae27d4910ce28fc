#pragma once

#include "app/UpdateFeed.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QTimer>
#include <QUrl>
#include <chrono>

class QNetworkAccessManager;
class SettingsStore;
struct Launch;

// Tovrin's own update check. It reads the feed (see UpdateFeed.h) from an
// address fixed when the program is built, compares the newest release with
// the running version and tells the interface what it found. Nothing is ever
// downloaded or run: an update is announced with its notes and its download
// page, which the user opens in the browser.
//
// Updates are possible in a run (`isEnabled`) when the build names a feed
// address, and the program was started neither with "-demo" nor with
// "-transcribe". Then:
// - `checkForUpdates()` fetches the feed over https (an http address is refused
//   without a request), with a size cap, a time limit, no cookies and no
//   redirects to another origin, and reports one of updateAvailable, upToDate
//   or checkFailed.
// - `installsAutomatically` (stored) turns on the background check: shortly
//   after start when the last one is a day old, then once a day. A background
//   check only ever announces a newer version, once per version and run; its
//   failures go to the log.
// When updates are off, nothing is read from or written to the settings, no
// check runs, and `installsAutomatically` is false and changes only in memory.
class Updater : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled CONSTANT)
    Q_PROPERTY(bool installsAutomatically READ installsAutomatically WRITE setInstallsAutomatically NOTIFY
                   installsAutomaticallyChanged)
    Q_PROPERTY(bool checking READ isChecking NOTIFY checkingChanged)

public:
    struct Config {
        QUrl feed;               // empty: updates are off
        QString currentVersion;  // the running program's version (dotted numbers)
        // Trusted besides the system's certificate authorities (tests only).
        QList<QSslCertificate> extraCertificates;
        std::chrono::milliseconds timeLimit{15'000};         // for the whole transfer
        std::chrono::milliseconds startDelay{60'000};        // before the first background check
        std::chrono::milliseconds interval{24 * 3'600'000};  // between background checks
        std::chrono::milliseconds retryDelay{3'600'000};     // after a failed background check

        // The feed address and version this program was built with.
        static Config fromBuild();
    };

    // The program's updater: the build's feed, settings in `store`.
    Updater(const Launch& launch, SettingsStore& store, QObject* parent = nullptr);
    // Tests give their own feed, version, certificates and timings.
    Updater(const Launch& launch, SettingsStore& store, Config config, QObject* parent = nullptr);
    ~Updater() override;

    bool isEnabled() const { return m_enabled; }
    bool installsAutomatically() const { return m_installsAutomatically; }
    void setInstallsAutomatically(bool value);
    bool isChecking() const { return m_reply != nullptr; }
    QString currentVersion() const { return m_config.currentVersion; }

    // Checks now, on the user's request: reports every outcome. Joins a
    // background check already running. Does nothing when updates are off.
    void checkForUpdates();
    // Drops the running check; nothing is reported for it.
    void cancelCheck();

    // The settings keys of the updater.
    static QString installsAutomaticallyKey();
    static QString lastCheckKey();

signals:
    void installsAutomaticallyChanged(bool value);
    void checkingChanged(bool checking);
    // A check the user asked for has begun (the interface may show progress).
    void checkStarted();
    void updateAvailable(const UpdateRelease& release);
    // Only for checks the user asked for.
    void upToDate(const QString& currentVersion);
    void checkFailed(const QString& message);

private:
    enum class Failure { none, insecure, network, certificate, timeout, tooLarge, redirect, status, feed };

    void start(bool userInitiated);
    void readBody();
    void checkAnnouncedSize();
    void finish();
    void abortWith(Failure failure);
    void report(Failure failure, const QString& detail, int status, const std::optional<UpdateRelease>& release);
    void scheduleBackgroundCheck(std::chrono::milliseconds earliest);
    void recordSuccessfulCheck();
    static QString messageFor(Failure failure, int status);

    SettingsStore& m_store;
    Config m_config;
    bool m_enabled = false;
    bool m_installsAutomatically = false;

    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    Failure m_abortedFor = Failure::none;
    bool m_userInitiated = false;
    QTimer m_deadline;
    QTimer m_schedule;
    QString m_announcedInBackground;
};
