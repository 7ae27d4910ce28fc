#pragma once

#include "model/SpeechModel.h"

#include <QByteArray>
#include <QSettings>
#include <QString>

// Generates ggml speech models of both families for tests and benchmarks, so
// the real whisper.cpp loading and recognition run without downloaded weights.
namespace SpeechTestModels {

enum class Dimensions {
    test,  // state 8, 2 heads, one layer each side: about 1 MB, a fraction of a second per run
    tiny,  // the real sizes of Whisper tiny (384, 6 heads, 4 layers)
    base,  // the real sizes of Whisper base (512, 8 heads, 6 layers)
};

// A Whisper-family model rigged to always transcribe to one phrase: every
// block weight is zero, so the decoder sees only the previous token, and the
// embeddings make "no timestamps" lead to the phrase token and the phrase to
// end-of-text. Automatic language detection picks `detectedLanguage`.
struct WhisperSpec {
    Dimensions dimensions = Dimensions::test;
    bool multilingual = true;
    QByteArray phrase = " Hello world";  // one vocabulary entry; the transcript is it, trimmed
    QByteArray detectedLanguage = "de";
};

inline const QString expectedText = QStringLiteral("Hello world");

QByteArray whisperModel(const WhisperSpec& spec = {});

// A tiny Parakeet-family model with fixed pseudo-random weights (the layout
// of whisper.cpp's own test model): it runs, and its output is arbitrary but
// the same every time.
QByteArray parakeetModel();

bool writeFile(const QString& path, const QByteArray& data);

// Installs a generated model for a catalog entry the way a finished download
// does: the file in <modelsFolder>/<model id>/ under its source's file name
// and, for the Whisper family, the "whisperFolder.<id>" setting. The spec's
// `multilingual` is taken from the catalog entry.
bool install(const SpeechModel& model, const QString& modelsFolder, QSettings& settings, WhisperSpec spec = {});

}  // namespace SpeechTestModels
