/*
 * Tests the model card, the widget for one speech model. Its static helpers turn a download
 * fraction, a model and a load state into text. UiRig supplies preferences, a speech engine and
 * controller fakes, and env() bundles them for each card. The card's pill, highlight and action
 * area follow the selected id in preferences and the installed set, and they update when either
 * changes after the card is built. Downloads go through ModelDownloads, which selects and warms up
 * a model when its download ends. The last two tests cover the real engine against a local HTTP
 * server and the delete confirmation box.
 */
#include "app/ModelDownloads.h"
#include "app/Preferences.h"
#include "services/speech/SpeechEngine.h"
#include "support/LoopbackHttpServer.h"
#include "support/ProgressBarFill.h"
#include "support/SpeechTestModels.h"
#include "support/UiRig.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Label.h"
#include "ui/kit/Pill.h"
#include "ui/kit/Theme.h"
#include "ui/models/ModelCard.h"

#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

namespace {

SpeechModel catalogModel(const QString& id)
{
    // This dereferences the catalog lookup without a check, so every id passed here must exist in
    // the catalog.
    return *SpeechModel::find(id);
}

QPushButton* buttonNamed(QWidget* root, const QString& name)
{
    // Buttons are matched by accessible name, not by visible text, and the first match wins.
    // Callers click the result directly.
    for (QPushButton* button : root->findChildren<QPushButton*>())
        if (button->accessibleName() == name) return button;
    return nullptr;
}

bool shows(QWidget* widget)
{
    // Accepts null and reports hidden. The test is visibility relative to the window, so it
    // reflects the card's own show and hide of children.
    return widget && widget->isVisibleTo(widget->window());
}

}  // namespace

class TestModelCard : public QObject {
    Q_OBJECT

private slots:
    // Loads the kit's resources once, before any card is built.
    void initTestCase() { Kit::initResources(); }

    void progressText_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing yet") << 0.0 << "Starting download";
        // Below 2 % the text stays "Starting download". From there the percent is truncated, not
        // rounded, so 0.4789 gives 47 and 0.999 gives 99.
        QTest::newRow("just below 2 %") << 0.015 << "Starting download";
        QTest::newRow("2 %") << 0.02 << "Downloading 2%";
        QTest::newRow("cut toward zero") << 0.4789 << "Downloading 47%";
        QTest::newRow("almost done") << 0.999 << "Downloading 99%";
        QTest::newRow("done") << 1.0 << "Downloading 100%";
    }

    void progressText()
    {
        QFETCH(double, fraction);
        QFETCH(QString, text);
        QCOMPARE(ModelCard::progressText(fraction), text);
    }

    void labels_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("languages");
        // A multilingual model shows its language count, and an English-only model shows
        // "English".
        QTest::newRow("Parakeet, multilingual") << "parakeet-v3" << "25";
        QTest::newRow("Parakeet, English") << "parakeet-v2" << "English";
        QTest::newRow("Whisper, multilingual") << "whisper-small" << "99";
        QTest::newRow("Whisper, English") << "whisper-base-en" << "English";
    }

    void labels()
    {
        QFETCH(QString, id);
        QFETCH(QString, languages);
        QCOMPARE(ModelCard::languagesText(catalogModel(id)), languages);
    }

    void loadText_data()
    {
        QTest::addColumn<SpeechEngine::LoadState>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("loading") << SpeechEngine::LoadState::loading("x") << "Loading";
        QTest::newRow("failed") << SpeechEngine::LoadState::failed("broken") << "Failed to load";
        // Ready and idle give the same text, "In use". Only loading and failure get their own
        // text.
        QTest::newRow("ready") << SpeechEngine::LoadState::ready("x") << "In use";
        QTest::newRow("idle") << SpeechEngine::LoadState::idle() << "In use";
    }

    void loadText()
    {
        QFETCH(SpeechEngine::LoadState, state);
        QFETCH(QString, text);
        QCOMPARE(ModelCard::loadText(state), text);
    }

    // The pill, the highlight and the action area follow the selection and the
    // installed set, and move when either changes.
    void pillsHighlightAndActions_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("pill");  // empty: none
        QTest::addColumn<bool>("highlighted");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("useButton");

        // Actions are stored as int because the data column needs a registered type.
        const int download = int(ModelCard::Action::download);
        const int installed = int(ModelCard::Action::installed);
        QTest::newRow("active") << "whisper-tiny" << true << true << "Active" << true << installed << false;
        QTest::newRow("active and recommended") << "parakeet-v3" << true << true << "Active" << true << installed << false;
        QTest::newRow("selected, not downloaded, recommended")
            << "parakeet-v3" << true << false << "Recommended" << false << download << false;
        QTest::newRow("selected, not downloaded") << "whisper-tiny" << true << false << "" << false << download << false;
        // An installed model that is not selected gets the "Use this model" button. The selected
        // one never shows it, installed or not.
        QTest::newRow("installed, not selected") << "whisper-tiny" << false << true << "" << false << installed << true;
        QTest::newRow("recommended, installed, not selected")
            << "parakeet-v3" << false << true << "Recommended" << false << installed << true;
    }

    // The download's bar is filled with the accent, like everything the window tints.
    void progressBarIsTheAccent()
    {
        UiRig rig;
        ModelCard card(catalogModel(QStringLiteral("parakeet-v3")), rig.env());
        auto* bar = card.findChild<QProgressBar*>();
        // The progress bar exists on a fresh card even before any download starts.
        QVERIFY(bar);
        const QColor fill = fillOf(bar);
        QVERIFY2(nearAccent(fill), qPrintable(fill.name()));
    }

    void pillsHighlightAndActions()
    {
        QFETCH(QString, id);
        QFETCH(bool, selected);
        QFETCH(bool, installed);
        QFETCH(QString, pill);
        QFETCH(bool, highlighted);
        QFETCH(int, action);
        QFETCH(bool, useButton);

        UiRig rig;
        // When the row is not selected, preferences point at a different catalog id, so this
        // card's model is not the selection.
        rig.prefs->setModelID(selected ? id : QStringLiteral("whisper-large-v3-turbo"));
        ModelCard card(catalogModel(id), rig.env());
        card.show();
        // Changes after the card is built reach it.
        if (installed) rig.install(id);

        // This assumes the card holds a single Pill. It is hidden when the row expects no pill,
        // and only "Active" is drawn filled.
        Pill* badge = card.findChild<Pill*>();
        QCOMPARE(shows(badge), !pill.isEmpty());
        if (!pill.isEmpty()) {
            QCOMPARE(badge->text(), pill);
            QCOMPARE(badge->filled(), pill == QLatin1String("Active"));
        }
        QCOMPARE(card.highlighted(), highlighted);
        QCOMPARE(int(card.action()), action);
        QCOMPARE(shows(buttonNamed(&card, QStringLiteral("Use this model"))), useButton);
        QCOMPARE(shows(buttonNamed(&card, QStringLiteral("Download"))), action == int(ModelCard::Action::download));
        // The delete button is the card's only QToolButton. It shows only for an installed model.
        auto* trash = card.findChild<QToolButton*>();
        QCOMPARE(shows(trash), installed);
        if (installed) QCOMPARE(trash->toolTip(), QStringLiteral("Delete download"));
    }

    // Choosing a model moves the pill and the highlight and starts loading it;
    // the check's label follows the engine's load state.
    void useThisModel()
    {
        UiRig rig;
        rig.install(QStringLiteral("whisper-tiny"));
        rig.install(QStringLiteral("whisper-small"));
        // The controller fake's installed set is filled separately from rig.install, so both views
        // agree about which models exist.
        rig.controller.speech.installed = {QStringLiteral("whisper-tiny"), QStringLiteral("whisper-small")};
        rig.prefs->setModelID(QStringLiteral("whisper-tiny"));
        // The controller reads the selection through its settings port.
        connect(rig.prefs.get(), &Preferences::modelIDChanged, this,
                [&] { rig.controller.settings.modelIDValue = rig.prefs->modelID(); });
        ModelCard tiny(catalogModel(QStringLiteral("whisper-tiny")), rig.env());
        ModelCard small(catalogModel(QStringLiteral("whisper-small")), rig.env());
        tiny.show();
        small.show();
        QVERIFY(tiny.highlighted());

        // One click writes the selection to preferences and asks the controller to load that
        // model. Both cards then swap their highlight and their "Use this model" button.
        buttonNamed(&small, QStringLiteral("Use this model"))->click();
        QCOMPARE(rig.prefs->modelID(), QStringLiteral("whisper-small"));
        QCOMPARE(rig.controller.speech.loads.last(), QStringLiteral("whisper-small"));
        QVERIFY(small.highlighted());
        QVERIFY(!tiny.highlighted());
        QVERIFY(shows(buttonNamed(&tiny, QStringLiteral("Use this model"))));
        QVERIFY(!shows(buttonNamed(&small, QStringLiteral("Use this model"))));

        // The engine's real load of the placeholder file fails.
        rig.engine->warmUp(catalogModel(QStringLiteral("whisper-small")));
        // The load-state label is found by its colour, Theme::whisper(). An empty string means no
        // label has that colour.
        auto loadLabel = [&] {
            for (Label* label : small.findChildren<Label*>())
                if (label->textColor() == Theme::whisper()) return label->text();
            return QString();
        };
        QCOMPARE(loadLabel(), QStringLiteral("Loading"));
        // This allows up to 30 s for the engine to finish its failing load before the label is
        // checked for "Failed to load".
        QVERIFY(QTest::qWaitFor([&] { return rig.engine->loadState().kind == SpeechEngine::LoadState::Kind::failed; },
                                30000));
        QCOMPARE(loadLabel(), QStringLiteral("Failed to load"));
    }

    // The Size row shows the measured size of an installed model and the
    // catalog's estimate otherwise.
    void sizeRow()
    {
        UiRig rig;
        const SpeechModel model = catalogModel(QStringLiteral("whisper-tiny"));
        // Each call builds and destroys a new card, so a call made after install shows what a new
        // card reads from the engine at that moment.
        auto sizeText = [&] {
            ModelCard card(model, rig.env());
            QStringList texts;
            for (Label* label : card.findChildren<Label*>()) texts.append(label->text());
            return texts;
        };
        QVERIFY(sizeText().contains(QStringLiteral("~77 MB")));
        rig.install(model.id);
        // The installed file measures 5 bytes, so the measured size replaces the catalog's "~77
        // MB" estimate.
        QCOMPARE(rig.engine->sizeOnDisk(model), QStringLiteral("5 bytes"));
        QVERIFY(!sizeText().contains(QStringLiteral("~77 MB")));
        QVERIFY2(sizeText().contains(QStringLiteral("5 bytes")), qPrintable(sizeText().join(u'|')));
    }

    // The trash asks first; the message depends on whether the model is the
    // selected one; Return and Cancel keep it, "Delete download" removes it
    // and leaves the selection as it was.
    void deleteConfirmation_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("answer");  // "Cancel", "Return" or "Delete download"
        QTest::addColumn<bool>("deleted");
        QTest::newRow("selected, cancelled") << true << "Cancel" << false;
        QTest::newRow("selected, Return") << true << "Return" << false;
        QTest::newRow("selected, deleted") << true << "Delete download" << true;
        QTest::newRow("other, deleted") << false << "Delete download" << true;
    }

    void deleteConfirmation()
    {
        QFETCH(bool, selected);
        QFETCH(QString, answer);
        QFETCH(bool, deleted);
        UiRig rig;
        const SpeechModel model = catalogModel(QStringLiteral("whisper-small"));
        rig.install(model.id);
        rig.prefs->setModelID(selected ? model.id : QStringLiteral("parakeet-v3"));
        const QString selection = rig.prefs->modelID();
        ModelCard card(model, rig.env());
        card.show();

        // The trash opens the box, and card.confirmation() returns it while it is open.
        // QTRY_VERIFY waits because it may not be visible yet at once.
        card.findChild<QToolButton*>()->click();
        QMessageBox* box = card.confirmation();
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("Delete Whisper Small?"));
        QCOMPARE(box->informativeText(),
                 selected ? QStringLiteral("Dictation stops working until you download it again or pick another model.")
                          : QStringLiteral("You can download it again any time."));
        QVERIFY(box->isModal() || box->windowModality() == Qt::WindowModal);
        // Return must not delete, so the default button of the box keeps the model.
        if (answer == QLatin1String("Return")) QTest::keyClick(box, Qt::Key_Return);
        else if (answer == QLatin1String("Cancel")) box->button(QMessageBox::Cancel)->click();
        else buttonNamed(box, answer)->click();

        // After any answer, confirmation() becomes null again.
        QTRY_VERIFY(!card.confirmation());
        QCOMPARE(rig.engine->installed().contains(model.id), !deleted);
        QCOMPARE(int(card.action()), int(deleted ? ModelCard::Action::download : ModelCard::Action::installed));
        // Deleting the selected model leaves the selection unchanged. The card only falls back to
        // Download.
        QCOMPARE(rig.prefs->modelID(), selection);
    }

    // The card's Download goes through the long-lived continuation, which
    // selects and loads the model after the card is gone.
    void theContinuationOutlivesTheCard()
    {
        UiRig rig;
        QStringList started;
        int warmUps = 0;
        QSet<QString> installed;
        ModelDownloads::Hooks hooks;
        // Every hook captures locals by reference, so downloads must not outlive this scope.
        hooks.download = [&](const SpeechModel& model) { started.append(model.id); };
        hooks.installed = [&] { return installed; };
        hooks.selectedID = [&] { return rig.prefs->modelID(); };
        hooks.select = [&](const QString& id) { rig.prefs->setModelID(id); };
        hooks.warmUp = [&] { ++warmUps; };
        ModelDownloads downloads(hooks);
        UiEnvironment env = rig.env();
        env.downloads = &downloads;

        // The card is on the heap so that it can be deleted before the download ends.
        auto* card = new ModelCard(catalogModel(QStringLiteral("whisper-tiny")), env);
        buttonNamed(card, QStringLiteral("Download"))->click();
        QCOMPARE(started, QStringList{QStringLiteral("whisper-tiny")});
        delete card;

        installed.insert(QStringLiteral("whisper-tiny"));
        // A successful end for an id that is now installed makes ModelDownloads select it and warm
        // up exactly once, though no card exists any more.
        downloads.downloadEnded(QStringLiteral("whisper-tiny"), true);
        QCOMPARE(rig.prefs->modelID(), QStringLiteral("whisper-tiny"));
        QCOMPARE(warmUps, 1);
    }

    // Against a slow loopback server: the card shows the engine's progress,
    // and deleting the model meanwhile stops the download, leaves no file and
    // brings back "Download" without selecting anything.
    void progressAndDeletionDuringADownload()
    {
        LoopbackHttpServer server([](const LoopbackHttpServer::Request&) {
            LoopbackHttpServer::Response response;
            // Chunks come 100 ms apart, so the download is still running when the test checks
            // progress and deletes the model.
            response.body = SpeechTestModels::whisperModel();
            response.chunkDelayMs = 100;
            return response;
        });
        // The base URL is read from the environment, so it is set before the rig and engine are
        // built and unset at the end.
        qputenv("TOVRIN_MODEL_BASE_URL", server.url().toString().toUtf8());
        UiRig rig;
        rig.prefs->setModelID(QStringLiteral("parakeet-v3"));
        SpeechEngine* engine = rig.engine.get();
        Preferences* prefs = rig.prefs.get();
        int warmUps = 0;
        ModelDownloads::Hooks hooks;
        hooks.download = [engine](const SpeechModel& model) { engine->download(model); };
        hooks.installed = [engine] { return engine->installed(); };
        hooks.selectedID = [prefs] { return prefs->modelID(); };
        hooks.select = [prefs](const QString& id) { prefs->setModelID(id); };
        hooks.warmUp = [&] { ++warmUps; };
        ModelDownloads downloads(hooks);
        // The engine's finish signal drives ModelDownloads, as it would in the application.
        connect(engine, &SpeechEngine::downloadFinished, &downloads, &ModelDownloads::downloadEnded);
        UiEnvironment env = rig.env();
        env.downloads = &downloads;

        const SpeechModel model = catalogModel(QStringLiteral("whisper-small"));
        ModelCard card(model, env);
        card.show();
        buttonNamed(&card, QStringLiteral("Download"))->click();
        QCOMPARE(int(card.action()), int(ModelCard::Action::downloading));
        // Waiting for 2 % means the expected text is "Downloading N%" and not "Starting download".
        QTRY_VERIFY_WITH_TIMEOUT(engine->downloads().value(model.id) >= 0.02, 30000);
        const double fraction = engine->downloads().value(model.id);
        QStringList texts;
        for (Label* label : card.findChildren<Label*>()) texts.append(label->text());
        QVERIFY2(texts.contains(ModelCard::progressText(fraction)), qPrintable(texts.join(u'|')));
        // The bar counts in thousandths. For example, a fraction of 0.4789 gives 478.
        QCOMPARE(card.findChild<QProgressBar*>()->value(), int(fraction * 1000));

        // Deleting during the download cancels it, and the card returns to Download at once,
        // before any signal arrives.
        engine->deleteModel(model);
        QCOMPARE(int(card.action()), int(ModelCard::Action::download));
        // This waits for 300 ms, three chunk intervals, so a late chunk or a finish signal would
        // have landed before the folder is checked.
        QTest::qWait(300);
        QVERIFY(engine->installed().isEmpty());
        QVERIFY(QDir(engine->modelsFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // A cancelled download selects nothing and warms nothing up, and the engine reports no
        // error.
        QCOMPARE(prefs->modelID(), QStringLiteral("parakeet-v3"));
        QCOMPARE(warmUps, 0);
        QCOMPARE(engine->lastError(), std::nullopt);
        qunsetenv("TOVRIN_MODEL_BASE_URL");
    }
};

QTEST_MAIN(TestModelCard)
#include "tst_modelcard.moc"
