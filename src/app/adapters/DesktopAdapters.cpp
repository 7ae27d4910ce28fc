// The adapters of the desktop's services: microphone, AI rewrite, keys and
// paste, the application in front and the permissions. A headless
// transcription uses none of them.
#include "app/adapters/ServiceAdapters.h"

#include "app/adapters/AnswerOnGuiThread.h"
#include "platform/FrontmostApp.h"
#include "services/ai/AIPolisher.h"
#include "services/audio/AudioRecorder.h"
#include "services/input/HotkeyMonitor.h"
#include "services/input/TextInserter.h"
#include "services/system/Permissions.h"

#include <QCoreApplication>
#include <QThreadPool>

// Recorder ------------------------------------------------------------------

AudioRecorder& MicrophoneRecorder::recorder()
{
    // The recorder is made only at the first call that needs it. The level handler stored earlier
    // is attached then, so a handler set before the first start still receives levels.
    if (!m_recorder) {
        m_recorder = &m_make();
        m_recorder->onLevel = m_levels;
    }
    return *m_recorder;
}

std::optional<QString> MicrophoneRecorder::start()
{
    // A start error comes back as its description; nullopt means the recording began.
    if (const std::optional<AudioError> error = recorder().start()) return error->description;
    return std::nullopt;
}

// Before the first start there is no recorder: stop returns empty Samples and isRecording is
// false, and neither call creates one.
Samples MicrophoneRecorder::stop() { return m_recorder ? m_recorder->stop() : Samples{}; }
bool MicrophoneRecorder::isRecording() const { return m_recorder && m_recorder->isRecording(); }

void MicrophoneRecorder::setLevelHandler(std::function<void(float)> handler)
{
    // The handler is kept so that a recorder made later receives it as well.
    m_levels = std::move(handler);
    if (m_recorder) m_recorder->onLevel = m_levels;
}

// AI ------------------------------------------------------------------------

namespace {
void deliverReply(AIReply* reply, QObject* context, TextCallback done)
{
    // The connection is tied to the context, so once the adapter's context object is destroyed, a
    // late answer is never delivered. A failed result carries the error's description.
    QObject::connect(reply, &AIReply::finished, context, [done](const AIPolisher::Result& result) {
        done(result.ok() ? Result<QString>::success(result.text)
                         : Result<QString>::failure(result.error->description()));
    });
}
}  // namespace

bool PolisherAI::isConfigured() const
{
    AIPolisher polisher = m_settings();
    // Filling the key here keeps the keyring unread on the GUI thread, so only the provider and
    // model decide the answer. The real key is checked per request in withKey.
    if (takesAPIKey(polisher.provider)) polisher.apiKey = QStringLiteral("(read for each request)");
    return polisher.isConfigured();
}

// The settings are captured on the GUI thread and the key is read on a pool worker. Back on the
// GUI thread, the configuration is tested with the real key before then runs.
void PolisherAI::withKey(std::function<void(const AIPolisher&)> then, TextCallback done)
{
    // Only the GUI thread tests this pointer; the worker merely carries it.
    QPointer<QObject> context(&m_context);
    QThreadPool::globalInstance()->start([application = QCoreApplication::instance(), context,
                                          polisher = m_settings(), readKey = m_readKey, then = std::move(then),
                                          done = std::move(done)]() mutable {
        // This keyring read blocks, which is why it runs on the worker and only for providers that
        // take a key.
        if (takesAPIKey(polisher.provider)) polisher.apiKey = readKey(polisher.provider);
        answerOnGuiThread(application, context,
                          [polisher = std::move(polisher), then = std::move(then), done = std::move(done)] {
                              // Tested again with the key just read: a key removed since
                              // isConfigured() fails this request as notConfigured instead of
                              // sending it.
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
            // This runs only while m_context, a member of this adapter, still exists, so the
            // captured this is still valid.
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
        // Each inserter outcome is passed on as the PasteOutcome of the same name.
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
        // Start and stop map by name; any other kind of monitor event becomes a cancel. The
        // command is passed on unchanged.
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
    // When no application is known to be in front, the caller gets nullopt rather than an empty
    // FrontApp.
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
    // done runs at once, without waiting for the user to act in the settings, so microphoneGranted
    // may still be false when it is called.
    done();
}
