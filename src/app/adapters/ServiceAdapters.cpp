#include "app/adapters/ServiceAdapters.h"

#include "app/Preferences.h"
#include "model/store/Library.h"
#include "platform/FrontmostApp.h"
#include "services/ai/AIPolisher.h"
#include "services/audio/AudioPieces.h"
#include "services/audio/AudioRecorder.h"
#include "services/input/HotkeyMonitor.h"
#include "services/system/Permissions.h"
#include "services/speech/SpeechEngine.h"
#include "services/input/TextInserter.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

// Settings ------------------------------------------------------------------

HotkeyChoice PreferencesSettings::hotkey() const { return m_prefs.hotkey(); }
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
std::optional<QString> LibraryStore::modeID(const std::optional<QString>& bundleID) const
{
    return m_library.modeID(bundleID);
}
bool LibraryStore::autoSubmit(const std::optional<QString>& bundleID) const { return m_library.autoSubmit(bundleID); }
QList<DictionaryTerm> LibraryStore::dictionary() const { return m_library.dictionary(); }
QList<Snippet> LibraryStore::snippets() const { return m_library.snippets(); }
void LibraryStore::add(const TranscriptEntry& entry, HistoryRetention retention) { m_library.add(entry, retention); }

// Recorder and decoder ------------------------------------------------------

AudioRecorder& MicrophoneRecorder::recorder()
{
    if (!m_recorder) {
        m_recorder = &m_make();
        m_recorder->onLevel = m_levels;
    }
    return *m_recorder;
}

std::optional<QString> MicrophoneRecorder::start()
{
    if (const std::optional<AudioError> error = recorder().start()) return error->description;
    return std::nullopt;
}

Samples MicrophoneRecorder::stop() { return m_recorder ? m_recorder->stop() : Samples{}; }
bool MicrophoneRecorder::isRecording() const { return m_recorder && m_recorder->isRecording(); }

void MicrophoneRecorder::setLevelHandler(std::function<void(float)> handler)
{
    m_levels = std::move(handler);
    if (m_recorder) m_recorder->onLevel = m_levels;
}

namespace {

// A worker of the global pool answers through the application object, which
// outlives the pool's workers (its end waits for them), and the receiver is
// tested there, on the GUI thread: the receiver may go at any moment while
// the worker runs, so the worker never tests it or touches it.
template <typename Answer>
void answerOnGuiThread(QObject* application, const QPointer<QObject>& receiver, Answer answer)
{
    QMetaObject::invokeMethod(
        application,
        [receiver, answer = std::move(answer)]() mutable {
            if (receiver) answer();
        },
        Qt::QueuedConnection);
}

// One file on a worker thread: opened with the first piece, read a piece per call.
class PieceReading : public FileReading {
public:
    PieceReading(const QString& path, QObject* context) : m_state(std::make_shared<State>()), m_context(context)
    {
        m_state->path = path;
    }

    void next(std::function<void(Result<FilePiece>)> done) override
    {
        QThreadPool::globalInstance()->start([state = m_state, application = QCoreApplication::instance(),
                                              context = m_context, done = std::move(done)]() mutable {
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
            if (!opened) {
                opened = true;
                if (const auto error = reader.open(path)) return Result<FilePiece>::failure(error->description);
            }
            FilePiece piece;
            if (const auto error = reader.next(piece.samples, piece.last))
                return Result<FilePiece>::failure(error->description);
            piece.progress = piece.last ? 1.0 : reader.progress();
            return Result<FilePiece>::success(std::move(piece));
        }
    };

    std::shared_ptr<State> m_state;  // shared with the worker of a read in flight
    QPointer<QObject> m_context;
};

}  // namespace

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
    m_engine.transcribe(std::move(samples), model, language, vocabulary, &m_context,
                        [done](const SpeechEngine::Outcome& outcome) {
                            done(outcome.ok ? Result<QString>::success(outcome.text)
                                            : Result<QString>::failure(outcome.error));
                        });
}

void EngineSpeech::download(const SpeechModel& model, std::function<void()> done)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&m_engine, &SpeechEngine::downloadFinished, &m_context,
                                   [connection, id = model.id, done](const QString& finished, bool) {
                                       if (finished != id) return;
                                       QObject::disconnect(*connection);
                                       done();
                                   });
    m_engine.download(model);
}

QString EngineSpeech::lastError() const { return m_engine.lastErrorText(); }
void EngineSpeech::setLastError(const QString& description) { m_engine.setLastError(description); }

// AI ------------------------------------------------------------------------

namespace {
void deliverReply(AIReply* reply, QObject* context, TextCallback done)
{
    QObject::connect(reply, &AIReply::finished, context, [done](const AIPolisher::Result& result) {
        done(result.ok() ? Result<QString>::success(result.text)
                         : Result<QString>::failure(result.error->description()));
    });
}
}  // namespace

bool PolisherAI::isConfigured() const
{
    AIPolisher polisher = m_settings();
    if (takesAPIKey(polisher.provider)) polisher.apiKey = QStringLiteral("(read for each request)");
    return polisher.isConfigured();
}

void PolisherAI::withKey(std::function<void(const AIPolisher&)> then, TextCallback done)
{
    QPointer<QObject> context(&m_context);
    QThreadPool::globalInstance()->start([application = QCoreApplication::instance(), context,
                                          polisher = m_settings(), readKey = m_readKey, then = std::move(then),
                                          done = std::move(done)]() mutable {
        if (takesAPIKey(polisher.provider)) polisher.apiKey = readKey(polisher.provider);
        answerOnGuiThread(application, context,
                          [polisher = std::move(polisher), then = std::move(then), done = std::move(done)] {
                              if (!polisher.isConfigured())
                                  return done(Result<QString>::failure(
                                      AIPolisher::PolishError::notConfigured().description()));
                              then(polisher);
                          });
    });
}

void PolisherAI::polish(const QString& text, const Mode& mode, const QStringList& vocabulary, TextCallback done)
{
    withKey(
        [this, text, mode, vocabulary, done](const AIPolisher& polisher) {
            deliverReply(polisher.polish(text, mode, vocabulary), &m_context, done);
        },
        done);
}

void PolisherAI::transform(const QString& selection, const QString& instruction, TextCallback done)
{
    withKey(
        [this, selection, instruction, done](const AIPolisher& polisher) {
            deliverReply(polisher.transform(selection, instruction), &m_context, done);
        },
        done);
}

// Keys, paste, frontmost application, permissions -----------------------------

void ClipboardInserter::insert(const QString& text, bool restoreClipboard, bool submit,
                               std::function<void(PasteOutcome)> done)
{
    TextInserter::insert(text, restoreClipboard, submit, &m_context, [done = std::move(done)](TextInserter::Outcome outcome) {
        switch (outcome) {
        case TextInserter::Outcome::pasted: return done(PasteOutcome::pasted);
        case TextInserter::Outcome::noKeyboardAccess: return done(PasteOutcome::noKeyboardAccess);
        case TextInserter::Outcome::keysHeld: return done(PasteOutcome::keysHeld);
        case TextInserter::Outcome::notTaken: return done(PasteOutcome::notTaken);
        }
    });
}

void ClipboardInserter::copySelection(std::function<void(std::optional<QString>)> done)
{
    TextInserter::copySelection(&m_context, std::move(done));
}

void DictationKey::setKey(HotkeyChoice key) { m_monitor.setKey(key); }
void DictationKey::start() { m_monitor.start(); }

void DictationKey::setEventHandler(std::function<void(HotkeyEvent)> handler)
{
    m_monitor.setOnEvent([handler](HotkeyMonitor::Event event) {
        using K = HotkeyMonitor::Event::Kind;
        const auto kind = event.kind == K::start  ? HotkeyEvent::Kind::start
                          : event.kind == K::stop ? HotkeyEvent::Kind::stop
                                                  : HotkeyEvent::Kind::cancel;
        handler({kind, event.command});
    });
}

void DictationKey::setIsRecording(std::function<bool()> query) { m_monitor.setIsRecording(std::move(query)); }

std::optional<FrontApp> DesktopFrontmost::frontmost() const
{
    const std::optional<FrontmostApp> app = frontmostApplication();
    if (!app) return std::nullopt;
    return FrontApp{app->name, app->id, app->pid};
}

bool SystemPermissions::microphoneGranted() const { return Permissions::microphoneAuthorized(); }
bool SystemPermissions::keyboardAccess() const { return Permissions::keyboardAccessGranted(); }
bool SystemPermissions::waylandSession() const { return Permissions::waylandSession(); }

void SystemPermissions::requestMicrophone(std::function<void()> done)
{
    // Linux asks no question: open the sound settings instead.
    Permissions::openSettings(QStringLiteral("Privacy_Microphone"));
    done();
}
