// The road of one finished recording: transcription, cleaning, the AI rewrite
// or the spoken command, the paste, the history entry and the outcome.
#include "app/AppState.h"

#include "services/text/TextProcessor.h"

#include <QLocale>

namespace {

// The failure message used when the AI's reply is blank.
const QString aiReturnedNothing = QStringLiteral("The AI returned nothing.");

// A reply that is empty after the AI's own clean-up is an error, never a
// result: pasting it would replace the user's selection with nothing.
Result<QString> rejectEmpty(Result<QString> result)
{
    // Trimming first means a reply of only spaces or newlines also fails; failed results pass
    // through unchanged.
    if (result.ok() && result.value->trimmed().isEmpty()) return Result<QString>::failure(aiReturnedNothing);
    return result;
}

}  // namespace

// A snapshot of one recording that the asynchronous steps carry by value, so later changes to the
// mode, the target app or the selected model don't reach it; run fills in the model and
// afterTranscription the raw text.
struct AppState::Recording {
    double duration = 0;
    Mode mode;
    std::optional<FrontApp> app;
    bool command = false;
    SpeechModel model;
    QString raw;
};

void AppState::finishRecording()
{
    // Only a running recording finishes, so a second call, or a call after a cancel, does nothing.
    if (!m_phase.is(Phase::Kind::recording)) return;
    const bool command = m_phase.command;
    // The duration is measured only while the recorder is still running, and it must be read
    // before stop(); otherwise it is 0 and the idle branch below is taken.
    const double duration =
        m_services.recorder->isRecording() ? m_services.clock->monotonic() - m_recordingStartedAt : 0.0;
    Samples samples = m_services.recorder->stop();
    if (m_services.settings->sounds()) m_services.sounds->play(Sound::pop);

    // A tap of 0.25 s is below the 0.3 s minimum, so it returns to idle with the overlay hidden
    // and nothing transcribed; empty samples do the same.
    if (duration > minimumRecordingSeconds && !samples.empty()) {
        setPhase(Phase::transcribing());
        Recording recording;
        recording.duration = duration;
        recording.mode = m_activeMode;
        recording.app = m_targetApp;
        recording.command = command;
        run(std::move(samples), recording);
    } else {
        setPhase(Phase::idle());
        m_services.overlay->hide();
    }
}

std::optional<QString> AppState::engineLanguage() const
{
    const QString language = m_services.settings->language();
    // The "auto" setting means no language, so the engine detects it.
    if (language == QLatin1String("auto")) return std::nullopt;
    return language;
}

std::optional<QString> AppState::fallbackLanguage() const
{
    // The chosen language wins; with "auto" the desktop locale decides, so a German desktop gives
    // "de", while the C locale or AnyLanguage gives none.
    if (const std::optional<QString> chosen = engineLanguage()) return chosen;
    // The desktop's language (the default locale follows it).
    const QLocale::Language desktop = QLocale().language();
    if (desktop == QLocale::C || desktop == QLocale::AnyLanguage) return std::nullopt;
    return QLocale::languageToCode(desktop);
}

QStringList AppState::vocabulary() const
{
    QStringList terms;
    // Only each term's written form is passed on, not the other spellings the term carries.
    for (const DictionaryTerm& term : m_services.library->dictionary()) terms.append(term.term);
    return terms;
}

void AppState::run(Samples samples, const Recording& recording)
{
    Recording context = recording;
    // Taking the model here ties the history entry to the model that actually transcribed, even if
    // the selection changes meanwhile.
    context.model = selectedModel();  // the model selected now
    // Every callback checks this guard and stops silently if the controller is gone before the
    // answer comes.
    QPointer<AppState> self(this);
    m_services.speech->transcribe(std::move(samples), context.model, engineLanguage(), vocabulary(),
                                  [self, context](Result<QString> raw) {
                                      if (!self) return;
                                      // The phase is still transcribing here, so fail shows
                                      // "Transcription failed".
                                      if (!raw.ok()) return self->fail(raw.error);
                                      self->afterTranscription(*raw.value, context);
                                  });
}

void AppState::afterTranscription(const QString& raw, const Recording& recording)
{
    Recording context = recording;
    context.raw = raw;

    TextProcessor::Options options;
    options.removeFillers = context.mode.removeFillers;
    // In command mode the whole utterance is the instruction, so spoken commands are not applied
    // to it.
    options.spokenCommands = m_services.settings->spokenCommands() && !context.command;
    // An English-only model cleans as English; a multilingual parakeet model leaves the language
    // at the options' default; other engines use the chosen language, or none under "auto".
    if (!context.model.multilingual) {
        options.language = QStringLiteral("en");
    } else if (context.model.engine != SpeechModel::Engine::parakeet) {
        options.language = engineLanguage();
    }
    options.fallbackLanguage = fallbackLanguage();
    options.dictionary = m_services.library->dictionary();
    // Command instructions get no snippets; dictation does.
    if (!context.command) options.snippets = m_services.library->snippets();

    // The phase stays "transcribing" while the text is cleaned off the GUI thread.
    QPointer<AppState> self(this);
    m_services.cleaner->clean(raw, options, [self, context](const QString& text) {
        if (self) self->afterCleaning(text, context);
    });
}

void AppState::afterCleaning(const QString& text, const Recording& context)
{
    // An empty cleaned text ends the run with a notice: nothing is pasted or stored.
    if (text.isEmpty()) return show(Phase::notice(Notice::nothingHeard));

    if (context.command) return runCommand(text, context);

    // The AI polishes only when the mode has a non-blank prompt and the AI is configured;
    // otherwise the cleaned text goes straight to the paste.
    if (!context.mode.prompt.trimmed().isEmpty() && m_services.ai->isConfigured()) {
        setPhase(Phase::polishing());
        QPointer<AppState> self(this);
        m_services.ai->polish(text, context.mode, vocabulary(), [self, context, text](Result<QString> result) {
            if (!self) return;
            result = rejectEmpty(std::move(result));
            if (result.ok()) return self->deliver(*result.value, context);
            // The dictation still completes with the cleaned text.
            self->m_services.speech->setLastError(result.error);
            self->deliver(text, context);
        });
        return;
    }
    deliver(text, context);
}

void AppState::runCommand(const QString& instruction, const Recording& recording)
{
    // Without a configured AI, a command shows a notice and nothing is copied or changed.
    if (!m_services.ai->isConfigured()) return show(Phase::notice(Notice::commandNeedsAI));
    setPhase(Phase::polishing());
    QPointer<AppState> self(this);
    // The selection is copied first; with no selection the AI transforms an empty string.
    m_services.inserter->copySelection([self, instruction, recording](std::optional<QString> selection) {
        if (!self) return;
        self->m_services.ai->transform(selection.value_or(QString()), instruction,
                                       [self, recording](Result<QString> result) {
                                           if (!self) return;
                                           result = rejectEmpty(std::move(result));
                                           // The phase is polishing here, so a failure shows "AI
                                           // cleanup failed".
                                           if (!result.ok()) return self->fail(result.error);
                                           self->deliver(*result.value, recording);
                                       });
    });
}

void AppState::deliver(const QString& text, const Recording& recording)
{
    const SettingsPort& settings = *m_services.settings;
    const std::optional<QString> bundleID = bundleOf(recording.app);

    bool submit = false;
    // Auto-submit needs a dictation, app rules turned on, a rule for the recorded app that asks
    // for it, and a recorded app.
    if (!recording.command && settings.useAppRules() && m_services.library->autoSubmit(bundleID) && recording.app) {
        const std::optional<FrontApp> front = m_services.frontmost->frontmost();
        // It also needs the frontmost app to be the recorded one, compared by a non-zero pid, so
        // switching windows during processing turns submitting off.
        submit = front && front->pid != 0 && front->pid == recording.app->pid;
    }
    QString pasted = text;
    // "Hello" is pasted as "Hello " unless submitting or the text ends in a newline; the history
    // keeps "Hello", since store gets the unpadded text.
    if (settings.trailingSpace() && !submit && !text.endsWith(u'\n')) pasted += u' ';
    // The clipboard is restored only when keyboard access is granted as well.
    const bool restore = settings.restoreClipboard() && m_services.permissions->keyboardAccess();
    QPointer<AppState> self(this);
    m_services.inserter->insert(pasted, restore, submit, [self, text, recording](PasteOutcome outcome) {
        if (self) self->store(text, recording, outcome);
    });
}

void AppState::store(const QString& text, const Recording& recording, PasteOutcome outcome)
{
    const SettingsPort& settings = *m_services.settings;
    TranscriptEntry entry;
    entry.date = m_services.clock->now();
    entry.text = text;
    entry.rawText = recording.raw;
    entry.duration = recording.duration;
    // A missing or empty app name leaves the entry's app name at its default.
    if (recording.app && !recording.app->name.isEmpty()) entry.appName = recording.app->name;
    entry.bundleID = bundleOf(recording.app);
    // Command entries are named "Command" rather than after the mode.
    entry.modeName = recording.command ? QStringLiteral("Command") : recording.mode.name;
    entry.modelName = recording.model.name;
    entry.source = recording.command ? TranscriptEntry::Source::command : TranscriptEntry::Source::dictation;
    // The entry is stored whatever the paste outcome was, with the retention setting passed along.
    m_services.library->add(entry, settings.retention());

    switch (outcome) {
    case PasteOutcome::pasted:
        // Counts the words of the stored text, not the padded text that was pasted.
        show(Phase::done(QString::number(countWords(entry.text)) + QStringLiteral(" words")));
        break;
    case PasteOutcome::noKeyboardAccess:
        // Nothing can be allowed in a Wayland session: say what would help.
        show(Phase::notice(waylandSession() ? Notice::copiedNeedsX11 : Notice::copiedOnly));
        break;
    case PasteOutcome::keysHeld: show(Phase::notice(Notice::copiedKeyHeld)); break;
    case PasteOutcome::notTaken: show(Phase::notice(Notice::copiedNotTaken)); break;
    }
}

void AppState::fail(const QString& description)
{
    m_services.speech->setLastError(description);
    // The notice depends on the phase at the moment of failure: polishing means the AI failed, any
    // other phase the transcription; the full description stays available as the engine's last
    // error.
    show(Phase::notice(m_phase.is(Phase::Kind::polishing) ? Notice::aiFailed : Notice::transcriptionFailed));
}
