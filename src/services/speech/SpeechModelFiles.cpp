/*
 * Maps catalog model ids to the ggml file each one uses, its download address and its SHA-1, and
 * finds a model's file on disk. source() looks the id up in a fixed table built on first use.
 * downloadUrl() points a source's address at the server named in TOVRIN_MODEL_BASE_URL when that
 * variable holds a URL with a host. modelFile() prefers the table's file name and otherwise falls
 * back to the first .bin file in the folder.
 */
#include "services/speech/SpeechModelFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace {

const char* const whisperRepository = "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/";
const char* const distilRepository = "https://huggingface.co/distil-whisper/distil-large-v3-ggml/resolve/main/";
const char* const parakeetRepository = "https://huggingface.co/ggml-org/parakeet-GGUF/resolve/main/";

// A null repository leaves the URL empty, so that model has no download address.
SpeechModelSource make(const char* repository, const char* file, const char* sha1)
{
    SpeechModelSource source;
    source.fileName = QString::fromUtf8(file);
    if (repository) source.url = QUrl(QString::fromUtf8(repository) + source.fileName);
    source.sha1 = QByteArray(sha1);
    return source;
}

// As a function-local static, the table is built once, on the first call, and is only read after
// that.
const QHash<QString, SpeechModelSource>& table()
{
    static const QHash<QString, SpeechModelSource> sources = {
        // Parakeet models run with an int8 encoder: the q8_0 files.
        {QStringLiteral("parakeet-v3"), make(parakeetRepository, "ggml-parakeet-tdt-0.6b-v3-q8_0.bin", "")},
        // No ggml file of Parakeet v2 is published; one placed in its folder still loads.
        {QStringLiteral("parakeet-v2"), make(nullptr, "ggml-parakeet-tdt-0.6b-v2-q8_0.bin", "")},
        {QStringLiteral("whisper-tiny"),
         make(whisperRepository, "ggml-tiny.bin", "bd577a113a864445d4c299885e0cb97d4ba92b5f")},
        {QStringLiteral("whisper-base-en"),
         make(whisperRepository, "ggml-base.en.bin", "137c40403d78fd54d454da0f9bd998f78703390c")},
        {QStringLiteral("whisper-small"),
         make(whisperRepository, "ggml-small.bin", "55356645c2b361a969dfd0ef2c5a50d530afd8d5")},
        {QStringLiteral("whisper-distil-large-v3"), make(distilRepository, "ggml-distil-large-v3.bin", "")},
        {QStringLiteral("whisper-large-v3-turbo"),
         make(whisperRepository, "ggml-large-v3-turbo.bin", "4af2b29d7ec73d781377bfd1758ca957a807e941")},
    };
    return sources;
}

QUrl baseOverride()
{
    const QByteArray value = qgetenv("TOVRIN_MODEL_BASE_URL");
    if (value.isEmpty()) return {};
    const QUrl url(QString::fromUtf8(value));
    // A value with no host, such as a bare path, counts as unset, so downloads keep the published
    // address.
    return url.isValid() && !url.host().isEmpty() ? url : QUrl();
}

}  // namespace

SpeechModelSource SpeechModelFiles::source(const SpeechModel& model)
{
    return table().value(model.id);
}

bool SpeechModelFiles::sourcesReplaced()
{
    return baseOverride().isValid();
}

QUrl SpeechModelFiles::downloadUrl(const SpeechModelSource& source)
{
    if (source.url.isEmpty()) return {};
    const QUrl base = baseOverride();
    if (!base.isValid()) return source.url;
    QUrl url = source.url;
    // Only the scheme, host and port change, so the other server must serve the same path. When
    // the base has no port, port() is -1 and the scheme's default port applies.
    url.setScheme(base.scheme());
    url.setHost(base.host());
    url.setPort(base.port());
    return url;
}

QString SpeechModelFiles::folder(const QString& modelsFolder, const SpeechModel& model)
{
    return modelsFolder + QLatin1Char('/') + model.id;
}

QString SpeechModelFiles::modelFile(const QString& folder, const SpeechModel& model)
{
    const QDir dir(folder);
    const QString named = source(model).fileName;
    if (!named.isEmpty()) {
        const QFileInfo info(dir.filePath(named));
        if (info.isFile()) return info.filePath();
    }
    // Sorting by name makes the same folder always yield the same file; only regular files match.
    const QStringList bins = dir.entryList({QStringLiteral("*.bin")}, QDir::Files, QDir::Name);
    return bins.isEmpty() ? QString() : dir.filePath(bins.first());
}
