/*
 * The controller that moves dictation between phases: idle, recording, transcribing, polishing,
 * notice and done. The constructor reads the permissions, hooks the recorder's levels and the
 * hotkey's events through QPointer guards, polls the permissions on a timer, and either queues a
 * headless transcription or loads the selected model. Hotkey events lead to startRecording,
 * finishRecording or cancelRecording. m_phase is the shared state every handler checks first, and
 * show() sets a phase and schedules the return to idle, which happens only if no other phase has
 * replaced it by then.
 */
#include "app/AppState.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <cstdio>
#include <cstdlib>

namespace {

// The line is written as UTF-8 with a newline and flushed right away, so whatever reads the output
// gets each line as soon as it is printed.
void printToStdout(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// The headless run ends the process as soon as its lines are out. Whatever it
// changed is saved already (settings are written at once, the library not at
// all), so taking down the loaded model and the worker threads one by one
// would only keep the caller waiting.
void exitProcess(int status)
{
    // std::_Exit skips atexit handlers and stream cleanup, so without these flushes buffered
    // output could be lost.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

}  // namespace

// The argument after "-transcribe" is taken as the path whatever it is, even another flag. For
// example, {"app", "-transcribe", "a.wav"} gives path "a.wav", while {"app", "-transcribe"} gives
// transcribe and transcribeWithoutPath both true.
Launch Launch::fromArguments(const QStringList& arguments)
{
    Launch launch;
    launch.demo = arguments.contains(QStringLiteral("-demo"));
    const qsizetype flag = arguments.indexOf(QStringLiteral("-transcribe"));
    launch.transcribe = flag >= 0;
    if (flag >= 0 && flag + 1 < arguments.size()) launch.transcribePath = arguments.at(flag + 1);
    launch.transcribeWithoutPath = flag >= 0 && !launch.transcribePath;
    return launch;
}

AppState::AppState(const Services& services, const Launch& launch, QObject* parent)
    : QObject(parent),
      m_services(services),
      m_launch(launch),
      m_headless{printToStdout, exitProcess},
      m_levels(levelCount, 0.0f),
      m_activeMode(Mode::fallback())
{
    m_micGranted = m_services.permissions->microphoneGranted();
    m_accessibilityGranted = m_services.permissions->keyboardAccess();

    // The recorder and hotkey may call these handlers after this object is destroyed; the QPointer
    // is null then, and the call does nothing.
    QPointer<AppState> self(this);
    m_services.recorder->setLevelHandler([self](float level) {
        if (self) self->onLevel(level);
    });
    m_services.hotkey->setIsRecording([self] { return self && self->m_phase.is(Phase::Kind::recording); });
    m_services.hotkey->setEventHandler([self](HotkeyEvent event) {
        if (self) self->onHotkey(event);
    });
    m_services.hotkey->setKey(m_services.settings->hotkey());
    // A headless run never watches the dictation key: next to a running
    // instance, one key press would otherwise paste twice.
    if (!m_launch.transcribePath) m_services.hotkey->start();

    m_permissionTimer = m_services.clock->every(permissionPollMs, [this] { refreshPermissions(); });

    // Demo runs act as if both permissions were granted; refreshPermissions returns early in demo
    // mode, so the polling never undoes this.
    if (m_launch.demo) {
        setMicGranted(true);
        setAccessibilityGranted(true);
    }

    // Queued, so the transcription starts only once the event loop runs, after this constructor
    // and AppRuntime's construction have both finished.
    if (m_launch.transcribePath) {
        const QString path = *m_launch.transcribePath;
        QMetaObject::invokeMethod(
            this, [this, path] { runHeadless(path); }, Qt::QueuedConnection);
    } else {
        warmUp();
    }
}

AppState::~AppState() = default;

bool AppState::waylandSession() const { return !m_launch.demo && m_services.permissions->waylandSession(); }

// Recording is not counted as busy; startRecording checks for recording separately.
bool AppState::isBusy() const
{
    return m_phase.is(Phase::Kind::transcribing) || m_phase.is(Phase::Kind::polishing);
}

// An unknown or removed model ID falls back to the default model.
SpeechModel AppState::selectedModel() const
{
    return SpeechModel::find(m_services.settings->modelID()).value_or(SpeechModel::fallback());
}

void AppState::setHotkey(HotkeyChoice key)
{
    m_services.hotkey->setKey(key);
}

void AppState::setPhase(const Phase& phase)
{
    if (m_phase == phase) return;
    m_phase = phase;
    emit phaseChanged(m_phase);
}

void AppState::setMicGranted(bool granted)
{
    if (m_micGranted == granted) return;
    m_micGranted = granted;
    emit micGrantedChanged(granted);
}

void AppState::setAccessibilityGranted(bool granted)
{
    if (m_accessibilityGranted == granted) return;
    m_accessibilityGranted = granted;
    emit accessibilityGrantedChanged(granted);
}

// The microphone state is updated on every poll. The hotkey monitor is restarted only when
// keyboard access changes, whether it was gained or lost, and never in a headless run.
void AppState::refreshPermissions()
{
    if (m_launch.demo) return;
    setMicGranted(m_services.permissions->microphoneGranted());
    const bool access = m_services.permissions->keyboardAccess();
    if (access != m_accessibilityGranted) {
        setAccessibilityGranted(access);
        if (!m_launch.transcribePath) m_services.hotkey->start();
    }
}

void AppState::requestMicrophone()
{
    QPointer<AppState> self(this);
    m_services.permissions->requestMicrophone([self] {
        if (self) self->refreshPermissions();
    });
}

// Loads the model only if it is installed. It is called at start-up, on every recording start and
// through the downloads hook, so a model can be ready before transcription needs it.
void AppState::warmUp()
{
    const SpeechModel model = selectedModel();
    if (m_services.speech->isInstalled(model.id)) m_services.speech->load(model);
}

void AppState::setHeadlessOutput(HeadlessOutput output)
{
    m_headless = std::move(output);
}

// m_levels is a sliding window of levelCount values: the oldest is dropped and the newest
// appended. Levels that arrive outside recording are ignored.
void AppState::onLevel(float level)
{
    if (!m_phase.is(Phase::Kind::recording)) return;
    m_levels.removeFirst();
    m_levels.append(level);
    emit levelsChanged();
}

void AppState::onHotkey(const HotkeyEvent& event)
{
    switch (event.kind) {
    case HotkeyEvent::Kind::start: startRecording(event.command); break;
    case HotkeyEvent::Kind::stop: finishRecording(); break;
    case HotkeyEvent::Kind::cancel: cancelRecording(); break;
    }
}

// The timer captures the phase it was set for. If another phase has replaced it when the timer
// fires (a recording started, say), the timer neither resets the phase nor hides the overlay.
void AppState::show(const Phase& phase)
{
    setPhase(phase);
    if (m_services.settings->showOverlay()) m_services.overlay->show();
    // Replacing the handle cancels the previous return to idle.
    const int delay = phase.is(Phase::Kind::notice) ? noticeDelayMs : doneDelayMs;
    m_resetTimer = m_services.clock->after(delay, [this, phase] {
        if (m_phase != phase) return;
        setPhase(Phase::idle());
        m_services.overlay->hide();
    });
}

void AppState::startRecording(bool command)
{
    if (m_phase.is(Phase::Kind::recording) || isBusy()) return;

    // The microphone request is queued, so the notice is set and shown before the permission
    // prompt runs.
    if (!m_micGranted) {
        show(Phase::notice(Notice::microphone));
        QMetaObject::invokeMethod(this, &AppState::requestMicrophone, Qt::QueuedConnection);
        return;
    }
    if (!m_services.speech->isInstalled(selectedModel().id)) {
        show(Phase::notice(Notice::noModel));
        return;
    }

    m_resetTimer.reset();
    // The microphone first: looking up the application in front (desktop files,
    // window properties) must not cost the first syllable.
    const std::optional<QString> recorderError = m_services.recorder->start();
    // Taken right after the recorder starts, but stored only if the start succeeded.
    const double startedAt = m_services.clock->monotonic();
    m_targetApp = m_services.frontmost->frontmost();
    std::optional<QString> modeID;
    // With app rules on, the frontmost app's mode wins; without a rule for it, or with rules off,
    // the default mode is used.
    if (m_services.settings->useAppRules()) modeID = m_services.library->modeID(bundleOf(m_targetApp));
    const Mode mode = m_services.library->mode(modeID.value_or(m_services.settings->defaultModeID()));
    if (!(mode == m_activeMode)) {
        m_activeMode = mode;
        emit activeModeChanged();
    }
    m_levels.fill(0.0f);
    emit levelsChanged();

    // The mode and levels have already been updated, so even a failed start leaves them matching
    // this attempt; the notice shows the recorder's error text.
    if (recorderError) {
        show(Phase::notice(*recorderError));
        return;
    }
    m_recordingStartedAt = startedAt;
    setPhase(Phase::recording(command));
    if (m_services.settings->showOverlay()) m_services.overlay->show();
    if (m_services.settings->sounds()) m_services.sounds->play(Sound::tink);
    // Loading the model while the user speaks saves waiting for it after they stop.
    warmUp();
}

// The audio is dropped with no transcription, and the state goes straight back to idle with the
// overlay hidden.
void AppState::cancelRecording()
{
    if (!m_phase.is(Phase::Kind::recording)) return;
    m_services.recorder->stop();
    setPhase(Phase::idle());
    m_services.overlay->hide();
}

#include "moc_AppState.cpp"
