// The update dialog as the updater drives it, against a loopback HTTPS feed:
// the announcement with plain-text notes and the download button, and Cancel
// while a check runs.
#include "app/AppState.h"
#include "app/Updater.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestCertificate.h"
#include "ui/shell/UpdateDialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include "model/store/SettingsStore.h"
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

// Stands in for the browser: receives the addresses the program opens.
class BrowserStub : public QObject {
    Q_OBJECT
public:
    // URLs in the order they were opened.
    QList<QUrl> opened;
public slots:
    // A slot because setUrlHandler calls it by name, "open".
    void open(const QUrl& url) { opened.append(url); }
};

class TestUpdateDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Runs after each test and deletes any update dialog left behind, so shownDialog sees only the
    // dialogs of the test that follows.
    void cleanup();
    void announcesUpdateAndOpensItsPage();
    void cancelStopsTheCheck();

private:
    // The first visible update dialog among the top-level widgets, or null.
    UpdateDialog* shownDialog() const;
    // Matched by accessible name and visibility, or null. The callers that click the result rely
    // on it being found.
    QPushButton* button(QWidget* dialog, const QString& name) const;
    std::unique_ptr<Updater> updaterFor(const QUrl& feed, std::chrono::milliseconds limit = 5s);

    TestCertificate m_certificate;
    QTemporaryDir m_folder;
    std::shared_ptr<SettingsStore> m_store;
};

void TestUpdateDialog::initTestCase()
{
    // Generated once. updaterFor passes it as an extra certificate, so HTTPS to the loopback
    // server is accepted.
    m_certificate = TestCertificate::generate();
    QVERIFY2(m_certificate.isValid(), qPrintable(m_certificate.error));
    m_store = SettingsStore::forFile(m_folder.filePath("Tovrin.conf"));
}

void TestUpdateDialog::cleanup()
{
    // qobject_cast gives null for other widgets, and deleting null does nothing.
    for (QWidget* widget : QApplication::topLevelWidgets()) delete qobject_cast<UpdateDialog*>(widget);
}

UpdateDialog* TestUpdateDialog::shownDialog() const
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<UpdateDialog*>(widget); dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

QPushButton* TestUpdateDialog::button(QWidget* dialog, const QString& name) const
{
    for (QPushButton* candidate : dialog->findChildren<QPushButton*>()) {
        if (candidate->accessibleName() == name && candidate->isVisible()) return candidate;
    }
    return nullptr;
}

std::unique_ptr<Updater> TestUpdateDialog::updaterFor(const QUrl& feed, std::chrono::milliseconds limit)
{
    Updater::Config config;
    config.feed = feed;
    // Version 1.4 is what the feed versions below are compared with.
    config.currentVersion = QStringLiteral("1.4");
    config.extraCertificates = {m_certificate.certificate};
    config.timeLimit = limit;
    return std::make_unique<Updater>(Launch{}, *m_store, config);
}

void TestUpdateDialog::announcesUpdateAndOpensItsPage()
{
    LoopbackHttpServer server(
        [](const auto&) {
            return LoopbackHttpServer::json(
                200, R"({"version":"1.5","notes":"<b>Faster</b> start.\nFewer clicks.",)"
                     R"("downloadPage":"https://example.org/tovrin/1.5"})");
        },
        m_certificate.serverConfiguration());
    auto updater = updaterFor(server.url("/feed"));
    // Attached before the check, so the check opens the dialog.
    UpdateDialog::attach(*updater);
    BrowserStub browser;
    // Routes https links to the stub instead of a browser.
    QDesktopServices::setUrlHandler("https", &browser, "open");

    updater->checkForUpdates();
    QVERIFY(shownDialog());
    // The dialog shows at once, with Cancel, before the feed answers. QTRY follows because the
    // answer arrives asynchronously.
    QVERIFY(button(shownDialog(), "Cancel"));  // while the check runs
    QTRY_VERIFY(button(shownDialog(), "Open Download Page"));
    UpdateDialog* dialog = shownDialog();

    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (!label->isVisible()) continue;
        // Plain text, so the notes' markup is never rendered.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->accessibleName(), label->text());
        texts << label->text();
    }
    QVERIFY2(texts.contains("Tovrin 1.5 is out; you have 1.4."), qPrintable(texts.join(" | ")));
    auto* notes = dialog->findChild<QPlainTextEdit*>();
    QVERIFY(notes && notes->isVisible() && notes->isReadOnly());
    QCOMPARE(notes->accessibleName(), QString("Release notes"));
    // The notes are shown exactly as sent, tags and newline included.
    QCOMPARE(notes->toPlainText(), QString("<b>Faster</b> start.\nFewer clicks."));
    QVERIFY(button(dialog, "Not now"));

    button(dialog, "Open Download Page")->click();
    QCOMPARE(browser.opened, QList<QUrl>{QUrl("https://example.org/tovrin/1.5")});
    QTRY_VERIFY(!shownDialog());
    // Removed so the handler does not outlive the stub.
    QDesktopServices::unsetUrlHandler("https");

    // The next check reuses a fresh dialog and says when nothing is newer.
    server.setHandler([](const auto&) {
        // 1.4.0 against the current 1.4 must count as no newer version.
        return LoopbackHttpServer::json(200, R"({"version":"1.4.0","downloadPage":"https://example.org/"})");
    });
    updater->checkForUpdates();
    QTRY_VERIFY(shownDialog() && button(shownDialog(), "OK"));
    QVERIFY(!shownDialog()->findChild<QPlainTextEdit*>()->isVisible());
    QVERIFY(!button(shownDialog(), "Open Download Page"));
}

void TestUpdateDialog::cancelStopsTheCheck()
{
    LoopbackHttpServer server(
        [](const auto&) {
            LoopbackHttpServer::Response response;
            // A silent response never answers, so the check stays pending until cancelled or timed
            // out.
            response.silent = true;
            return response;
        },
        m_certificate.serverConfiguration());
    // With a 500 ms limit, the 800 ms wait below runs past it.
    auto updater = updaterFor(server.url("/feed"), 500ms);
    UpdateDialog::attach(*updater);
    QSignalSpy failed(updater.get(), &Updater::checkFailed);
    updater->checkForUpdates();
    // Waits until the request reaches the server, so Cancel interrupts a check already in flight.
    QTRY_COMPARE(server.requests().size(), 1);
    button(shownDialog(), "Cancel")->click();
    // Cancel ends the check at once, with no wait.
    QVERIFY(!updater->isChecking());
    QTest::qWait(800);  // past the time limit: the cancelled check reports nothing
    QCOMPARE(failed.count(), 0);
    QVERIFY(!shownDialog());
}

QTEST_MAIN(TestUpdateDialog)
#include "tst_updatedialog.moc"
