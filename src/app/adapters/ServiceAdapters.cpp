/*
 * Connects the controller's ports to the preferences, the library, file decoding, text cleaning
 * and the speech engine. Settings and library calls forward at once and cache nothing. Decoding
 * and cleaning run off the GUI thread and answer back through a QObject context owned by each
 * adapter, so answers that arrive after their adapter is gone are dropped. Speech calls go to
 * SpeechEngine, with their callbacks and connections tied to the same kind of context.
 */
#include "app/adapters/ServiceAdapters.h"

#include "app/Preferences.h"
#include "app/adapters/AnswerOnGuiThread.h"
#include "model/store/Library.h"
#include "services/audio/AudioPieces.h"
#include "services/speech/SpeechEngine.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

// Settings ------------------------------------------------------------------

HotkeyChoice PreferencesSettings::hotkey() const { return m_prefs.hotkey(); }
// Each getter reads Preferences at the moment it is called, so a changed preference shows at the
// next call.
QString PreferencesSettings::modelID() const { return m_prefs.modelID(); }
QString PreferencesSettings::language() const { return m_prefs.language(); }
QString PreferencesSettings::defaultModeID() const { return m_prefs.defaultModeID(); }
bool PreferencesSettings::useAppRules() const { return m_prefs.useAppRules(); }
bool PreferencesSettings::spokenCommands() const { return m_prefs.spokenCommands(); }
bool PreferencesSettings::trailingSpace() const { return m_prefs.trailingSpace(); }
bool PreferencesSettings::restoreClipboard() const { return m_prefs.restoreClipboard(); }
bool PreferencesSettings::sounds() const { return m_prefs.sounds(); }
bool PreferencesSettings::showOverlay() const { return m_prefs.showOverlay(); }
bool PreferencesSettings::hideDockIcon() const { return m_prefs.hideDockIcon(); }
HistoryRetention PreferencesSettings::retention() const { return m_prefs.retention(); }

// Library -------------------------------------------------------------------

Mode LibraryStore::mode(const QString& id) const { return m_library.mode(id); }
// A nullopt bundle ID reaches the library unchanged; the library alone decides what it maps to.
std::optional<QString> LibraryStore::modeID(const std::optional<QString>& bundleID) const
{
    return m_library.modeID(bundleID);
}
bool LibraryStore::autoSubmit(const std::optional<QString>& bundleID) const { return m_library.autoSubmit(bundleID); }
QList<DictionaryTerm> LibraryStore::dictionary() const { return m_library.dictionary(); }
QList<Snippet> LibraryStore::snippets() const { return m_library.snippets(); }
void LibraryStore::add(const TranscriptEntry& entry, HistoryRetention retention) { m_library.add(entry, retention); }

// Decoder -------------------------------------------------------------------

namespace {

// One file on a worker thread: opened with the first piece, read a piece per call.
class PieceReading : public FileReading {
public:
    // The state is made here and shared with each worker task, so a read still in flight keeps its
    // reader alive even if this PieceReading is dropped meanwhile.
    PieceReading(const QString& path, QObject* context) : m_state(std::make_shared<State>()), m_context(context)
    {
        m_state->path = path;
    }

    // Each call queues exactly one read on the global pool. The state has no lock, so the caller
    // waits for one answer before it asks for the next piece.
    void next(std::function<void(Result<FilePiece>)> done) override
    {
        QThreadPool::globalInstance()->start([state = m_state, application = QCoreApplication::instance(),
                                              context = m_context, done = std::move(done)]() mutable {
            // The read runs on the worker; only the result crosses back to the GUI thread.
            Result<FilePiece> result = state->read();
            answerOnGuiThread(application, context,
                              [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
        });
    }

private:
    struct State {
        QString path;
        bool opened = false;
        AudioPieceReader reader;

        Result<FilePiece> read()
        {
            // The first read opens the file, on the worker, so opening a large file never blocks
            // the GUI thread.
            if (!opened) {
                opened = true;
                if (const auto error = reader.open(path)) return Result<FilePiece>::failure(error->description);
            }
            FilePiece piece;
            if (const auto error = reader.next(piece.samples, piece.last))
                return Result<FilePiece>::failure(error->description);
            // The last piece reports exactly 1.0, whatever the reader estimates: a final piece
            // read when the reader reports 0.98 still shows as complete.
            piece.progress = piece.last ? 1.0 : reader.progress();
            return Result<FilePiece>::success(std::move(piece));
        }
    };

    std::shared_ptr<State> m_state;  // shared with the worker of a read in flight
    QPointer<QObject> m_context;
};

}  // namespace

// Each call makes a fresh, independent reading of the file; nothing is opened until its first
// next().
std::shared_ptr<FileReading> BackgroundFileDecoder::open(const QString& path)
{
    return std::make_shared<PieceReading>(path, &m_context);
}

// Cleaning ------------------------------------------------------------------

BackgroundCleaner::BackgroundCleaner()
{
    m_worker.setMaxThreadCount(1);  // one queue: answers keep the order of the requests
    m_worker.setObjectName(QStringLiteral("Tovrin text cleaning"));
}

BackgroundCleaner::~BackgroundCleaner()
{
    m_worker.clear();  // the pool's end then waits only for the running cleaning
}

void BackgroundCleaner::clean(const QString& raw, const TextProcessor::Options& options,
                              std::function<void(QString)> done)
{
    // The context outlives the pool, whose end waits for this task.
    QObject* context = &m_context;
    m_worker.start([raw, options, context, done = std::move(done)] {
        QString text = TextProcessor::process(raw, options);
        // The answer is queued to the context's thread. If the context is destroyed before
        // delivery, Qt discards the posted call and done never runs.
        QMetaObject::invokeMethod(
            context, [done, text = std::move(text)] { done(text); }, Qt::QueuedConnection);
    });
}

// Speech --------------------------------------------------------------------

bool EngineSpeech::isInstalled(const QString& modelID) const { return m_engine.installed().contains(modelID); }
void EngineSpeech::load(const SpeechModel& model) { m_engine.warmUp(model); }

void EngineSpeech::transcribe(Samples samples, const SpeechModel& model, const std::optional<QString>& language,
                              const QStringList& vocabulary, TextCallback done)
{
    // The engine's callback is tied to m_context; success carries the text, and failure carries
    // the engine's error text unchanged.
    m_engine.transcribe(std::move(samples), model, language, vocabulary, &m_context,
                        [done](const SpeechEngine::Outcome& outcome) {
                            done(outcome.ok ? Result<QString>::success(outcome.text)
                                            : Result<QString>::failure(outcome.error));
                        });
}

void EngineSpeech::download(const SpeechModel& model, std::function<void()> done)
{
    // The connection lives in a shared_ptr captured by its own lambda, so the lambda can
    // disconnect itself once it has fired.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&m_engine, &SpeechEngine::downloadFinished, &m_context,
                                   [connection, id = model.id, done](const QString& finished, bool) {
                                       // Finishes for other models are ignored. The first finish
                                       // for this model's id runs done once, whatever the signal's
                                       // second argument says.
                                       if (finished != id) return;
                                       QObject::disconnect(*connection);
                                       done();
                                   });
    // The connection is made before the download starts, so a finish signalled during this call is
    // not missed.
    m_engine.download(model);
}

QString EngineSpeech::lastError() const { return m_engine.lastErrorText(); }
void EngineSpeech::setLastError(const QString& description) { m_engine.setLastError(description); }
