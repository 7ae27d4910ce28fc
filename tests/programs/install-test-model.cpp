// A program for end-to-end tests that need a speech model:
//
//   install-test-model [MODEL-ID [DIMENSIONS]]
//       Installs a generated model (see SpeechTestModels) for the catalog entry
//       MODEL-ID (default "whisper-tiny") in the user's models folder as a
//       finished download does, and chooses it in Tovrin's settings, with the
//       recording overlay off. A Whisper model transcribes any audio as
//       "Hello world"; DIMENSIONS "tiny" or "base" gives it the real sizes of
//       those models (and their speed), default "test" (a fraction of a second
//       a run). Prints "installed <folder>" and exits 0, or exits 1.
#include <QCoreApplication>
#include <QSettings>
#include <cstdio>

#include "model/SpeechModel.h"
#include "model/store/DataFolder.h"
#include "support/SpeechTestModels.h"

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tovrin"));
    QCoreApplication::setApplicationName(QStringLiteral("Tovrin"));

    const QString id = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("whisper-tiny");
    const auto model = SpeechModel::find(id);
    if (!model) {
        std::fprintf(stderr, "install-test-model: no model %s in the catalog\n", qPrintable(id));
        return 1;
    }
    SpeechTestModels::WhisperSpec spec;
    const QString dimensions = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("test");
    if (dimensions == QStringLiteral("tiny")) spec.dimensions = SpeechTestModels::Dimensions::tiny;
    else if (dimensions == QStringLiteral("base")) spec.dimensions = SpeechTestModels::Dimensions::base;
    else if (dimensions != QStringLiteral("test")) {
        std::fprintf(stderr, "install-test-model: no dimensions %s (test, tiny or base)\n", qPrintable(dimensions));
        return 1;
    }
    const QString folder = DataFolder::path() + QStringLiteral("/Models");
    QSettings settings;
    if (!SpeechTestModels::install(*model, folder, settings, spec)) {
        std::fprintf(stderr, "install-test-model: could not write the model into %s\n", qPrintable(folder));
        return 1;
    }
    settings.setValue(QStringLiteral("modelID"), model->id);
    settings.setValue(QStringLiteral("showOverlay"), false);
    settings.sync();
    std::printf("installed %s\n", qPrintable(folder));
    return settings.status() == QSettings::NoError ? 0 : 1;
}
