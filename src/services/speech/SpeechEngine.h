#pragma once

// The speech subsystem: the catalog's model files on disk, their downloads, the
// one loaded recogniser (Whisper or Parakeet, both through whisper.cpp) and
// recognition off the GUI thread. Uses the model and platform layers only.

#include "model/SpeechModel.h"

#include <QHash>
#include <QMetaType>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class SettingsStore;
class SpeechRecognizer;

// The one service that knows about speech models: which catalog models are
// installed, their downloads, the one loaded model, recognition, size on disk
// and deletion. Both families run on whisper.cpp from ggml files kept under
// <data folder>/Models/<model id>/.
//
// Threading: create and use it on the GUI thread; every property changes and
// every signal and callback arrives there. Loading and recognition run on the
// engine's own worker threads; downloads run asynchronously through Qt Network.
//
// Asynchronous calls take a context object and a callback:
//
//     engine->transcribe(samples, model, language, vocabulary, this,
//                        [this](const SpeechEngine::Outcome& outcome) {
//                            if (outcome.ok) use(outcome.text);
//                            else engine->setLastError(outcome.error);
//                        });
//
// The callback always runs later from the event loop on the engine's thread
// (never inside the call itself) and is dropped when the context object has
// been destroyed by then. A context of nullptr means "always call".
//
// The "whisperFolder.<id>" settings are saved in the program's settings
// store (SettingsFile::open()): a save that fails (a full disk) keeps the file as it was and sets
// lastError to "Couldn't save the settings".
//
// At most one model is loaded: loading (or transcribing with) another model
// unloads the current one first. A load overtaken by unload(), another load
// or a deletion ends with Outcome::cancelled and changes no state. Running
// transcriptions keep their model alive until they end. The destructor stops
// them (at whisper.cpp's next check) and waits for them.
class SpeechEngine : public QObject {
    Q_OBJECT
    Q_PROPERTY(QSet<QString> installed READ installed NOTIFY installedChanged)
    Q_PROPERTY(QHash<QString, double> downloads READ downloads NOTIFY downloadsChanged)
    Q_PROPERTY(SpeechEngine::LoadState loadState READ loadState NOTIFY loadStateChanged)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)

public:
    struct LoadState {
        enum class Kind { loading, ready, failed, idle };
        Kind kind = Kind::idle;
        QString value;  // the model id (loading, ready) or the error text (failed)

        static LoadState loading(const QString& id) { return {Kind::loading, id}; }
        static LoadState ready(const QString& id) { return {Kind::ready, id}; }
        static LoadState failed(const QString& text) { return {Kind::failed, text}; }
        static LoadState idle() { return {}; }
        bool operator==(const LoadState&) const = default;
    };

    // The end of a load or a transcription.
    struct Outcome {
        bool ok = false;
        bool cancelled = false;  // a load overtaken by unload(), another load or a deletion
        QString text;            // the transcript (transcribe only), trimmed
        QString error;           // for the user, when !ok
        QString language;        // the language a Whisper-family model decoded in

        static Outcome success()
        {
            Outcome outcome;
            outcome.ok = true;
            return outcome;
        }
        static Outcome failure(const QString& error)
        {
            Outcome outcome;
            outcome.error = error;
            return outcome;
        }
    };
    using Callback = std::function<void(const Outcome&)>;

    // Where the engine keeps its files and settings, and how many threads
    // recognition uses; tests change them.
    struct Options {
        QString modelsFolder;  // default: DataFolder::path() + "/Models"
        QString settingsFile;  // an INI file; default: the program's settings (SettingsFile::open())
        int threads = 0;       // default (0): chosen at each recognition (SpeechThreads)
        // A run beside the running program (the headless transcription) leaves
        // the models folder as it found it: no sweep of unfinished downloads.
        bool guest = false;
    };

    static constexpr int sampleRate = 16000;
    static constexpr int minimumSamples = 19200;  // recordings are padded to 1.2 s

    explicit SpeechEngine(QObject* parent = nullptr);
    explicit SpeechEngine(const Options& options, QObject* parent = nullptr);
    ~SpeechEngine() override;

    QSet<QString> installed() const { return m_installed; }
    QHash<QString, double> downloads() const { return m_downloads; }
    LoadState loadState() const { return m_loadState; }
    std::optional<QString> lastError() const { return m_lastError; }
    QString lastErrorText() const { return m_lastError.value_or(QString()); }
    std::optional<QString> loadedID() const { return m_loadedID; }
    QString modelsFolder() const { return m_modelsFolder; }

    // The pipeline records transcription and AI failures here; the window clears it.
    void setLastError(const std::optional<QString>& text);

    void refreshInstalled();

    // Starts a download; a second request for a running one does nothing.
    // Failures end up in lastError; downloadFinished reports the end.
    void download(const SpeechModel& model);

    void load(const SpeechModel& model, QObject* context = nullptr, Callback done = {});
    void warmUp(const SpeechModel& model);  // load, result only in loadState
    void unload();

    // Loads the model when needed, pads short recordings to 1.2 s and
    // recognises on a worker thread. language: none (or "auto", or a code
    // whisper.cpp doesn't know) detects; English-only models always decode
    // English; Parakeet models take neither language nor vocabulary.
    void transcribe(std::vector<float> samples, const SpeechModel& model, const std::optional<QString>& language,
                    const QStringList& vocabulary, QObject* context, Callback done);

    // Removes the model's files (only ever inside the models folder) and, for
    // the Whisper family, its "whisperFolder.<id>" setting. Unloads it first,
    // also while it is still loading; a running download of it is cancelled
    // (downloadFinished reports it as unsuccessful, without an error).
    void deleteModel(const SpeechModel& model);

    // The model's size as text ("147.3 MB"); none when it isn't installed.
    std::optional<QString> sizeOnDisk(const SpeechModel& model) const;

    // Appends silence to a recording shorter than 1.2 s; longer ones stay as they are.
    static void padToMinimum(std::vector<float>& samples);

    static QString notInstalledText(const QString& modelName);
    static QString notLoadedText();
    static QString damagedText(const QString& modelName);

signals:
    void installedChanged();
    void downloadsChanged();
    void loadStateChanged();
    void lastErrorChanged();
    void downloadFinished(const QString& id, bool success);

private:
    struct LoadTask;
    struct Download;

    void loadThen(const SpeechModel& model, Callback continuation);
    void finishLoad(const std::shared_ptr<LoadTask>& task, std::shared_ptr<SpeechRecognizer> recognizer,
                    const QString& error);
    void setLoadState(const LoadState& state);
    void setDownload(const QString& id, std::optional<double> fraction);
    void finishDownload(const QString& id);
    void failDownload(const QString& id, const QString& description);
    bool installDownload(Download& download, QString* error);
    void deliver(QObject* context, Callback done, Outcome outcome);
    std::optional<QString> whisperFolder(const SpeechModel& model) const;
    void saveSettings();
    QString modelFolder(const SpeechModel& model) const;
    bool insideModelsFolder(const QString& path) const;

    QString m_modelsFolder;
    int m_threads = 0;
    std::shared_ptr<SettingsStore> m_settings;

    QSet<QString> m_installed;
    QHash<QString, double> m_downloads;
    LoadState m_loadState;
    std::optional<QString> m_lastError;
    std::shared_ptr<SpeechRecognizer> m_recognizer;
    std::optional<QString> m_loadedID;
    std::shared_ptr<LoadTask> m_loadTask;
    quint64 m_loadGeneration = 0;

    QNetworkAccessManager m_network;
    std::map<QString, std::unique_ptr<Download>> m_activeDownloads;
    std::atomic<bool> m_stopping = false;  // set when the engine goes: recognitions end early
    QThreadPool m_workers;
    // Recognition always runs on one thread that stays: the OpenMP runtime
    // keeps a team of threads per thread that starts recognition, and each
    // thread its own memory arena, so recognitions spread over several
    // threads would each keep the memory of a long file's piece.
    QThreadPool m_recognition;
};

Q_DECLARE_METATYPE(SpeechEngine::LoadState)
