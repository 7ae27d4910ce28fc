/*
 * Tests the speech engine against small test models installed into a temporary models folder and
 * settings file. It covers which models count as installed and how languages are chosen for
 * Whisper. It also covers vocabulary prompt tokens, recognition after long audio, and padding of
 * short audio. On the engine side it checks how concurrent loads are merged or overtaken, how
 * damaged or missing files fail, how deleting models stays inside the models folder, and how
 * settings save failures are reported. init installs three catalog models plus a hand-written
 * distil file and its settings key before building the engine, so the engine sees all four at
 * construction. Results arrive through callbacks tied to a context object, and the Result helper
 * turns each one into a value the test can wait for.
 */
#include "services/speech/SpeechEngine.h"
#include "model/store/SettingsStore.h"
#include "services/speech/SpeechModelFiles.h"
#include "services/speech/recognizers/WhisperRecognizer.h"
#include "support/FileSizeLimit.h"
#include "support/SmallTmpfs.h"
#include "support/SpeechTestModels.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

using Outcome = SpeechEngine::Outcome;
using LoadState = SpeechEngine::LoadState;

namespace {

// Upper bound, in milliseconds, for each wait on a callback.
const int waitMs = 60000;
// Few threads: whisper.cpp's threads spin while they wait, which slows
// everything down when tests run side by side.
const int testThreads = 2;

// The id must name a catalog entry, since find's result is dereferenced unchecked.
SpeechModel catalogModel(const char* id)
{
    return *SpeechModel::find(QString::fromUtf8(id));
}

// An unreadable file yields a marker instead of an empty array, so a comparison with earlier bytes
// can't pass by accident.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// A sine of amplitude 0.2 advancing 0.07 radians per sample; at 16000 samples per second (the rate
// the padding test implies), tone(16000) is one second of sound.
std::vector<float> tone(int count)
{
    std::vector<float> samples(count);
    for (int i = 0; i < count; ++i) samples[i] = 0.2f * std::sin(float(i) * 0.07f);
    return samples;
}

// Collects one callback's outcome.
struct Result {
    // Empty until the engine calls back.
    std::optional<Outcome> outcome;
    // The callback captures this, so the Result must stay alive until the callback has run or its
    // context is gone.
    SpeechEngine::Callback callback()
    {
        return [this](const Outcome& o) { outcome = o; };
    }
    bool wait()
    {
        // True as soon as an outcome exists, false after waitMs.
        return QTest::qWaitFor([this] { return outcome.has_value(); }, waitMs);
    }
};

}  // namespace

class TestSpeechEngine : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SpeechEngine> m_engine;

    QString modelsFolder() const { return m_dir->filePath(QStringLiteral("Models")); }
    QString settingsFile() const { return m_dir->filePath(QStringLiteral("settings.ini")); }

    void install(const SpeechModel& model)
    {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        // A failing QVERIFY here returns only from this helper; init's later isValid-style checks
        // do not catch it.
        QVERIFY(SpeechTestModels::install(model, modelsFolder(), settings));
    }

    Outcome transcribe(const SpeechModel& model, std::vector<float> samples, std::optional<QString> language = {},
                       QStringList vocabulary = {})
    {
        Result result;
        m_engine->transcribe(std::move(samples), model, language, vocabulary, this, result.callback());
        // A timeout becomes an ordinary failed outcome, so callers that check outcome.ok report it
        // with the text "timed out".
        if (!result.wait()) return Outcome::failure(QStringLiteral("timed out"));
        return *result.outcome;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        for (const char* id : {"whisper-tiny", "whisper-base-en", "parakeet-v3"}) install(catalogModel(id));
        // English-only in the catalog, but its file has the multilingual vocabulary.
        const SpeechModel distil = catalogModel("whisper-distil-large-v3");
        const QString distilFolder = SpeechModelFiles::folder(modelsFolder(), distil);
        QVERIFY(SpeechTestModels::writeFile(distilFolder + u'/' + SpeechModelFiles::source(distil).fileName,
                                            SpeechTestModels::whisperModel({})));
        QSettings(settingsFile(), QSettings::IniFormat).setValue("whisperFolder." + distil.id, distilFolder);
        // Built last, so the engine reads the files and settings created above.
        m_engine = std::make_unique<SpeechEngine>(SpeechEngine::Options{modelsFolder(), settingsFile(), testThreads});
    }

    void cleanup()
    {
        m_engine.reset();
        m_dir.reset();
    }

    void installedFollowsFilesAndSettings()
    {
        QCOMPARE(m_engine->installed(),
                 (QSet<QString>{QStringLiteral("whisper-tiny"), QStringLiteral("whisper-base-en"),
                                QStringLiteral("parakeet-v3"), QStringLiteral("whisper-distil-large-v3")}));
        // A stored folder that has disappeared doesn't count.
        QDir(SpeechModelFiles::folder(modelsFolder(), catalogModel("whisper-tiny"))).removeRecursively();
        // A refresh that drops a model emits installedChanged once.
        QSignalSpy changed(m_engine.get(), &SpeechEngine::installedChanged);
        m_engine->refreshInstalled();
        QCOMPARE(changed.count(), 1);
        QVERIFY(!m_engine->installed().contains(QStringLiteral("whisper-tiny")));
    }

    void whisperLanguageRules_data()
    {
        QTest::addColumn<QString>("model");
        // For English-only catalog entries the result is always "en". For multilingual ones, no
        // language, "auto" or an unknown code leads to detection, which with the test model yields
        // "de"; a known code such as "fr" is used as given.
        QTest::addColumn<QString>("language");  // "-" for none
        QTest::addColumn<QString>("decodedIn");
        QTest::newRow("English-only with de stays English") << "whisper-base-en" << "de" << "en";
        QTest::newRow("English-only with none") << "whisper-base-en" << "-" << "en";
        QTest::newRow("multilingual with none detects") << "whisper-tiny" << "-" << "de";
        QTest::newRow("multilingual with auto detects") << "whisper-tiny" << "auto" << "de";
        QTest::newRow("multilingual with an unknown code detects") << "whisper-tiny" << "xx" << "de";
        QTest::newRow("multilingual with fr") << "whisper-tiny" << "fr" << "fr";
        // The catalog decides, not the file's vocabulary.
        QTest::newRow("English-only entry, multilingual file, none")
            << "whisper-distil-large-v3" << "-" << "en";
        QTest::newRow("English-only entry, multilingual file, de")
            << "whisper-distil-large-v3" << "de" << "en";
    }

    void whisperLanguageRules()
    {
        QFETCH(QString, model);
        QFETCH(QString, language);
        QFETCH(QString, decodedIn);
        // "-" in the data stands for no language at all, which is different from an empty string.
        const std::optional<QString> code = language == QLatin1String("-") ? std::nullopt : std::optional(language);
        const Outcome outcome = transcribe(*SpeechModel::find(model), tone(16000), code);
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        QCOMPARE(outcome.text, SpeechTestModels::expectedText);
        QCOMPARE(outcome.language, decodedIn);
    }

    void decodingLanguage_data()
    {
        // A nullopt result means "detect". For example, "klingon", "" and "auto" all yield
        // nullopt, while "FR" comes back lower-cased as "fr".
        QTest::addColumn<bool>("multilingual");
        QTest::addColumn<QString>("language");  // "-" for none
        QTest::addColumn<QString>("expected");  // "-" for none (detect)
        QTest::newRow("English-only ignores the language") << false << "de" << "en";
        QTest::newRow("English-only without one") << false << "-" << "en";
        QTest::newRow("multilingual none") << true << "-" << "-";
        QTest::newRow("multilingual auto") << true << "auto" << "-";
        QTest::newRow("multilingual unknown") << true << "klingon" << "-";
        QTest::newRow("multilingual empty") << true << "" << "-";
        QTest::newRow("multilingual de") << true << "de" << "de";
        QTest::newRow("multilingual upper case") << true << "FR" << "fr";
    }

    void decodingLanguage()
    {
        QFETCH(bool, multilingual);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        const std::optional<QString> code = language == QLatin1String("-") ? std::nullopt : std::optional(language);
        const std::optional<std::string> decoded = WhisperRecognizer::decodingLanguage(multilingual, code);
        if (expected == QLatin1String("-")) QVERIFY(!decoded);
        else QCOMPARE(QString::fromStdString(decoded.value_or("<none>")), expected);
    }

    // The vocabulary becomes one string: a leading space, then the terms joined by ", ". For
    // example, {"macOS", "Wi-Fi"} gives " macOS, Wi-Fi", 13 bytes and so 13 tokens with the test
    // vocabulary.
    void vocabularyBecomesPromptTokens()
    {
        const QString file = SpeechModelFiles::modelFile(
            SpeechModelFiles::folder(modelsFolder(), catalogModel("whisper-tiny")), catalogModel("whisper-tiny"));
        const auto whisper = WhisperRecognizer::load(file);
        QVERIFY(whisper);
        // The test vocabulary holds every byte as token <byte value>.
        auto bytesOf = [](const QByteArray& text) { return std::vector<int>(text.begin(), text.end()); };

        QCOMPARE(whisper->promptTokens({}), std::vector<int>{});
        QCOMPARE(whisper->promptTokens({QStringLiteral("macOS"), QStringLiteral("Wi-Fi")}),
                 bytesOf(" macOS, Wi-Fi"));

        QStringList many;
        // Sixty terms make the joined string longer than maxPromptTokens bytes, so truncation must
        // keep the first maxPromptTokens tokens and drop the tail.
        for (int i = 0; i < 60; ++i) many.append(QStringLiteral("term%1").arg(i));
        const QByteArray whole = (QStringLiteral(" ") + many.join(QStringLiteral(", "))).toUtf8();
        QVERIFY(whole.size() > WhisperRecognizer::maxPromptTokens);
        QCOMPARE(whisper->promptTokens(many), bytesOf(whole.left(WhisperRecognizer::maxPromptTokens)));

        // A transcription with the prompt still decodes.
        const Outcome outcome =
            transcribe(catalogModel("whisper-tiny"), tone(20000), std::nullopt, {QStringLiteral("macOS")});
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        QCOMPARE(outcome.text, SpeechTestModels::expectedText);
    }

    // Long audio leaves the recogniser with a fresh state: what follows, short
    // or long, is recognised as before.
    void recognitionGoesOnAfterLongAudio()
    {
        // longCount is 16000 samples, one second, above the long-audio threshold, so both long
        // runs go down the long-audio path.
        const SpeechModel model = catalogModel("whisper-tiny");
        const int longCount = int(WhisperRecognizer::longAudioSamples) + 16000;
        const Outcome shortBefore = transcribe(model, tone(20000));
        const Outcome longFirst = transcribe(model, tone(longCount));
        const Outcome shortAfter = transcribe(model, tone(20000));
        const Outcome longAgain = transcribe(model, tone(longCount));
        for (const Outcome* outcome : {&shortBefore, &longFirst, &shortAfter, &longAgain})
            QVERIFY2(outcome->ok, qPrintable(outcome->error));
        QCOMPARE(shortBefore.text, SpeechTestModels::expectedText);
        QCOMPARE(shortAfter.text, shortBefore.text);
        // Long audio only has to contain the expected text, but a second long run must give
        // identical text, so no state leaks between runs.
        QVERIFY(longFirst.text.contains(SpeechTestModels::expectedText));
        QCOMPARE(longAgain.text, longFirst.text);
    }

    void parakeetReturnsTheSameTextTwice()
    {
        const SpeechModel model = catalogModel("parakeet-v3");
        // The first call passes a language and a vocabulary, the second passes neither; both must
        // give the same text, and without surrounding whitespace.
        const Outcome first = transcribe(model, tone(32000), QStringLiteral("de"), {QStringLiteral("ignored")});
        const Outcome second = transcribe(model, tone(32000));
        QVERIFY2(first.ok, qPrintable(first.error));
        QVERIFY(!first.text.isEmpty());
        QCOMPARE(second.text, first.text);
        QCOMPARE(first.text, first.text.trimmed());
    }

    // The minimum is 19200 samples, 1.2 s at 16000 per second. For example, 8000 samples become
    // 19200, with 11200 zeros appended; 30000 stay 30000.
    void paddingToOnePointTwoSeconds_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty") << 0 << 19200;
        QTest::newRow("0.5 s") << 8000 << 19200;
        QTest::newRow("exactly 1.2 s") << 19200 << 19200;
        QTest::newRow("longer") << 30000 << 30000;
    }

    void paddingToOnePointTwoSeconds()
    {
        QFETCH(int, count);
        QFETCH(int, expected);
        std::vector<float> samples(count, 0.5f);
        SpeechEngine::padToMinimum(samples);
        QCOMPARE(int(samples.size()), expected);
        // Original samples keep their value and only the appended tail is zero.
        for (int i = 0; i < expected; ++i) QCOMPARE(samples[i], i < count ? 0.5f : 0.0f);
    }

    void twoLoadsOfOneModelShareTheWork()
    {
        // Two state changes in total (loading, then ready) prove that both requests shared a
        // single load.
        QSignalSpy states(m_engine.get(), &SpeechEngine::loadStateChanged);
        Result first, second;
        const SpeechModel model = catalogModel("whisper-tiny");
        m_engine->load(model, this, first.callback());
        m_engine->load(model, this, second.callback());
        QVERIFY(first.wait());
        QVERIFY(second.wait());
        QVERIFY(first.outcome->ok);
        QVERIFY(second.outcome->ok);
        QCOMPARE(m_engine->loadState(), LoadState::ready(model.id));
        QCOMPARE(m_engine->loadedID(), std::optional(model.id));
        QCOMPARE(states.count(), 2);  // loading, ready: one load

        // Loading the loaded model again answers later, without a new load.
        Result third;
        m_engine->load(model, this, third.callback());
        // Even for an already loaded model the callback is not run inside load(); it comes later
        // from the event loop.
        QVERIFY(!third.outcome);
        QVERIFY(third.wait());
        QVERIFY(third.outcome->ok);
        QCOMPARE(states.count(), 2);
    }

    void aNewerLoadOvertakesAnOlderOne()
    {
        Result older, newer;
        // Requests for two different models: the older one is answered as cancelled, and only the
        // newer model ends up ready.
        m_engine->load(catalogModel("whisper-tiny"), this, older.callback());
        m_engine->load(catalogModel("parakeet-v3"), this, newer.callback());
        QVERIFY(older.wait());
        QVERIFY(newer.wait());
        QVERIFY(!older.outcome->ok);
        QVERIFY(older.outcome->cancelled);
        QVERIFY(newer.outcome->ok);
        QCOMPARE(m_engine->loadState(), LoadState::ready(QStringLiteral("parakeet-v3")));
    }

    void loadingAModelThatIsNotInstalled()
    {
        Result ready;
        // parakeet-v3 is loaded first so the test can show that a failed load of another model
        // leaves that state untouched.
        m_engine->load(catalogModel("parakeet-v3"), this, ready.callback());
        QVERIFY(ready.wait());
        Result result;
        m_engine->load(catalogModel("whisper-small"), this, result.callback());
        QVERIFY(result.wait());
        QVERIFY(!result.outcome->ok);
        QCOMPARE(result.outcome->error, QStringLiteral("Whisper Small isn't downloaded yet. Open Models to get it."));
        QCOMPARE(m_engine->loadState(), LoadState::ready(QStringLiteral("parakeet-v3")));
    }

    // A file that is not whole never loads: whisper.cpp would take a file cut
    // inside its header for an empty model that hears nothing, and one cut
    // inside its weights for a model with garbage in them.
    void aDamagedModelFileFailsTheLoad_data()
    {
        // Each row overwrites the installed file: garbage, a cut at 60 or 50 bytes inside the
        // header, a cut at three quarters, a last tensor 2 or 4 bytes short, or 7 extra bytes
        // after a whole file.
        QTest::addColumn<QString>("model");
        QTest::addColumn<QByteArray>("file");
        const QByteArray whisper = SpeechTestModels::whisperModel();
        const QByteArray parakeet = SpeechTestModels::parakeetModel();
        QTest::newRow("whisper: not a model") << "whisper-tiny" << QByteArray("not a model");
        QTest::newRow("whisper: cut inside the header") << "whisper-tiny" << whisper.left(60);
        QTest::newRow("whisper: cut inside the weights") << "whisper-tiny" << whisper.left(whisper.size() * 3 / 4);
        QTest::newRow("whisper: last tensor cut short") << "whisper-tiny" << whisper.left(whisper.size() - 2);
        QTest::newRow("whisper: trailing bytes") << "whisper-tiny" << whisper + QByteArray(7, 'x');
        QTest::newRow("parakeet: cut inside the header") << "parakeet-v3" << parakeet.left(50);
        QTest::newRow("parakeet: last tensor cut short") << "parakeet-v3" << parakeet.left(parakeet.size() - 4);
    }
    void aDamagedModelFileFailsTheLoad()
    {
        QFETCH(QString, model);
        QFETCH(QByteArray, file);
        const SpeechModel entry = *SpeechModel::find(model);
        const QString folder = SpeechModelFiles::folder(modelsFolder(), entry);
        // The file replaces the one init installed, so the engine sees a model that counts as
        // installed but doesn't load.
        QVERIFY(SpeechTestModels::writeFile(SpeechModelFiles::modelFile(folder, entry), file));
        const Outcome outcome = transcribe(entry, tone(16000));
        QVERIFY2(!outcome.ok, qPrintable(outcome.text));
        QCOMPARE(outcome.error, SpeechEngine::damagedText(entry.name));
        QCOMPARE(outcome.error, entry.name + QStringLiteral(" is damaged; download it again."));
        // The failure is kept as the load state, carrying the same message the callback got.
        QCOMPARE(m_engine->loadState(), LoadState::failed(outcome.error));
    }

    void transcriptionWithoutTheModelFails()
    {
        // The failure is reported with the not-installed text before any audio matters, so 100
        // samples are enough.
        const Outcome outcome = transcribe(catalogModel("whisper-small"), tone(100));
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.error, SpeechEngine::notInstalledText(QStringLiteral("Whisper Small")));
    }

    void deletingTheLoadedModel()
    {
        const SpeechModel model = catalogModel("whisper-tiny");
        Result loaded;
        // Loaded first, so deletion must also unload it: state back to idle and no loaded id.
        m_engine->load(model, this, loaded.callback());
        QVERIFY(loaded.wait());
        const QString folder = SpeechModelFiles::folder(modelsFolder(), model);
        QVERIFY(QFileInfo::exists(folder));

        m_engine->deleteModel(model);
        QCOMPARE(m_engine->loadState(), LoadState::idle());
        QCOMPARE(m_engine->loadedID(), std::nullopt);
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(!m_engine->installed().contains(model.id));
        QVERIFY(!QSettings(settingsFile(), QSettings::IniFormat).contains(QStringLiteral("whisperFolder.whisper-tiny")));
    }

    void deletingForgetsAFolderThatIsAlreadyGone()
    {
        const SpeechModel model = catalogModel("whisper-base-en");
        // The folder is already gone, yet the stale settings key must still be removed.
        QDir(SpeechModelFiles::folder(modelsFolder(), model)).removeRecursively();
        m_engine->deleteModel(model);
        QVERIFY(!QSettings(settingsFile(), QSettings::IniFormat).contains(QStringLiteral("whisperFolder.whisper-base-en")));
    }

    void deletingNeverLeavesTheModelsFolder()
    {
        // A stored path outside the models folder (or one escaping it) is not removed.
        QTemporaryDir outside;
        const QString victim = outside.filePath(QStringLiteral("keep.txt"));
        QVERIFY(SpeechTestModels::writeFile(victim, "precious"));
        // Three stored folders: one outside the models folder, a path leaving it through "..", and
        // the models folder itself. Each time the model counts as installed and then is deleted,
        // yet none of these paths may be removed.
        for (const QString& stored : {outside.path(), modelsFolder() + QStringLiteral("/../settings.ini"), modelsFolder()}) {
            {
                // The fixture's engine keeps this file's store alive: the value goes there.
                const std::shared_ptr<SettingsStore> settings = SettingsStore::forFile(settingsFile());
                // Saved in its own block so the value is on disk before the engine below reads the
                // settings file.
                settings->setValue(QStringLiteral("whisperFolder.whisper-small"), stored);
                QVERIFY(settings->save());
            }
            SpeechEngine engine(SpeechEngine::Options{modelsFolder(), settingsFile(), testThreads});
            QVERIFY(engine.installed().contains(QStringLiteral("whisper-small")));
            engine.deleteModel(catalogModel("whisper-small"));
            QVERIFY(!engine.installed().contains(QStringLiteral("whisper-small")));
        }
        QVERIFY(QFileInfo::exists(victim));
        QVERIFY(QFileInfo::exists(settingsFile()));
        QVERIFY(QFileInfo::exists(modelsFolder()));
    }

    void deletingAModelWhileItLoads()
    {
        const SpeechModel model = catalogModel("parakeet-v3");
        Result result;
        m_engine->load(model, this, result.callback());
        // load() switches to loading before returning, so the delete below lands in the middle of
        // the load.
        QCOMPARE(m_engine->loadState(), LoadState::loading(model.id));
        m_engine->deleteModel(model);
        // The pending callback still arrives, as a failure, and the engine ends idle with nothing
        // loaded.
        QVERIFY(result.wait());
        QVERIFY(!result.outcome->ok);
        QCOMPARE(m_engine->loadState(), LoadState::idle());
        QCOMPARE(m_engine->loadedID(), std::nullopt);
        QVERIFY(!m_engine->installed().contains(model.id));
    }

    void callbacksOfADestroyedContextAreDropped()
    {
        auto context = std::make_unique<QObject>();
        bool called = false;
        // Tied to a context object that is destroyed before the engine answers, so this callback
        // must never run.
        m_engine->transcribe(tone(100), catalogModel("whisper-tiny"), std::nullopt, {}, context.get(),
                             [&called](const Outcome&) { called = true; });
        context.reset();
        Result after;  // a later transcription finishing proves the first had its chance
        m_engine->transcribe(tone(100), catalogModel("whisper-tiny"), std::nullopt, {}, this, after.callback());
        QVERIFY(after.wait());
        // A short extra pause lets any late queued call of the first callback arrive before the
        // check.
        QTest::qWait(50);
        QVERIFY(!called);
    }

    // The engine's settings live in the file of all the program's settings: a
    // save that fails (a full disk) keeps that file whole and says so, and the
    // change goes out with the next save that works.
    void aFailedSettingsSaveKeepsTheFile_data()
    {
        // Two ways of making the save fail: a filled filesystem, or a FileSizeLimit scoped to the
        // block that deletes the first model.
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("full filesystem") << true;
        QTest::newRow("file-size limit") << false;
    }
    void aFailedSettingsSaveKeepsTheFile()
    {
        QFETCH(bool, fullDisk);
        SmallTmpfs disk;
        if (fullDisk) TOVRIN_REQUIRE_TMPFS(disk);
        const QString file = (fullDisk ? disk.path() : m_dir->path()) + QStringLiteral("/Tovrin.conf");
        const SpeechModel tiny = catalogModel("whisper-tiny");
        const SpeechModel base = catalogModel("whisper-base-en");
        {
            // Written in an inner block so QSettings flushes when it is destroyed, before the
            // bytes are read into before.
            QSettings settings(file, QSettings::IniFormat);
            settings.setValue(QStringLiteral("language"), QStringLiteral("de"));
            settings.setValue(QStringLiteral("sounds"), false);
            for (const SpeechModel& model : {tiny, base})
                settings.setValue("whisperFolder." + model.id, SpeechModelFiles::folder(modelsFolder(), model));
        }
        const QByteArray before = contents(file);
        SpeechEngine engine(SpeechEngine::Options{modelsFolder(), file, testThreads});
        QVERIFY(engine.installed().contains(tiny.id));

        {
            // The limit or the full disk only covers the first deleteModel; the limit is lifted
            // when this block ends.
            std::optional<FileSizeLimit> limit;
            if (fullDisk) QVERIFY(disk.fill());
            else limit.emplace(8);
            engine.deleteModel(tiny);
        }
        QCOMPARE(contents(file), before);
        QCOMPARE(engine.lastErrorText(), QStringLiteral("Couldn't save the settings"));
        // The deletion still applies in memory even though it couldn't be stored.
        QVERIFY(!engine.installed().contains(tiny.id));

        disk.makeRoom();
        // The error is cleared so the check below shows the second save raised none.
        engine.setLastError(std::nullopt);
        // This save must write both removals: the one that failed earlier and this one, while
        // keeping the other keys.
        engine.deleteModel(base);
        QCOMPARE(engine.lastError(), std::nullopt);
        const QSettings after(file, QSettings::IniFormat);
        QCOMPARE(after.value(QStringLiteral("language")).toString(), QStringLiteral("de"));
        // The bool written as false reads back as the string "false".
        QCOMPARE(after.value(QStringLiteral("sounds")).toString(), QStringLiteral("false"));
        QVERIFY(!after.contains("whisperFolder." + tiny.id));
        QVERIFY(!after.contains("whisperFolder." + base.id));
    }

    void sizeOnDisk()
    {
        const std::optional<QString> size = m_engine->sizeOnDisk(catalogModel("whisper-tiny"));
        QVERIFY(size);
        // Only the unit suffix is checked, since the text depends on the test model's size.
        QVERIFY2(size->endsWith(QLatin1String("MB")) || size->endsWith(QLatin1String("kB")), qPrintable(*size));
        QVERIFY(m_engine->sizeOnDisk(catalogModel("parakeet-v3")));
        // Not installed: none, even with a folder there.
        const SpeechModel small = catalogModel("whisper-small");
        // An empty folder alone doesn't make a model installed, so there is no size.
        QVERIFY(QDir().mkpath(SpeechModelFiles::folder(modelsFolder(), small)));
        QCOMPARE(m_engine->sizeOnDisk(small), std::nullopt);
    }

    void aParakeetFileThePlacedByTheUserCounts()
    {
        // parakeet-v2 has no published file; any ggml file in its folder is used.
        const SpeechModel model = catalogModel("parakeet-v2");
        // Any file name in the model's folder is accepted; refreshInstalled must find it without a
        // settings key.
        QVERIFY(SpeechTestModels::writeFile(SpeechModelFiles::folder(modelsFolder(), model) +
                                                QStringLiteral("/my-parakeet.bin"),
                                            SpeechTestModels::parakeetModel()));
        m_engine->refreshInstalled();
        QVERIFY(m_engine->installed().contains(model.id));
        const Outcome outcome = transcribe(model, tone(16000));
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
    }
};

// Runs the tests with a non-GUI application and event loop.
QTEST_GUILESS_MAIN(TestSpeechEngine)
#include "tst_speechengine.moc"
