// Unloading or deleting a model while transcriptions run on it: they finish
// on the model they started with, which is freed only after them. CTest also
// runs this program under valgrind (services/tst_speechsafety:valgrind).
#include "services/speech/SpeechEngine.h"
#include "support/SpeechTestModels.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

using Outcome = SpeechEngine::Outcome;
using LoadState = SpeechEngine::LoadState;

class TestSpeechSafety : public QObject {
    Q_OBJECT

private slots:
    void unloadOrDeleteDuringTranscription_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("remove");
        QTest::newRow("delete whisper") << "whisper-tiny" << true;
        QTest::newRow("unload parakeet") << "parakeet-v3" << false;
    }

    void unloadOrDeleteDuringTranscription()
    {
        QFETCH(QString, model);
        QFETCH(bool, remove);
        const SpeechModel chosen = *SpeechModel::find(model);
        QTemporaryDir dir;
        const QString modelsFolder = dir.filePath(QStringLiteral("Models"));
        const QString settingsFile = dir.filePath(QStringLiteral("settings.ini"));
        {
            QSettings settings(settingsFile, QSettings::IniFormat);
            QVERIFY(SpeechTestModels::install(chosen, modelsFolder, settings));
        }
        // Two threads keep this quick under valgrind, which runs one thread at a time.
        SpeechEngine engine(SpeechEngine::Options{modelsFolder, settingsFile, 2});

        std::vector<float> samples(24000);
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.2f * std::sin(float(i) * 0.05f);
        std::optional<Outcome> first, second;
        engine.transcribe(samples, chosen, std::nullopt, {}, this, [&](const Outcome& o) { first = o; });
        engine.transcribe(samples, chosen, std::nullopt, {}, this, [&](const Outcome& o) { second = o; });
        QTRY_COMPARE_WITH_TIMEOUT(engine.loadState(), LoadState::ready(chosen.id), 120000);
        // Both transcriptions have now been handed to the loaded model.
        if (remove) engine.deleteModel(chosen);
        else engine.unload();
        QCOMPARE(engine.loadState(), LoadState::idle());
        QVERIFY(!remove || !engine.installed().contains(chosen.id));

        QTRY_VERIFY_WITH_TIMEOUT(first && second, 240000);
        QVERIFY2(first->ok, qPrintable(first->error));
        QVERIFY2(second->ok, qPrintable(second->error));
        QVERIFY(!first->text.isEmpty());
        QCOMPARE(second->text, first->text);
    }
};

QTEST_GUILESS_MAIN(TestSpeechSafety)
#include "tst_speechsafety.moc"
