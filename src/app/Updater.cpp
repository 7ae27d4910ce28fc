/*
 * Runs update checks: one HTTPS GET of the feed, read under a size cap and a deadline, parsed by
 * UpdateFeed, and reported through signals. `start` creates the reply and wires it to
 * `checkAnnouncedSize`, `readBody` and `finish`. The first two may call `abortWith`, and the
 * aborted reply then still reaches `finish`, which sorts the outcome and calls `report`. A
 * non-null m_reply means a check is in flight. m_userInitiated decides whether failures and "up to
 * date" reach the user, and m_abortedFor records why the updater itself aborted. Background checks
 * run only with automatic installation on, spaced by the stored last-check time, with a retry
 * delay after failures.
 */
#include "app/Updater.h"

#include "app/AppState.h"
#include "model/SettingValue.h"
#include "model/store/SettingsStore.h"

#include <QDateTime>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

using namespace std::chrono_literals;

namespace {

QString errorName(QNetworkReply::NetworkError error)
{
    // `valueToKey` gives null for a value outside the enum, and the raw number is logged instead.
    const char* key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return key ? QString::fromLatin1(key) : QString::number(int(error));
}

std::chrono::milliseconds untilNow(const QDateTime& moment)
{
    // Positive when `moment` is in the past: a moment one hour ago gives 3,600,000 ms.
    return std::chrono::milliseconds(moment.msecsTo(QDateTime::currentDateTimeUtc()));
}

}  // namespace

Updater::Config Updater::Config::fromBuild()
{
    Config config;
    config.feed = QUrl(QStringLiteral(TOVRIN_UPDATE_FEED), QUrl::StrictMode);
    config.currentVersion = QStringLiteral(TOVRIN_VERSION);
    return config;
}

QString Updater::installsAutomaticallyKey() { return QStringLiteral("installUpdatesAutomatically"); }
QString Updater::lastCheckKey() { return QStringLiteral("lastUpdateCheck"); }

Updater::Updater(const Launch& launch, SettingsStore& store, QObject* parent)
    : Updater(launch, store, Config::fromBuild(), parent)
{
}

Updater::Updater(const Launch& launch, SettingsStore& store, Config config, QObject* parent)
    : QObject(parent), m_store(store), m_config(std::move(config))
{
    const bool transcribing = launch.transcribe || launch.transcribePath.has_value();
    // When disabled, no network manager is created, and `checkForUpdates` and
    // `setInstallsAutomatically` stop before they could reach `start`.
    m_enabled = !m_config.feed.isEmpty() && !launch.demo && !transcribing;
    m_deadline.setSingleShot(true);
    m_schedule.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { abortWith(Failure::timeout); });
    connect(&m_schedule, &QTimer::timeout, this, [this] {
        // A check already in flight makes the scheduled one unnecessary.
        if (!m_reply) start(false);
    });
    if (!m_enabled) return;

    m_network = new QNetworkAccessManager(this);
    // A missing or non-boolean stored value counts as off.
    m_installsAutomatically = SettingValue::boolean(m_store.value(installsAutomaticallyKey())).value_or(false);
    if (m_installsAutomatically) scheduleBackgroundCheck(m_config.startDelay);
}

Updater::~Updater()
{
    // The reply belongs to the network manager; drop it without reporting.
    if (m_reply) {
        // `abort` emits `finished`. Disconnecting first keeps `finish` and its signals from
        // running while the Updater is being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void Updater::setInstallsAutomatically(bool value)
{
    if (value == m_installsAutomatically) return;
    m_installsAutomatically = value;
    emit installsAutomaticallyChanged(value);
    // The choice is announced even when disabled, but only stored and acted on when enabled.
    if (!m_enabled) return;
    m_store.setValue(installsAutomaticallyKey(), value);
    m_store.save();
    if (value) {
        scheduleBackgroundCheck(0ms);
    } else {
        m_schedule.stop();
        // A check the user started is left to finish and report.
        if (m_reply && !m_userInitiated) cancelCheck();
    }
}

void Updater::checkForUpdates()
{
    if (!m_enabled) return;
    if (m_reply) {
        // A background check is under way: its result now goes to the user.
        if (!m_userInitiated) {
            m_userInitiated = true;
            emit checkStarted();
        }
        return;
    }
    start(true);
}

// Tears down the reply like `finish` does, but reports nothing.
void Updater::cancelCheck()
{
    if (!m_reply) return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    m_deadline.stop();
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    emit checkingChanged(false);
    if (m_installsAutomatically && !m_schedule.isActive()) m_schedule.start(m_config.retryDelay);
}

void Updater::start(bool userInitiated)
{
    m_userInitiated = userInitiated;
    m_body.clear();
    // Both are reset for each check, so nothing from an earlier reply leaks into this one.
    m_abortedFor = Failure::none;
    if (userInitiated) emit checkStarted();
    if (!UpdateFeed::isSecureAddress(m_config.feed)) {
        // Goes through `report` like any failure, so a user check gets a message and automatic
        // mode schedules a retry. m_reply stays null.
        report(Failure::insecure, QStringLiteral("the feed address is not https; no request was sent"), 0, {});
        return;
    }

    QNetworkRequest request(m_config.feed);
    // A redirect that leaves the feed's origin, or more than five redirects, ends in an error that
    // `finish` maps to Failure::redirect.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // No cookies and no cache, so every check asks the server afresh.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Tovrin/%1").arg(m_config.currentVersion));
    request.setRawHeader("Accept", "application/json");
    // Qt's own transfer timeout ends stalled transfers, and m_deadline limits the whole check to
    // the same time.
    request.setTransferTimeout(int(m_config.timeLimit.count()));
    if (!m_config.extraCertificates.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(m_config.extraCertificates);
        request.setSslConfiguration(ssl);
    }

    QNetworkReply* reply = m_network->get(request);
    m_reply = reply;
    reply->setReadBufferSize(16 * 1024);
    connect(reply, &QNetworkReply::metaDataChanged, this, &Updater::checkAnnouncedSize);
    connect(reply, &QIODevice::readyRead, this, &Updater::readBody);
    connect(reply, &QNetworkReply::finished, this, &Updater::finish);
    m_deadline.start(m_config.timeLimit);
    emit checkingChanged(true);
}

void Updater::checkAnnouncedSize()
{
    // A declared length over the limit aborts before the body arrives. Without the header,
    // `readBody`'s running count catches oversized bodies.
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > UpdateFeed::maxBytes) abortWith(Failure::tooLarge);
}

void Updater::readBody()
{
    m_body += m_reply->readAll();
    // With `maxBytes` at 65,536, the body is aborted as soon as it holds 65,537 bytes.
    if (m_body.size() > UpdateFeed::maxBytes) abortWith(Failure::tooLarge);
}

void Updater::abortWith(Failure failure)
{
    if (!m_reply) return;
    m_abortedFor = failure;
    // An abort makes Qt report OperationCanceledError, which `finish` overrides with m_abortedFor.
    m_reply->abort();  // finishes the reply, which reports the failure
}

void Updater::finish()
{
    QNetworkReply* reply = m_reply;
    if (!reply) return;
    // Clearing m_reply first makes later `abortWith` or `cancelCheck` calls no-ops. `deleteLater`
    // keeps the reply usable until this function returns.
    m_reply = nullptr;
    m_deadline.stop();
    reply->disconnect(this);
    reply->deleteLater();
    // Picks up bytes that arrived after the last readyRead. A total over the cap is still caught
    // by `parse`'s size check.
    if (m_abortedFor == Failure::none) m_body += reply->readAll();
    emit checkingChanged(false);

    const QNetworkReply::NetworkError error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString detail = errorName(error);
    // The updater's own reason for aborting wins over the cancel error that `abort` produced.
    if (m_abortedFor != Failure::none) return report(m_abortedFor, {}, status, {});
    if (error == QNetworkReply::SslHandshakeFailedError) return report(Failure::certificate, detail, status, {});
    if (error == QNetworkReply::InsecureRedirectError || error == QNetworkReply::TooManyRedirectsError)
        return report(Failure::redirect, detail, status, {});
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        return report(Failure::timeout, detail, status, {});
    // Checked before the generic network error so that, for example, a 404 is reported with its
    // code. Status 0 means no HTTP answer came.
    if (status != 0 && status != 200) return report(Failure::status, detail, status, {});
    if (error != QNetworkReply::NoError) return report(Failure::network, detail, status, {});

    const UpdateFeed::Parsed parsed = UpdateFeed::parse(m_body);
    if (!parsed.release) return report(Failure::feed, parsed.error, status, {});
    report(Failure::none, {}, status, parsed.release);
}

void Updater::report(Failure failure, const QString& detail, int status,
                     const std::optional<UpdateRelease>& release)
{
    const bool user = m_userInitiated;
    // Cleared before any signal is emitted, so a handler that starts a new check begins from a
    // clean state.
    m_userInitiated = false;
    if (failure != Failure::none) {
        QString line = QStringLiteral("Tovrin: update check failed: %1").arg(messageFor(failure, status));
        if (!detail.isEmpty()) line += QStringLiteral(" (%1)").arg(detail);
        qWarning().noquote() << line;
        if (m_installsAutomatically && !m_schedule.isActive()) m_schedule.start(m_config.retryDelay);
        if (user) emit checkFailed(messageFor(failure, status));
        return;
    }

    recordSuccessfulCheck();
    const bool newer = UpdateFeed::compareVersions(release->version, m_config.currentVersion) > 0;
    // A background check announces each newer version only once. A user check always announces it,
    // and also records the version, so a later background check does not repeat it.
    if (newer && (user || m_announcedInBackground != release->version)) {
        m_announcedInBackground = release->version;
        emit updateAvailable(*release);
    } else if (!newer && user) {
        emit upToDate(m_config.currentVersion);
    }
}

void Updater::recordSuccessfulCheck()
{
    m_store.setValue(lastCheckKey(), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    m_store.save();
    // Schedules the next background check a full interval after the time just stored.
    if (m_installsAutomatically) scheduleBackgroundCheck(0ms);
}

void Updater::scheduleBackgroundCheck(std::chrono::milliseconds earliest)
{
    std::chrono::milliseconds delay = 0ms;
    const auto stored = SettingValue::string(m_store.value(lastCheckKey()));
    const QDateTime last = stored ? QDateTime::fromString(*stored, Qt::ISODate) : QDateTime();
    // A last check in the future (a clock set back) counts as none.
    if (last.isValid() && untilNow(last) >= 0ms) delay = std::max(0ms, m_config.interval - untilNow(last));
    // `earliest` only delays a check, never advances it: for example, a start delay still applies
    // when a check is already due.
    m_schedule.start(std::max(delay, earliest));
}

QString Updater::messageFor(Failure failure, int status)
{
    switch (failure) {
    case Failure::insecure: return tr("The update address is not secure: Tovrin checks only over https.");
    case Failure::certificate: return tr("The update server's certificate could not be verified.");
    case Failure::timeout: return tr("The update server did not answer in time.");
    case Failure::tooLarge: return tr("The update information is too large.");
    case Failure::redirect: return tr("The update server sent Tovrin to another address.");
    case Failure::status: return tr("The update server answered with an error (HTTP %1).").arg(status);
    case Failure::feed: return tr("The update information could not be read.");
    case Failure::network:
    // A plain network failure, and the unused `none`, fall through to the generic message.
    case Failure::none: break;
    }
    return tr("The update server could not be reached.");
}

#include "moc_Updater.cpp"
