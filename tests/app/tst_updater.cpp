// The update check against loopback HTTPS servers with a certificate made for
// the run: when updates are on, what a feed reply leads to, the refusal of
// http, redirects, cookies, the time limit and the background check.
#include "app/AppState.h"
#include "app/Updater.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestCertificate.h"

#include <QDateTime>
#include "model/store/SettingsStore.h"
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using Response = LoopbackHttpServer::Response;

namespace {

// The values are substituted into the JSON text without escaping, so callers must not pass quotes
// or backslashes. By default the notes are empty and the page uses https, which makes a valid feed
// for only the version to vary.
QByteArray feed(const QString& version, const QString& notes = {},
                const QString& page = QStringLiteral("https://example.org/tovrin"))
{
    return QStringLiteral(R"({"version":"%1","notes":"%2","downloadPage":"%3"})").arg(version, notes, page).toUtf8();
}

// What one check reported.
struct Outcome {
    QString kind;  // "available", "upToDate", "failed", or "" for nothing
    QString text;  // the version found, the running version, or the message
    UpdateRelease release;
};

// Spies on the three report signals of one Updater. It must be built before the check starts so no
// early emission is missed, and each new check needs a fresh Watch, because the spies keep earlier
// reports.
class Watch {
public:
    explicit Watch(Updater& updater)
        : available(&updater, &Updater::updateAvailable),
          upToDate(&updater, &Updater::upToDate),
          failed(&updater, &Updater::checkFailed)
    {
    }

    // Total number of reports of any kind seen so far. A test can use it to assert that nothing at
    // all was reported.
    int count() const { return available.count() + upToDate.count() + failed.count(); }

    // The first report, waiting up to `limit` for it.
    Outcome next(std::chrono::milliseconds limit = 10s)
    {
        // On timeout the default Outcome is returned, with kind "" meaning nothing. A check that
        // hangs past the limit then fails the kind comparison instead of blocking the test.
        if (!QTest::qWaitFor([this] { return count() > 0; }, int(limit.count()))) return {};
        Outcome outcome;
        if (!available.isEmpty()) {
            // The release is read first so its version can fill text. The aggregate assignment on
            // the next line replaces the whole Outcome, which is why the release is passed back
            // in.
            outcome.release = available.first().first().value<UpdateRelease>();
            outcome = {"available", outcome.release.version, outcome.release};
        } else if (!upToDate.isEmpty()) {
            outcome = {"upToDate", upToDate.first().first().toString(), {}};
        } else if (!failed.isEmpty()) {
            outcome = {"failed", failed.first().first().toString(), {}};
        }
        return outcome;
    }

    // The spies are public so tests can count one kind of report, as the background-check test
    // does.
    QSignalSpy available;
    QSignalSpy upToDate;
    QSignalSpy failed;
};

}  // namespace

class TestUpdater : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void enabledOnlyWithFeedAndNormalStart_data();
    void enabledOnlyWithFeedAndNormalStart();
    void installsAutomaticallyIsStoredWhenEnabled_data();
    void installsAutomaticallyIsStoredWhenEnabled();
    void installsAutomaticallyOnlyInMemoryWhenDisabled();

    void checkReportsWhatTheFeedSays_data();
    void checkReportsWhatTheFeedSays();
    void refusesHttpFeedWithoutRequest();
    void refusesUntrustedCertificate();
    void redirects_data();
    void redirects();
    void sendsNoCookies();
    void giveUpAfterTimeLimit();
    void cancelReportsNothing();

    void backgroundCheckAnnouncesOnlyNewVersions_data();
    void backgroundCheckAnnouncesOnlyNewVersions();
    void backgroundCheckRunsOnceADay_data();
    void backgroundCheckRunsOnceADay();
    void userCheckJoinsRunningBackgroundCheck();

private:
    Updater::Config config(const QUrl& feedAddress) const;
    std::unique_ptr<LoopbackHttpServer> httpsServer(LoopbackHttpServer::Handler handler) const;

    // Generated once in initTestCase and shared by every test. The folder and store are replaced
    // before each test by init.
    TestCertificate m_certificate;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::shared_ptr<SettingsStore> m_store;
};

void TestUpdater::initTestCase()
{
    // QSignalSpy has to store the updateAvailable argument in a QVariant, and Watch::next reads it
    // back with value<UpdateRelease>(). Both need the type registered with the meta-type system.
    qRegisterMetaType<UpdateRelease>();
    m_certificate = TestCertificate::generate();
    QVERIFY2(m_certificate.isValid(), qPrintable(m_certificate.error));
}

void TestUpdater::init()
{
    // The store is released first, because the next assignment destroys the previous temporary
    // folder that its file lives in.
    m_store.reset();
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_store = SettingsStore::forFile(m_folder->filePath("Tovrin.conf"));
}

Updater::Config TestUpdater::config(const QUrl& feedAddress) const
{
    // Every test starts from the running version 1.4.0 and trusts the run's certificate. The start
    // delay is zero so background checks begin at once, and the 5 s time limit sits under Watch's
    // 10 s wait so a timeout is reported before the wait gives up.
    Updater::Config config;
    config.feed = feedAddress;
    config.currentVersion = QStringLiteral("1.4.0");
    config.extraCertificates = {m_certificate.certificate};
    config.timeLimit = 5s;
    config.startDelay = 0ms;
    return config;
}

std::unique_ptr<LoopbackHttpServer> TestUpdater::httpsServer(LoopbackHttpServer::Handler handler) const
{
    // The TLS configuration turns the loopback server into an https one. Without it, as in
    // refusesHttpFeedWithoutRequest, the server speaks plain http.
    return std::make_unique<LoopbackHttpServer>(std::move(handler), m_certificate.serverConfiguration());
}

void TestUpdater::enabledOnlyWithFeedAndNormalStart_data()
{
    QTest::addColumn<bool>("withFeed");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("feed, normal start") << true << QStringList{"tovrin"} << true;
    QTest::newRow("no feed") << false << QStringList{"tovrin"} << false;
    QTest::newRow("demo") << true << QStringList{"tovrin", "-demo"} << false;
    QTest::newRow("transcribe a file") << true << QStringList{"tovrin", "-transcribe", "a.wav"} << false;
    QTest::newRow("transcribe without a path") << true << QStringList{"tovrin", "a.wav", "-transcribe"} << false;
    // Arguments are matched exactly, so "--demo" and "-transcribe=x" leave updates enabled.
    QTest::newRow("arguments that only look alike") << true << QStringList{"tovrin", "--demo", "-transcribe=x"} << true;
}

void TestUpdater::enabledOnlyWithFeedAndNormalStart()
{
    QFETCH(bool, withFeed);
    QFETCH(QStringList, arguments);
    QFETCH(bool, enabled);

    auto server = httpsServer([](const auto&) { return LoopbackHttpServer::json(200, feed("1.4.0")); });
    // The server exists in every row, so its request count can prove that a disabled updater
    // contacted nothing. An empty QUrl stands for no feed.
    Updater updater(Launch::fromArguments(arguments), *m_store, config(withFeed ? server->url("/feed") : QUrl()));
    Watch watch(updater);
    QCOMPARE(updater.isEnabled(), enabled);

    updater.checkForUpdates();
    if (enabled) {
        QCOMPARE(watch.next().kind, QString("upToDate"));
    } else {
        // Gives a request or report that should not happen time to appear before the counts are
        // checked.
        QTest::qWait(200);
        QCOMPARE(watch.count(), 0);
        QVERIFY(!updater.isChecking());
    }
    QCOMPARE(server->requests().size(), enabled ? 1 : 0);
}

void TestUpdater::installsAutomaticallyIsStoredWhenEnabled_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("read");

    // Only the text "true" reads as true. A missing key, "false", other words and "1" all read as
    // false.
    QTest::newRow("nothing stored") << QVariant() << false;
    QTest::newRow("true") << QVariant("true") << true;
    QTest::newRow("false") << QVariant("false") << false;
    QTest::newRow("not a Boolean") << QVariant("banana") << false;
    QTest::newRow("a number") << QVariant("1") << false;
}

void TestUpdater::installsAutomaticallyIsStoredWhenEnabled()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, read);
    const QString key = Updater::installsAutomaticallyKey();
    if (stored.isValid()) m_store->setValue(key, stored);

    // An address nothing answers: the background check this may start fails quietly.
    Updater::Config settings = config(QUrl("https://127.0.0.1:9/feed"));
    // A one-hour delay keeps any background check from running while the setting is changed.
    settings.startDelay = 1h;
    {
        // The block ends the first Updater before the store is saved and a second Updater reads
        // the key. The last check therefore sees the value from the store, not from the first
        // instance.
        Updater updater(Launch{}, *m_store, settings);
        QCOMPARE(updater.installsAutomatically(), read);

        QSignalSpy changed(&updater, &Updater::installsAutomaticallyChanged);
        updater.setInstallsAutomatically(read);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(m_store->value(key), stored);  // the same value writes nothing

        updater.setInstallsAutomatically(!read);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toBool(), !read);
    }
    m_store->save();
    QSettings reread(m_store->fileName(), QSettings::IniFormat);
    // The setting is written as the text "true" or "false", which the INI file read back shows.
    QCOMPARE(reread.value(key).toString(), !read ? QString("true") : QString("false"));
    Updater later(Launch{}, *m_store, settings);
    QCOMPARE(later.installsAutomatically(), !read);
}

void TestUpdater::installsAutomaticallyOnlyInMemoryWhenDisabled()
{
    m_store->setValue(Updater::installsAutomaticallyKey(), "true");
    auto server = httpsServer([](const auto&) { return LoopbackHttpServer::json(200, feed("9.0")); });
    // The assert below shows that this launch disables the updater. The test relies on that to
    // check that the stored "true" is ignored.
    Updater updater(Launch{true, std::nullopt}, *m_store, config(server->url("/feed")));
    QVERIFY(!updater.isEnabled());
    QVERIFY(!updater.installsAutomatically());  // the stored value is not read

    QSignalSpy changed(&updater, &Updater::installsAutomaticallyChanged);
    // False equals the value in memory, so no signal is sent. Removing the key afterwards then
    // shows that the next change does not write it back.
    updater.setInstallsAutomatically(false);
    m_store->remove(Updater::installsAutomaticallyKey());
    updater.setInstallsAutomatically(true);
    QCOMPARE(changed.count(), 1);
    QVERIFY(updater.installsAutomatically());
    // Waits so a deferred write or background request would have time to show up.
    QTest::qWait(200);
    QVERIFY(!m_store->contains(Updater::installsAutomaticallyKey()));
    QVERIFY(m_store->allKeys().isEmpty());
    QCOMPARE(server->requests().size(), 0);  // and no background check started
}

void TestUpdater::checkReportsWhatTheFeedSays_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");

    // Every feed that cannot be parsed shares this one message, including a feed with an http
    // download page.
    const QString unreadable = "The update information could not be read.";
    QTest::newRow("newer") << 200 << feed("1.4.1", "Faster.") << "available" << "1.4.1";
    QTest::newRow("newer by number, not by text") << 200 << feed("1.10") << "available" << "1.10";
    // 1.4 equals 1.4.0, so the check is up to date, and text carries the running version, not the
    // feed's.
    QTest::newRow("same, written shorter") << 200 << feed("1.4") << "upToDate" << "1.4.0";
    QTest::newRow("older") << 200 << feed("1.3.9") << "upToDate" << "1.4.0";
    QTest::newRow("not JSON") << 200 << QByteArray("<html>maintenance</html>") << "failed" << unreadable;
    QTest::newRow("http download page") << 200 << feed("2.0", {}, "http://example.org/") << "failed" << unreadable;
    QTest::newRow("not found") << 404 << QByteArray("{}") << "failed"
                               << "The update server answered with an error (HTTP 404).";
    // The HTTP status is judged before the body, so even a valid feed sent with 500 fails.
    QTest::newRow("server error with a valid feed")
        << 500 << feed("2.0") << "failed" << "The update server answered with an error (HTTP 500).";
    // The notes alone reach maxBytes, so the body exceeds the cap. The message then differs from
    // the one for an unreadable feed.
    QTest::newRow("larger than the cap") << 200 << feed("2.0", QString(UpdateFeed::maxBytes, 'a')) << "failed"
                                         << "The update information is too large.";
}

void TestUpdater::checkReportsWhatTheFeedSays()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, kind);
    QFETCH(QString, text);

    // The handler captures status and body by reference. That works because the server is
    // destroyed before they go out of scope at the end of this function.
    auto server = httpsServer([&](const auto&) { return LoopbackHttpServer::json(status, body); });
    Updater updater(Launch{}, *m_store, config(server->url("/feed")));
    QSignalSpy started(&updater, &Updater::checkStarted);
    Watch watch(updater);
    updater.checkForUpdates();
    // checkStarted is expected synchronously, inside checkForUpdates, before any answer arrives.
    QCOMPARE(started.count(), 1);
    const Outcome outcome = watch.next();
    QCOMPARE(outcome.kind, kind);
    QCOMPARE(outcome.text, text);
    QCOMPARE(watch.count(), 1);
    QVERIFY(!updater.isChecking());
    if (kind == "available") {
        QCOMPARE(outcome.release.downloadPage, QUrl("https://example.org/tovrin"));
        // Only the "newer" row sends notes. The "1.10" row uses feed's default empty notes.
        QCOMPARE(outcome.release.notes, QString(status == 200 && text == "1.4.1" ? "Faster." : ""));
    }
    // Only a feed that could be read counts as a check made.
    QCOMPARE(m_store->contains(Updater::lastCheckKey()), kind != "failed");
}

void TestUpdater::refusesHttpFeedWithoutRequest()
{
    // Built without a TLS configuration, so its url is http. The updater is still enabled but must
    // refuse before any request.
    LoopbackHttpServer plain([](const auto&) { return LoopbackHttpServer::json(200, feed("9.0")); });
    Updater updater(Launch{}, *m_store, config(plain.url("/feed")));
    QVERIFY(updater.isEnabled());
    Watch watch(updater);
    LogCapture log;
    updater.checkForUpdates();
    const Outcome outcome = watch.next();
    QCOMPARE(outcome.kind, QString("failed"));
    QCOMPARE(outcome.text, QString("The update address is not secure: Tovrin checks only over https."));
    // Waits so a request sent despite the refusal would reach the server before the count is
    // taken.
    QTest::qWait(200);
    QCOMPARE(plain.requests().size(), 0);
    QCOMPARE(log.linesStartingWith("Tovrin: update check failed").size(), 1);
}

void TestUpdater::refusesUntrustedCertificate()
{
    auto server = httpsServer([](const auto&) { return LoopbackHttpServer::json(200, feed("9.0")); });
    Updater::Config settings = config(server->url("/feed"));
    // Without the run's certificate among the extra ones, the handshake is expected to fail before
    // any request is read, hence zero requests.
    settings.extraCertificates.clear();
    Updater updater(Launch{}, *m_store, settings);
    Watch watch(updater);
    updater.checkForUpdates();
    QCOMPARE(watch.next().text, QString("The update server's certificate could not be verified."));
    QCOMPARE(server->requests().size(), 0);
}

void TestUpdater::redirects_data()
{
    QTest::addColumn<bool>("sameOrigin");
    QTest::addColumn<QString>("kind");

    QTest::newRow("same origin") << true << "available";
    QTest::newRow("another origin") << false << "failed";
}

void TestUpdater::redirects()
{
    QFETCH(bool, sameOrigin);
    QFETCH(QString, kind);

    auto elsewhere = httpsServer([](const auto&) { return LoopbackHttpServer::json(200, feed("9.0")); });
    // Declared before assignment so the handler can capture it by reference and ask the server for
    // its own URL when a request arrives.
    std::unique_ptr<LoopbackHttpServer> server;
    server = httpsServer([&](const LoopbackHttpServer::Request& request) {
        if (request.path == "/moved") return LoopbackHttpServer::json(200, feed("9.0"));
        Response response;
        response.status = 302;
        // A same-origin target lands on this server's /moved path, which answers with a newer feed
        // and leads to "available". The other origin must not be followed at all.
        const QUrl target = (sameOrigin ? server.get() : elsewhere.get())->url("/moved");
        response.headers.append({"Location", target.toEncoded()});
        return response;
    });
    Updater updater(Launch{}, *m_store, config(server->url("/feed")));
    Watch watch(updater);
    updater.checkForUpdates();
    const Outcome outcome = watch.next();
    QCOMPARE(outcome.kind, kind);
    if (!sameOrigin) QCOMPARE(outcome.text, QString("The update server sent Tovrin to another address."));
    QCOMPARE(elsewhere->requests().size(), 0);
}

void TestUpdater::sendsNoCookies()
{
    auto server = httpsServer([](const auto&) {
        Response response = LoopbackHttpServer::json(200, feed("1.0"));
        // Each reply sets a cookie. The second request is checked to show that the first reply's
        // cookie was not sent back.
        response.headers.append({QByteArray("Set-Cookie"), QByteArray("visitor=42; Path=/")});
        return response;
    });
    Updater updater(Launch{}, *m_store, config(server->url("/feed")));
    for (int i = 0; i < 2; ++i) {
        // A fresh Watch per round, because the spies of the first round would still hold its
        // report and next() would return it at once.
        Watch watch(updater);
        updater.checkForUpdates();
        QCOMPARE(watch.next().kind, QString("upToDate"));
    }
    QCOMPARE(server->requests().size(), 2);
    QVERIFY(!server->requests().at(1).hasHeader("Cookie"));
}

void TestUpdater::giveUpAfterTimeLimit()
{
    auto server = httpsServer([](const auto&) {
        Response response;
        // The handler sends no reply, so nothing but the updater's time limit can end the check.
        response.silent = true;
        return response;
    });
    Updater::Config settings = config(server->url("/feed"));
    settings.timeLimit = 300ms;
    Updater updater(Launch{}, *m_store, settings);
    Watch watch(updater);
    QElapsedTimer clock;
    clock.start();
    updater.checkForUpdates();
    QVERIFY(updater.isChecking());
    QCOMPARE(watch.next().text, QString("The update server did not answer in time."));
    // Well under 3 s, the elapsed time shows that the 300 ms limit ended the check, not the 5 s
    // default or Watch's 10 s wait.
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!updater.isChecking());
}

void TestUpdater::cancelReportsNothing()
{
    auto server = httpsServer([](const auto&) {
        Response response;
        response.silent = true;
        return response;
    });
    Updater updater(Launch{}, *m_store, config(server->url("/feed")));
    QSignalSpy checking(&updater, &Updater::checkingChanged);
    Watch watch(updater);
    updater.checkForUpdates();
    // Waits until the request has reached the server, so the cancel hits a check that is in
    // flight.
    QTRY_COMPARE(server->requests().size(), 1);
    updater.cancelCheck();
    QVERIFY(!updater.isChecking());
    // One change for starting and one for the cancel, and no report follows.
    QCOMPARE(checking.count(), 2);
    QTest::qWait(300);
    QCOMPARE(watch.count(), 0);
}

void TestUpdater::backgroundCheckAnnouncesOnlyNewVersions_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("announced");

    QTest::newRow("newer") << 200 << feed("1.5") << true;
    QTest::newRow("same") << 200 << feed("1.4") << false;
    QTest::newRow("failure") << 503 << QByteArray("{}") << false;
}

void TestUpdater::backgroundCheckAnnouncesOnlyNewVersions()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, announced);

    auto server = httpsServer([&](const auto&) { return LoopbackHttpServer::json(status, body); });
    // A stored true for installing automatically is what turns background checks on in these
    // tests.
    m_store->setValue(Updater::installsAutomaticallyKey(), true);
    Updater::Config settings = config(server->url("/feed"));
    settings.interval = 150ms;  // so a second background check follows
    // Failures also retry after 150 ms, so the 503 row reaches a second request too.
    settings.retryDelay = 150ms;
    LogCapture log;
    Updater updater(Launch{}, *m_store, settings);
    QSignalSpy started(&updater, &Updater::checkStarted);
    Watch watch(updater);
    // At least two background rounds are needed to show that a version already announced is not
    // announced again.
    QTRY_VERIFY(server->requests().size() >= 2);
    QTest::qWait(100);
    // A version is announced once per run; nothing else is shown.
    QCOMPARE(watch.available.count(), announced ? 1 : 0);
    // Background checks are silent apart from announcing a newer version: no checkStarted,
    // upToDate or failed signals.
    QCOMPARE(watch.upToDate.count() + watch.failed.count() + started.count(), 0);
    // A failed background check is still logged even though nothing is shown.
    QCOMPARE(log.linesStartingWith("Tovrin: update check failed").isEmpty(), status == 200);

    // Turned off, no further background check runs.
    updater.setInstallsAutomatically(false);
    // Lets a check already in flight finish before the request count is taken.
    QTest::qWait(50);
    const qsizetype requests = server->requests().size();
    QTest::qWait(400);
    QCOMPARE(server->requests().size(), requests);
}

void TestUpdater::backgroundCheckRunsOnceADay_data()
{
    QTest::addColumn<qint64>("lastCheckHoursAgo");  // negative: in the future
    QTest::addColumn<bool>("checksNow");

    // -1000 is a marker for storing no last check at all; see the guard below.
    QTest::newRow("never checked") << qint64(-1000) << true;
    QTest::newRow("an hour ago") << qint64(1) << false;
    QTest::newRow("25 hours ago") << qint64(25) << true;
    // A last check five hours in the future counts as due, so a clock set back cannot silence the
    // daily check.
    QTest::newRow("clock set back") << qint64(-5) << true;
}

void TestUpdater::backgroundCheckRunsOnceADay()
{
    QFETCH(qint64, lastCheckHoursAgo);
    QFETCH(bool, checksNow);

    auto server = httpsServer([](const auto&) { return LoopbackHttpServer::json(200, feed("1.4")); });
    if (lastCheckHoursAgo > -1000) {
        // The stored time is that many hours before now. For example, 25 hours is 90000 seconds
        // earlier, and a negative value such as -5 lands in the future.
        const QDateTime last = QDateTime::currentDateTimeUtc().addSecs(-lastCheckHoursAgo * 3600);
        m_store->setValue(Updater::lastCheckKey(), last.toString(Qt::ISODate));
    }
    m_store->setValue(Updater::installsAutomaticallyKey(), true);
    Updater updater(Launch{}, *m_store, config(server->url("/feed")));
    if (!checksNow) {
        // With a zero start delay, 400 ms is enough for a background check to have started if it
        // were due.
        QTest::qWait(400);
        QCOMPARE(server->requests().size(), 0);
        return;
    }
    QTRY_COMPARE(server->requests().size(), 1);
    // The check is recorded once its answer is in.
    const auto storedNow = [&] {
        const auto stored = QDateTime::fromString(m_store->value(Updater::lastCheckKey()).toString(), Qt::ISODate);
        // The stored time must be valid and within a minute of now, in either direction, to count
        // as written by this check.
        return stored.isValid() && qAbs(stored.secsTo(QDateTime::currentDateTimeUtc())) < 60;
    };
    QTRY_VERIFY(storedNow());
    // Recording the check did not start another one.
    QCOMPARE(server->requests().size(), 1);
}

void TestUpdater::userCheckJoinsRunningBackgroundCheck()
{
    auto server = httpsServer([](const auto&) {
        Response response;
        response.silent = true;
        return response;
    });
    m_store->setValue(Updater::installsAutomaticallyKey(), true);
    Updater::Config settings = config(server->url("/feed"));
    // A short limit so the background request times out quickly once the user's check has joined
    // it.
    settings.timeLimit = 500ms;
    Updater updater(Launch{}, *m_store, settings);
    QSignalSpy started(&updater, &Updater::checkStarted);
    Watch watch(updater);
    QTRY_COMPARE(server->requests().size(), 1);
    updater.checkForUpdates();
    // The user's check sends checkStarted once even though it reuses the running request. The
    // count below shows that no second request was sent.
    QCOMPARE(started.count(), 1);
    // The running request now answers the user: its failure is shown.
    QCOMPARE(watch.next().text, QString("The update server did not answer in time."));
    QCOMPARE(server->requests().size(), 1);
}

QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
