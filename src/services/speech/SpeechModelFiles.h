#pragma once

#include "model/SpeechModel.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// Where each catalog model comes from and where it lives on disk. Every model
// has its own folder, <models folder>/<model id>, holding one ggml file.
struct SpeechModelSource {
    QString fileName;   // the ggml file inside the model's folder
    QUrl url;           // the published file; empty when there is none
    QByteArray sha1;    // lower-case hex, empty when unknown
};

namespace SpeechModelFiles {

// The source of a catalog model (by id). Unknown ids give an empty source.
SpeechModelSource source(const SpeechModel& model);

// The address a download fetches: the source's URL, with its scheme, host and
// port replaced by those of TOVRIN_MODEL_BASE_URL when that variable is set.
QUrl downloadUrl(const SpeechModelSource& source);

// True when TOVRIN_MODEL_BASE_URL points the downloads at another server,
// whose files are not the published ones (their sizes and SHA-1s don't apply).
bool sourcesReplaced();

// <modelsFolder>/<model id>
QString folder(const QString& modelsFolder, const SpeechModel& model);

// The ggml file inside a model folder: the source's file name when present,
// otherwise the first "*.bin" file by name (a file the user placed there).
// Empty when the folder holds no model file.
QString modelFile(const QString& folder, const SpeechModel& model);

}  // namespace SpeechModelFiles
