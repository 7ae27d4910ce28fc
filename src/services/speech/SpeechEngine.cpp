/*
 * Tracks which catalog models are installed, downloads them, loads one at a time and runs
 * recognition, all driven from the GUI thread. A download streams its reply through a Download
 * into a temporary PartialFile while hashing it; finishDownload then runs installDownload's
 * checks, renames the file into the model's folder, records Whisper folders in the settings and
 * calls refreshInstalled. A load goes through loadThen: it bumps m_loadGeneration, opens a
 * LoadTask, and a worker checks and loads the file, then posts finishLoad back, which accepts the
 * recognizer only if the generation still matches. Transcription chains onto loadThen and runs on
 * the single recognition thread, posting its Outcome back through deliver.
 */
#include "services/speech/SpeechEngine.h"

#include "model/store/DataFolder.h"
#include "model/store/SettingsFile.h"
#include "services/speech/ModelFileCheck.h"
#include "services/speech/SpeechLibrary.h"
#include "services/speech/PartialFile.h"
#include "services/speech/SpeechModelFiles.h"
#include "services/speech/SpeechThreads.h"
#include "services/speech/SpeechRecognizer.h"

#include <QCryptographicHash>
#include <algorithm>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// Used by finishLoad when a recognizer arrives for a task whose generation has been overtaken.
const char* const cancelledText = "Loading the speech model was cancelled.";
// Used when the speech module returns no recognizer for a file that passed the structure check.
const char* const loadFailedText = "The speech model couldn't be loaded. Try downloading it again.";
// The module with whisper.cpp could not be loaded: no model can be, and no download helps.
const char* const libraryMissingText = "The speech library is missing; install Tovrin again.";

// How much of a download may wait in memory to be written: the network is
// read no faster than the disk takes it.
constexpr qint64 downloadBufferBytes = qint64(1) << 20;

// The temporary files of running downloads, in the models folder.
const QString downloadPrefix = QStringLiteral(".download-");

// One settings key per model: a model with id "x" is stored under "whisperFolder.x".
QString whisperKey(const SpeechModel& model)
{
    return QStringLiteral("whisperFolder.") + model.id;
}

// Every engine other than parakeet is checked as the whisper family.
ModelFileCheck::Family familyOf(const SpeechModel& model)
{
    return model.engine == SpeechModel::Engine::parakeet ? ModelFileCheck::Family::parakeet
                                                         : ModelFileCheck::Family::whisper;
}

// What is wrong with a model file, through the speech module (which knows ggml's tensor types).
std::optional<QString> fileProblem(const QString& path, const SpeechModel& model)
{
    // Without the speech module no file can be checked, so every file counts as having a problem
    // and installDownload rejects it.
    const SpeechModule::Api* speech = SpeechLibrary::api();
    if (!speech) return QStringLiteral("speech recognition is missing");
    return speech->fileProblem(path, familyOf(model));
}

}  // namespace

// One load in flight: callers of load() for the same model while it runs join it.
struct SpeechEngine::LoadTask {
    // A copy, so the task still knows its model after the caller's object is gone.
    SpeechModel model;
    // The m_loadGeneration value when this load began; finishLoad compares it to see if the load
    // was overtaken.
    quint64 generation = 0;
    // Every continuation that joined this load; finishLoad runs each once with the same Outcome.
    std::vector<Callback> waiters;
};

// One running download: the reply streams into a temporary file in the models
// folder, which becomes the model file only once complete and checked.
struct SpeechEngine::Download {
    SpeechModel model;
    // Owned by this job; released in the destructor.
    QNetworkReply* reply = nullptr;
    // Erasing the job destroys this, which unlinks the temporary file unless it was installed.
    std::unique_ptr<PartialFile> file;
    // Covers exactly the bytes written to disk, so it describes the file and not what the network
    // sent.
    QCryptographicHash sha1{QCryptographicHash::Sha1};
    // Compared with the announced Content-Length in installDownload.
    qint64 written = 0;
    // The first write failure; once set, later data is read and dropped.
    QString writeError;

    // Appends what has arrived to the file and the checksum.
    void takeData()
    {
        // Read before the checks so the reply's buffer empties in every case, even after a
        // failure.
        const QByteArray data = reply->readAll();
        if (data.isEmpty() || !writeError.isEmpty()) return;
        if (!file->write(data.constData(), data.size())) {
            writeError = file->error();
            // The abort ends the reply; finishDownload checks writeError first, so the disk error
            // is reported rather than a cancelled transfer.
            reply->abort();
            return;
        }
        sha1.addData(data);
        written += data.size();
    }

    ~Download()
    {
        // The job can be destroyed inside finishDownload, a handler of this reply's own finished
        // signal, so the reply is only scheduled for deletion; disconnecting first keeps the abort
        // from calling back into a job that is going away.
        if (reply) {
            reply->disconnect();
            reply->abort();
            reply->deleteLater();
        }
    }
};

SpeechEngine::SpeechEngine(QObject* parent) : SpeechEngine(Options{}, parent) {}

// A negative thread count is treated as 0, which means the count is chosen at each recognition.
SpeechEngine::SpeechEngine(const Options& options, QObject* parent)
    : QObject(parent),
      m_modelsFolder(options.modelsFolder.isEmpty() ? DataFolder::path() + QStringLiteral("/Models")
                                                    : options.modelsFolder),
      m_threads(std::max(options.threads, 0)),
      m_settings(options.settingsFile.isEmpty()
                     ? SettingsFile::open()
                     : SettingsStore::forFile(options.settingsFile))
{
    // Loads run here; four is a cap, not a count of concurrent loads.
    m_workers.setMaxThreadCount(4);
    m_recognition.setMaxThreadCount(1);
    // An expiry of -1 keeps the one recognition thread alive while idle, so it is never replaced
    // by a new thread.
    m_recognition.setExpiryTimeout(-1);
    // Temporary files still locked by a running download are left by the sweep.
    if (!options.guest) {
        if (const int swept = PartialFile::sweep(m_modelsFolder, downloadPrefix))
            qInfo("Tovrin: removed %d unfinished model download(s)", swept);
    }
    // Emits installedChanged only if some model is found, since m_installed starts empty.
    refreshInstalled();
}

SpeechEngine::~SpeechEngine()
{
    // Each Download's destructor aborts its reply and removes its temporary file.
    m_activeDownloads.clear();
    // A running recognition stops at whisper.cpp's next check rather than
    // finishing its audio (minutes for a long file's piece), and work not
    // begun is dropped: their answers would go nowhere. Workers post their
    // results to this object: let them end first.
    m_stopping.store(true);
    // clear drops queued work that hasn't started; waitForDone then waits for running work, whose
    // posts to this object must not outlive it.
    m_recognition.clear();
    m_workers.clear();
    m_recognition.waitForDone();
    m_workers.waitForDone();
}

QString SpeechEngine::notInstalledText(const QString& modelName)
{
    return modelName + QStringLiteral(" isn't downloaded yet. Open Models to get it.");
}

QString SpeechEngine::damagedText(const QString& modelName)
{
    return modelName + QStringLiteral(" is damaged; download it again.");
}

QString SpeechEngine::notLoadedText()
{
    return QStringLiteral("The speech model isn't loaded.");
}

void SpeechEngine::setLastError(const std::optional<QString>& text)
{
    // No signal when the text is unchanged, including nullopt to nullopt.
    if (m_lastError == text) return;
    m_lastError = text;
    emit lastErrorChanged();
}

// ---- Installed models

std::optional<QString> SpeechEngine::whisperFolder(const SpeechModel& model) const
{
    const QVariant value = m_settings->value(whisperKey(model));
    // A missing key, a value of another type and an empty string all count as not set.
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    const QString path = value.toString();
    if (path.isEmpty()) return std::nullopt;
    return path;
}

// A save that fails (a full disk) leaves the file as it was; the change stays
// pending in memory and goes out with the next save that works.
void SpeechEngine::saveSettings()
{
    if (!m_settings->save()) setLastError(QStringLiteral("Couldn't save the settings"));
}

QString SpeechEngine::modelFolder(const SpeechModel& model) const
{
    return SpeechModelFiles::folder(m_modelsFolder, model);
}

void SpeechEngine::refreshInstalled()
{
    // Parakeet counts as installed when its folder holds the model file; Whisper when the path in
    // its setting exists, whether file or folder.
    QSet<QString> found;
    for (const SpeechModel& model : SpeechModel::catalog()) {
        if (model.engine == SpeechModel::Engine::parakeet) {
            if (!SpeechModelFiles::modelFile(modelFolder(model), model).isEmpty()) found.insert(model.id);
        } else if (const auto folder = whisperFolder(model); folder && QFileInfo::exists(*folder)) {
            found.insert(model.id);
        }
    }
    // Emits only when the set actually changed.
    if (found == m_installed) return;
    m_installed = found;
    emit installedChanged();
}

bool SpeechEngine::insideModelsFolder(const QString& path) const
{
    // canonicalFilePath resolves symlinks and ".." and is empty for paths that don't exist, so a
    // missing path never counts as inside.
    const QString root = QFileInfo(m_modelsFolder).canonicalFilePath();
    const QString target = QFileInfo(path).canonicalFilePath();
    // The appended '/' excludes the root itself and siblings: with root /d/Models, /d/Models2/x
    // fails because it doesn't start with "/d/Models/".
    return !root.isEmpty() && !target.isEmpty() && target.startsWith(root + QLatin1Char('/'));
}

void SpeechEngine::deleteModel(const SpeechModel& model)
{
    // A download of it stops, and its temporary file goes with it.
    if (auto running = m_activeDownloads.find(model.id); running != m_activeDownloads.end()) {
        // Destroying the job aborts the reply and removes its temporary file; no lastError is set
        // here.
        m_activeDownloads.erase(running);
        setDownload(model.id, std::nullopt);
        emit downloadFinished(model.id, false);
    }
    const bool loading = m_loadState == LoadState::loading(model.id);
    // unload bumps the generation, so a load still running for this model ends as cancelled.
    if (m_loadedID == model.id || loading) unload();

    // The Parakeet folder is derived from the models folder; the Whisper one comes from the
    // setting and may point anywhere.
    const std::optional<QString> folder =
        model.engine == SpeechModel::Engine::parakeet ? std::optional(modelFolder(model)) : whisperFolder(model);
    if (folder && insideModelsFolder(*folder)) {
        const QString target = QFileInfo(*folder).canonicalFilePath();
        if (QFileInfo(target).isDir()) QDir(target).removeRecursively();
        else QFile::remove(target);
    } else if (folder && QFileInfo::exists(*folder)) {
        qWarning("Tovrin: not removing %s: it is outside the models folder", qPrintable(*folder));
    }
    // The setting goes even when the files were left outside the models folder, so the model stops
    // counting as installed.
    if (model.engine == SpeechModel::Engine::whisper) {
        m_settings->remove(whisperKey(model));
        saveSettings();
    }
    refreshInstalled();
}

std::optional<QString> SpeechEngine::sizeOnDisk(const SpeechModel& model) const
{
    // Goes by the cached installed set, not the disk.
    if (!m_installed.contains(model.id)) return std::nullopt;
    const std::optional<QString> folder =
        model.engine == SpeechModel::Engine::parakeet ? std::optional(modelFolder(model)) : whisperFolder(model);
    if (!folder) return std::nullopt;
    const QFileInfo info(*folder);
    qint64 total = 0;
    if (info.isFile()) {
        total = info.size();
    } else if (info.isDir() && info.isReadable()) {
        // Hidden and system entries count too; only regular files add to the total.
        QDirIterator it(*folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo item = it.fileInfo();
            if (item.isFile()) total += item.size();
        }
    } else {
        return std::nullopt;
    }
    // SI units with one decimal: 147300000 bytes gives "147.3 MB".
    return QLocale().formattedDataSize(total, 1, QLocale::DataSizeSIFormat);
}

// ---- Loading

void SpeechEngine::setLoadState(const LoadState& state)
{
    if (m_loadState == state) return;
    m_loadState = state;
    emit loadStateChanged();
}

void SpeechEngine::unload()
{
    // The bump makes any LoadTask in flight stale; transcriptions already running keep their own
    // reference to the recognizer.
    ++m_loadGeneration;
    m_recognizer.reset();
    m_loadedID.reset();
    setLoadState(LoadState::idle());
}

void SpeechEngine::deliver(QObject* context, Callback done, Outcome outcome)
{
    if (!done) return;
    // A null context means always call; a destroyed context also reads as null through QPointer,
    // so this flag tells the two apart.
    const bool guarded = context != nullptr;
    QPointer<QObject> guard(context);
    QMetaObject::invokeMethod(
        this,
        [guarded, guard, done = std::move(done), outcome = std::move(outcome)] {
            if (guarded && !guard) return;
            done(outcome);
        },
        Qt::QueuedConnection);
}

void SpeechEngine::load(const SpeechModel& model, QObject* context, Callback done)
{
    const bool guarded = context != nullptr;
    QPointer<QObject> guard(context);
    // The check runs first because loadThen may call this later; deliver then queues again, so
    // done never runs inside load() even when the model is already loaded.
    loadThen(model, [this, guarded, guard, done = std::move(done)](const Outcome& outcome) {
        if (guarded && !guard) return;
        deliver(guard.data(), done, outcome);
    });
}

void SpeechEngine::warmUp(const SpeechModel& model)
{
    // A recording has started or a model was chosen: a recognition is near.
    SpeechThreads::beginInterval();
    // An empty continuation: nothing waits and the result shows only in loadState.
    loadThen(model, {});
}

// Like load(), but the continuation runs directly: at once when the model is
// already loaded, otherwise when the load ends.
void SpeechEngine::loadThen(const SpeechModel& model, Callback continuation)
{
    // Captures by reference, so it is only called before this function returns.
    auto finish = [&continuation](Outcome outcome) {
        if (continuation) continuation(outcome);
    };

    // Already loaded: the continuation runs synchronously, right here.
    if (m_loadedID == model.id && m_loadState == LoadState::ready(model.id)) {
        finish(Outcome::success());
        return;
    }
    // The same model is already loading: join it instead of starting over.
    if (m_loadState == LoadState::loading(model.id) && m_loadTask && m_loadTask->model.id == model.id) {
        if (continuation) m_loadTask->waiters.push_back(std::move(continuation));
        return;
    }
    // Fails without unloading, so the current model stays loaded.
    if (!m_installed.contains(model.id)) {
        finish(Outcome::failure(notInstalledText(model.name)));
        return;
    }

    // unload increments the generation before the task records it: at generation 4 the task gets
    // 5, and a later unload makes it 6, so finishLoad sees 5 ≠ 6 and cancels.
    unload();
    setLoadState(LoadState::loading(model.id));
    auto task = std::make_shared<LoadTask>();
    task->model = model;
    task->generation = m_loadGeneration;
    if (continuation) task->waiters.push_back(std::move(continuation));
    m_loadTask = task;

    const bool parakeet = model.engine == SpeechModel::Engine::parakeet;
    const std::optional<QString> folder = parakeet ? std::optional(modelFolder(model)) : whisperFolder(model);
    QString file;
    // A Whisper setting may name the file itself; otherwise the model file is looked up inside the
    // folder.
    if (folder) file = QFileInfo(*folder).isFile() ? *folder : SpeechModelFiles::modelFile(*folder, model);
    if (file.isEmpty()) {
        const QString error = notInstalledText(model.name);
        // Queued so the failure arrives after loadThen returns, like every other load result, and
        // passes through finishLoad to set the failed state.
        QMetaObject::invokeMethod(this, [this, task, error] { finishLoad(task, nullptr, error); }, Qt::QueuedConnection);
        return;
    }

    // The destructor waits for m_workers, so this stays valid while the worker runs.
    m_workers.start([this, task, file, parakeet] {
        const auto fail = [this, task](const QString& error) {
            QMetaObject::invokeMethod(
                this, [this, task, error] { finishLoad(task, nullptr, error); }, Qt::QueuedConnection);
        };
        const SpeechModule::Api* speech = SpeechLibrary::api();
        if (!speech) return fail(QString::fromUtf8(libraryMissingText));
        // A damaged file can load as an empty model that hears nothing: never load one.
        if (const auto problem = speech->fileProblem(file, familyOf(task->model))) {
            qWarning("Tovrin: %s is damaged: %s", qPrintable(file), qPrintable(*problem));
            return fail(damagedText(task->model.name));
        }
        std::shared_ptr<SpeechRecognizer> recognizer =
            parakeet ? speech->loadParakeet(file) : speech->loadWhisper(file);
        const QString error = recognizer ? QString() : QString::fromUtf8(loadFailedText);
        QMetaObject::invokeMethod(
            this, [this, task, recognizer, error] { finishLoad(task, recognizer, error); }, Qt::QueuedConnection);
    });
}

void SpeechEngine::finishLoad(const std::shared_ptr<LoadTask>& task, std::shared_ptr<SpeechRecognizer> recognizer,
                              const QString& error)
{
    // Three cases: a current success installs the model; a stale success is cancelled and freed; a
    // failure changes loadState only if still current.
    const bool current = task->generation == m_loadGeneration;
    Outcome outcome;
    if (recognizer && current) {
        m_recognizer = std::move(recognizer);
        m_loadedID = task->model.id;
        setLoadState(LoadState::ready(task->model.id));
        outcome.ok = true;
    } else if (recognizer) {
        outcome.cancelled = true;
        outcome.error = QString::fromUtf8(cancelledText);
    } else {
        if (current) setLoadState(LoadState::failed(error));
        outcome.error = error;
    }
    // A current recognizer was moved into m_recognizer above; a stale one is released here on the
    // GUI thread.
    recognizer.reset();  // a stale model is freed here, not kept
    // Moved out before the calls, since a waiter may start another load that replaces m_loadTask;
    // clearing also keeps a second finishLoad from running them again.
    const std::vector<Callback> waiters = std::move(task->waiters);
    task->waiters.clear();
    for (const Callback& waiter : waiters) waiter(outcome);
}

// ---- Transcription

void SpeechEngine::padToMinimum(std::vector<float>& samples)
{
    // minimumSamples is 1.2 s at 16000 Hz: a recording of 8000 samples gets 11200 zeros appended.
    if (samples.size() < size_t(minimumSamples)) samples.resize(minimumSamples, 0.0f);
}

void SpeechEngine::transcribe(std::vector<float> samples, const SpeechModel& model,
                              const std::optional<QString>& language, const QStringList& vocabulary, QObject* context,
                              Callback done)
{
    const bool guarded = context != nullptr;
    QPointer<QObject> guard(context);
    auto reply = [this, guarded, guard, done = std::move(done)](Outcome outcome) {
        if (guarded && !guard) return;
        deliver(guard.data(), done, std::move(outcome));
    };

    padToMinimum(samples);
    // The catalog decides: an English-only entry decodes English even when its
    // file carries a multilingual vocabulary (Distil Large v3 does).
    const std::optional<QString> decoding = model.multilingual ? language : std::optional(QStringLiteral("en"));

    loadThen(model, [this, model, samples = std::move(samples), language = decoding, vocabulary,
                     reply = std::move(reply)](const Outcome& loaded) mutable {
        if (!loaded.ok) {
            reply(loaded);
            return;
        }
        // Read again at run time rather than trusted from the Outcome, so a model replaced
        // meanwhile is not used.
        std::shared_ptr<SpeechRecognizer> recognizer = m_loadedID == model.id ? m_recognizer : nullptr;
        if (!recognizer) {
            reply(Outcome::failure(notLoadedText()));
            return;
        }
        // The worker holds its own reference: unloading or deleting the model
        // meanwhile leaves this recognizer alive until the worker lets go.
        m_recognition.start([this, recognizer = std::move(recognizer), samples = std::move(samples), language,
                             vocabulary, reply = std::move(reply)]() mutable {
            // A fixed thread count from the options wins; 0 asks SpeechThreads at each run.
            const int threads = m_threads > 0 ? m_threads : SpeechThreads::forRecognition();
            // m_stopping lets the destructor end this run early.
            const RecognizerResult result = recognizer->transcribe(samples, language, vocabulary, threads, &m_stopping);
            // Released on the worker before posting, so a model unloaded meanwhile is freed now.
            recognizer.reset();
            // A long file's next piece is read once this answer arrives: its
            // samples must not meet this piece's in memory.
            std::vector<float>().swap(samples);
            Outcome outcome;
            outcome.ok = result.ok;
            outcome.text = result.text;
            outcome.error = result.error;
            outcome.language = result.language;
            QMetaObject::invokeMethod(
                this, [reply = std::move(reply), outcome = std::move(outcome)] { reply(outcome); },
                Qt::QueuedConnection);
        });
    });
}

// ---- Downloads

void SpeechEngine::setDownload(const QString& id, std::optional<double> fraction)
{
    if (fraction) {
        // Emits only when the fraction for this id changes.
        if (m_downloads.contains(id) && m_downloads.value(id) == *fraction) return;
        m_downloads.insert(id, *fraction);
    } else {
        // remove returns the number of entries removed; 0 means nothing to report.
        if (!m_downloads.remove(id)) return;
    }
    emit downloadsChanged();
}

void SpeechEngine::download(const SpeechModel& model)
{
    // A download already running for this model is left alone.
    if (m_downloads.contains(model.id)) return;
    setDownload(model.id, 0.0);
    setLastError(std::nullopt);

    const SpeechModelSource source = SpeechModelFiles::source(model);
    const QUrl url = SpeechModelFiles::downloadUrl(source);
    auto job = std::make_unique<Download>();
    job->model = model;
    Download* raw = job.get();
    // Registered before any failure can occur, so failDownload finds the model's name and destroys
    // the job.
    m_activeDownloads[model.id] = std::move(job);

    if (url.isEmpty()) {
        failDownload(model.id, QStringLiteral("no download is published for it. A ggml file of it placed in ") +
                                   modelFolder(model) + QStringLiteral(" still works."));
        return;
    }
    // The result isn't checked here; a missing folder shows up as create's error.
    QDir().mkpath(m_modelsFolder);
    raw->file = std::make_unique<PartialFile>();
    // The ".download-<id>-" prefix is what the startup sweep matches.
    if (!raw->file->create(m_modelsFolder, downloadPrefix + model.id + u'-')) {
        failDownload(model.id, QStringLiteral("couldn't write to ") + m_modelsFolder + QStringLiteral(": ") +
                                   raw->file->error());
        return;
    }

    QNetworkRequest request(url);
    // The published files redirect to a content server on another host; no
    // credentials are ever sent, so following it is safe (never to plain http).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Sixty seconds with no data aborts the transfer with OperationCanceledError, which
    // finishDownload reports as a timeout.
    request.setTransferTimeout(60 * 1000);
    raw->reply = m_network.get(request);
    // Caps the reply's buffer at downloadBufferBytes, so reading keeps pace with the disk writes
    // in takeData.
    raw->reply->setReadBufferSize(downloadBufferBytes);

    const QString id = model.id;
    // raw stays valid for as long as this connection does: the Download destructor disconnects the
    // reply before the job is freed.
    connect(raw->reply, &QNetworkReply::readyRead, this, [raw] { raw->takeData(); });
    connect(raw->reply, &QNetworkReply::downloadProgress, this, [this, id](qint64 received, qint64 total) {
        // An unknown total is ignored, and the fraction only ever grows.
        if (total <= 0 || !m_downloads.contains(id)) return;
        const double fraction = std::clamp(double(received) / double(total), 0.0, 1.0);
        if (fraction > m_downloads.value(id)) setDownload(id, fraction);
    });
    connect(raw->reply, &QNetworkReply::finished, this, [this, id] { finishDownload(id); });
}

void SpeechEngine::failDownload(const QString& id, const QString& description)
{
    auto it = m_activeDownloads.find(id);
    // Falls back to the id when the job is already gone.
    const QString name = it != m_activeDownloads.end() ? it->second->model.name : id;
    if (it != m_activeDownloads.end()) m_activeDownloads.erase(it);  // removes the temporary file
    setLastError(QStringLiteral("Couldn't download ") + name + QStringLiteral(": ") + description);
    setDownload(id, std::nullopt);
    emit downloadFinished(id, false);
}

void SpeechEngine::finishDownload(const QString& id)
{
    auto it = m_activeDownloads.find(id);
    if (it == m_activeDownloads.end()) return;
    Download& job = *it->second;
    QNetworkReply* reply = job.reply;
    // Drains the last bytes before any checks run.
    job.takeData();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString error;
    // Checked before the reply's error, because takeData's abort also yields
    // OperationCanceledError and would otherwise read as a timeout.
    if (!job.writeError.isEmpty()) {
        error = QStringLiteral("couldn't write the file: ") + job.writeError;
    } else if (status >= 400) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        error = QStringLiteral("the server answered %1 %2").arg(status).arg(reason).trimmed();
    } else if (reply->error() == QNetworkReply::OperationCanceledError) {
        error = QStringLiteral("the connection timed out");
    } else if (reply->error() != QNetworkReply::NoError) {
        error = reply->errorString();
    } else if (!installDownload(job, &error)) {
        // error set
    } else {
        if (job.model.engine == SpeechModel::Engine::whisper) {
            // Whisper models are found through this setting, so it points at the folder the file
            // was installed into.
            m_settings->setValue(whisperKey(job.model), modelFolder(job.model));
            saveSettings();
        }
        // The file was renamed into place, so destroying the job no longer unlinks it.
        m_activeDownloads.erase(it);
        refreshInstalled();
        setDownload(id, std::nullopt);
        emit downloadFinished(id, true);
        return;
    }
    failDownload(id, error);
}

// Checks the finished file and moves it into the model's folder.
bool SpeechEngine::installDownload(Download& job, QString* error)
{
    QNetworkReply* reply = job.reply;
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const SpeechModelSource source = SpeechModelFiles::source(job.model);
    // The catalog hash is used only when one is listed and the sources haven't been replaced.
    const bool knownHash = !source.sha1.isEmpty() && !SpeechModelFiles::sourcesReplaced();

    // Any mismatch with the announced length means bytes were lost or added.
    if (announced.isValid() && announced.toLongLong() != job.written) {
        *error = QStringLiteral("the download was incomplete");
        return false;
    }
    // Without a length or a hash nothing shows a download cut short, so it is refused.
    if (!announced.isValid() && !knownHash) {
        *error = QStringLiteral("the server didn't say how large the file is, so it couldn't be checked");
        return false;
    }
    if (knownHash && job.sha1.result().toHex() != source.sha1) {
        *error = QStringLiteral("the file is damaged (its checksum doesn't match)");
        return false;
    }
    {
        QFile written(job.file->path());
        // The first four bytes must match the ggml magic; a short or unreadable file fails too.
        if (!written.open(QIODevice::ReadOnly) || written.read(4) != QByteArray("lmgg", 4)) {  // the ggml magic
            *error = QStringLiteral("the file isn't a speech model");
            return false;
        }
    }
    // The sizes the file's own header declares: a server that announced fewer
    // bytes than the file has sent a model cut short.
    if (const auto problem = fileProblem(job.file->path(), job.model)) {
        qWarning("Tovrin: the download of %s is not a whole model: %s", qPrintable(job.model.id), qPrintable(*problem));
        *error = QStringLiteral("the downloaded file is incomplete or damaged");
        return false;
    }

    const QString folder = modelFolder(job.model);
    const QString target = folder + QLatin1Char('/') + source.fileName;
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("couldn't create ") + folder;
        return false;
    }
    // install syncs the data to disk and renames over any file already at target.
    if (!job.file->install(target)) {
        *error = QStringLiteral("couldn't write the file: ") + job.file->error();
        return false;
    }
    return true;
}

#include "moc_SpeechEngine.cpp"
