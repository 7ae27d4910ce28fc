// The dictation phase machine and pipeline, driven through fakes: one table of
// cases from key press to outcome, then the timing of the return to idle.
#include "support/ControllerFakes.h"

#include <QLocale>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using Phase = AppState::Phase;

namespace {

// Bundle ID of the application that `pipeline()` puts in front between start and stop when a row
// sets `switchedApp`.
const QString kTerminal = QStringLiteral("org.example.Terminal");
// Bundle ID of the application in front at the key press; every expected history entry in the
// table carries it as `bundleID`.
const QString kEditor = QStringLiteral("org.example.Editor");

// What the fake inserter must have received. `restore` is false only in the two copy-only rows
// without keyboard access, and `submit` is true only when an auto-submit rule applies and the same
// application is still in front.
struct Insertion {
    QString text{};
    bool restore = false;
    bool submit = false;
};

// The fields of the expected history entry that vary by row; `pipeline()` checks appName,
// modelName, duration and date against fixed values instead.
struct Entry {
    QString text{};
    QString rawText{};
    QString modeName{};
    TranscriptEntry::Source source = TranscriptEntry::Source::dictation;
    std::optional<QString> bundleID{};
};

// One table row. The defaults describe a one-second dictation of "Hello world." into the Editor
// with every permission granted, so a row names only what differs. Designated initializers must
// follow declaration order, so each row lists its fields in the order they appear here.
struct Case {
    // What the user does and what the services answer.
    bool command = false;
    // Seconds the fake clock advances between start and stop; the rows show that 0.3 s is dropped
    // and 0.35 s goes on to transcription. The history entry's duration must equal this value.
    double holdSeconds = 1.0;
    // Clears the fake recorder's samples, so the stop returns straight to idle without
    // transcription.
    bool emptySamples = false;
    // When false, the only phase is a notice, and `pipeline()` expects exactly one permission
    // request; otherwise it expects none.
    bool microphone = true;
    bool modelInstalled = true;
    // Error the fake recorder reports at start; the notice shows this text verbatim.
    std::optional<QString> recorderError{};
    // Answer of the fake speech engine. For a command it is also the instruction text the
    // transform call must receive.
    Result<QString> speech = Result<QString>::success(QStringLiteral("Hello world."));
    // Mode used when no app rule applies; "blank-prompt" names the custom mode that `pipeline()`
    // adds to the library.
    QString defaultModeID = QStringLiteral("clean");
    bool aiConfigured = false;
    Result<QString> ai = Result<QString>::success(QStringLiteral("Hello, world!"));
    // Text the fake inserter reports as selected; passed to the "transform" call, with an empty
    // string when absent.
    std::optional<QString> selection{};
    bool keyboardAccess = true;
    bool wayland = false;  // a Wayland session, where keyboard access cannot be had
    // Ignored when `keyboardAccess` is false, because `pipeline()` then forces
    // `PasteOutcome::noKeyboardAccess`.
    PasteOutcome outcome = PasteOutcome::pasted;  // with keyboard access: how the paste went
    QString language = QStringLiteral("auto");
    // Installed as the QLocale default for the row and restored afterwards; it matters when
    // `language` is "auto".
    QString desktopLocale = QStringLiteral("en_US");
    bool trailingSpace = true;
    bool useAppRules = true;
    bool ruleAutoSubmit = false;
    // When non-empty, `pipeline()` adds a rule for kEditor with this mode and `ruleAutoSubmit`;
    // when empty, no rule exists and `ruleAutoSubmit` has no effect.
    QString ruleModeID{};  // the target app's rule, when set
    bool switchedApp = false;  // another application is in front at the paste
    // Passed to the library together with the entry; `pipeline()` checks it whenever something was
    // inserted, even if no entry ends up stored.
    HistoryRetention retention = HistoryRetention::forever;

    // What must come of it.
    QStringList phases{};  // after idle, as Phase::describe()
    // Empty means the inserter must not be called at all.
    std::optional<Insertion> inserted{};
    // Empty means history must stay empty.
    std::optional<Entry> entry{};
    // Compared with the fake speech engine's last error; empty means no error was recorded.
    QString lastError{};
    QStringList aiCalls{};  // "polish" / "transform"
};

// Builds a successful result from a UTF-8 literal, keeping the rows short.
Result<QString> ok(const char* text)
{
    return Result<QString>::success(QString::fromUtf8(text));
}

// Builds a failed result carrying the literal as its error text.
Result<QString> failure(const char* text)
{
    return Result<QString>::failure(QString::fromUtf8(text));
}

}  // namespace

// Lets `QTest::addColumn<Case>` and `QFETCH(Case, c)` carry the struct through QVariant.
Q_DECLARE_METATYPE(Case)

class TestDictationPipeline : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls `pipeline_data()` first and then runs `pipeline()` once per row it adds.
    void pipeline_data();
    void pipeline();
    void returnToIdleTiming();
    void newRecordingKeepsItsOverlay();
    void repeatedNoticeRestartsTheDelay();
    void levelsOnlyWhileRecording();
    void eventsOutsideTheirPhaseAreIgnored();
    void cancelDropsTheRecording();
    void pipelineUsesSettingsAndModelOfTheFinish_data();
    void pipelineUsesSettingsAndModelOfTheFinish();
    void resultAfterControllerIsGoneIsIgnored();
};

void TestDictationPipeline::pipeline_data()
{
    // The column name must match the `QFETCH(Case, c)` in `pipeline()`.
    QTest::addColumn<Case>("c");
    using S = TranscriptEntry::Source;
    // Shorthand for the `Phase::describe()` strings that repeat across rows.
    const QString rec = QStringLiteral("recording(dictation)");
    const QString cmd = QStringLiteral("recording(command)");
    const QString tr = QStringLiteral("transcribing");
    const QString po = QStringLiteral("polishing");

    // Baseline case. The pasted text gets a trailing space while the history stores it without
    // one, and "Hello world." counts as 2 words.
    QTest::newRow("dictation pasted") << Case{
        .phases = {rec, tr, "done(2 words)"},
        .inserted = Insertion{"Hello world. ", true, false},
        .entry = Entry{"Hello world.", "Hello world.", "Clean", S::dictation, kEditor}};
    // The check happens before recording, so there is no recording phase, no sound and no stop.
    QTest::newRow("no microphone permission") << Case{
        .microphone = false, .phases = {"notice(Microphone access needed)"}};
    QTest::newRow("model not installed") << Case{
        .modelInstalled = false, .phases = {"notice(Download a speech model first)"}};
    QTest::newRow("recorder cannot start") << Case{
        .recorderError = QStringLiteral("No microphone found."), .phases = {"notice(No microphone found.)"}};
    // Together with the next row this brackets the minimum hold: 0.3 s ends in idle, 0.35 s is
    // transcribed.
    QTest::newRow("0.3 s is too short") << Case{.holdSeconds = 0.3, .phases = {rec, "idle"}};
    QTest::newRow("just over 0.3 s is kept") << Case{
        .holdSeconds = 0.35, .phases = {rec, tr, "done(2 words)"},
        .inserted = Insertion{"Hello world. ", true, false},
        .entry = Entry{"Hello world.", "Hello world.", "Clean", S::dictation, kEditor}};
    QTest::newRow("no samples") << Case{.emptySamples = true, .phases = {rec, "idle"}};
    // The notice stays generic while the engine's own message lands in lastError.
    QTest::newRow("transcription error") << Case{
        .speech = failure("The speech model isn't loaded."), .phases = {rec, tr, "notice(Transcription failed)"},
        .lastError = "The speech model isn't loaded."};
    // Once trimmed, the bracketed marker counts as nothing heard: notice only, with no insertion
    // and no entry.
    QTest::newRow("nothing heard") << Case{
        .speech = ok("  [BLANK_AUDIO]  "), .phases = {rec, tr, "notice(Didn't catch that)"}};
    // A mode with a prompt and a configured AI adds the polishing phase. The entry keeps the AI
    // reply as `text` and the transcript as `rawText`.
    QTest::newRow("mode with prompt and AI") << Case{
        .defaultModeID = "polished", .aiConfigured = true, .phases = {rec, tr, po, "done(2 words)"},
        .inserted = Insertion{"Hello, world! ", true, false},
        .entry = Entry{"Hello, world!", "Hello world.", "Polished", S::dictation, kEditor},
        .aiCalls = {"polish"}};
    // The custom mode's prompt is only whitespace, so there is no polishing phase and no AI call
    // even with AI configured.
    QTest::newRow("whitespace prompt never calls AI") << Case{
        .defaultModeID = "blank-prompt", .aiConfigured = true, .phases = {rec, tr, "done(2 words)"},
        .inserted = Insertion{"Hello world. ", true, false},
        .entry = Entry{"Hello world.", "Hello world.", "Blank", S::dictation, kEditor}};
    // Without an AI provider the prompt is skipped, yet the entry still names the chosen mode.
    QTest::newRow("prompt without AI provider") << Case{
        .defaultModeID = "polished", .phases = {rec, tr, "done(2 words)"},
        .inserted = Insertion{"Hello world. ", true, false},
        .entry = Entry{"Hello world.", "Hello world.", "Polished", S::dictation, kEditor}};
    // A failed polish still ends in done, pasting the unpolished text, while the AI error goes to
    // lastError.
    QTest::newRow("AI error keeps the cleaned text") << Case{
        .defaultModeID = "polished", .aiConfigured = true, .ai = failure("The request timed out."),
        .phases = {rec, tr, po, "done(2 words)"}, .inserted = Insertion{"Hello world. ", true, false},
        .entry = Entry{"Hello world.", "Hello world.", "Polished", S::dictation, kEditor},
        .lastError = "The request timed out.", .aiCalls = {"polish"}};
    // A whitespace-only reply is treated like a failure: the text is kept and "The AI returned
    // nothing." is recorded.
    QTest::newRow("empty AI reply keeps the cleaned text") << Case{
        .defaultModeID = "polished", .aiConfigured = true, .ai = ok(" \n "),
        .phases = {rec, tr, po, "done(2 words)"}, .inserted = Insertion{"Hello world. ", true, false},
        .entry = Entry{"Hello world.", "Hello world.", "Polished", S::dictation, kEditor},
        .lastError = "The AI returned nothing.", .aiCalls = {"polish"}};
    // Text that already ends in a line feed gets no trailing space; "Dear Sam,\n" still counts as
    // 2 words.
    QTest::newRow("text ending in a line feed gets no space") << Case{
        .defaultModeID = "polished", .aiConfigured = true, .ai = ok("Dear Sam,\n"),
        .phases = {rec, tr, po, "done(2 words)"}, .inserted = Insertion{"Dear Sam,\n", true, false},
        .entry = Entry{"Dear Sam,\n", "Hello world.", "Polished", S::dictation, kEditor}, .aiCalls = {"polish"}};
    // Words are split on line feeds as well as spaces: "one two\nthree" gives 3.
    QTest::newRow("words split by space and line feed") << Case{
        .defaultModeID = "polished", .aiConfigured = true, .ai = ok("one two\nthree"),
        .phases = {rec, tr, po, "done(3 words)"}, .inserted = Insertion{"one two\nthree ", true, false},
        .entry = Entry{"one two\nthree", "Hello world.", "Polished", S::dictation, kEditor}, .aiCalls = {"polish"}};
    // The count keeps the plural form even for one word: "done(1 words)".
    QTest::newRow("one word") << Case{
        .speech = ok("Hello"), .phases = {rec, tr, "done(1 words)"}, .inserted = Insertion{"Hello ", true, false},
        .entry = Entry{"Hello", "Hello", "Clean", S::dictation, kEditor}};
    QTest::newRow("no trailing space setting") << Case{
        .trailingSpace = false, .phases = {rec, tr, "done(2 words)"}, .inserted = Insertion{"Hello world.", true, false},
        .entry = Entry{"Hello world.", "Hello world.", "Clean", S::dictation, kEditor}};
    // Without keyboard access the text is only copied (`restore` false) and a notice replaces
    // done, but the entry is still stored.
    QTest::newRow("copy only without keyboard access") << Case{
        .keyboardAccess = false, .phases = {rec, tr, "notice(Copied. Allow Keyboard access to auto-paste)"},
        .inserted = Insertion{"Hello world. ", false, false},
        .entry = Entry{"Hello world.", "Hello world.", "Clean", S::dictation, kEditor}};
    // Same copy-only path as the previous row, with a notice that names the session type instead
    // of the permission.
    QTest::newRow("copy only in a Wayland session") << Case{
        .keyboardAccess = false, .wayland = true, .phases = {rec, tr, "notice(Copied. Pasting needs an X11 session)"},
        .inserted = Insertion{"Hello world. ", false, false},
        .entry = Entry{"Hello world.", "Hello world.", "Clean", S::dictation, kEditor}};
    // With access but a key still held, the inserter reports the paste as not done; restore stays
    // true and a notice explains why.
    QTest::newRow("copy only while a key is held") << Case{
        .outcome = PasteOutcome::keysHeld, .phases = {rec, tr, "notice(Copied, not pasted: a key was still held)"},
        .inserted = Insertion{"Hello world. ", true, false},
        .entry = Entry{"Hello world.", "Hello world.", "Clean", S::dictation, kEditor}};
    QTest::newRow("the window never takes the text") << Case{
        .outcome = PasteOutcome::notTaken, .phases = {rec, tr, "notice(Copied, not pasted: the window didn't take it)"},
        .inserted = Insertion{"Hello world. ", true, false},
        .entry = Entry{"Hello world.", "Hello world.", "Clean", S::dictation, kEditor}};
    // Too short for the language detection: "Er" is a word, not a hesitation,
    // once the user's language says German.
    QTest::newRow("short German, German chosen") << Case{
        .speech = ok("Er kommt morgen."), .language = "de", .phases = {rec, tr, "done(3 words)"},
        .inserted = Insertion{"Er kommt morgen. ", true, false},
        .entry = Entry{"Er kommt morgen.", "Er kommt morgen.", "Clean", S::dictation, kEditor}};
    // With language "auto", a German desktop locale keeps "Er" as a word, just as choosing German
    // does.
    QTest::newRow("short German, German desktop") << Case{
        .speech = ok("Er kommt morgen."), .desktopLocale = "de_DE", .phases = {rec, tr, "done(3 words)"},
        .inserted = Insertion{"Er kommt morgen. ", true, false},
        .entry = Entry{"Er kommt morgen.", "Er kommt morgen.", "Clean", S::dictation, kEditor}};
    // With "auto" and an English desktop, the leading "Er" is dropped as a hesitation and the next
    // word is capitalized, giving 2 words; rawText keeps the original.
    QTest::newRow("short text, English desktop") << Case{
        .speech = ok("Er kommt morgen."), .phases = {rec, tr, "done(2 words)"},
        .inserted = Insertion{"Kommt morgen. ", true, false},
        .entry = Entry{"Kommt morgen.", "Er kommt morgen.", "Clean", S::dictation, kEditor}};
    // Insertion still happens and the library is still called with `never`, but no entry is
    // stored.
    QTest::newRow("retention never stores nothing") << Case{
        .retention = HistoryRetention::never, .phases = {rec, tr, "done(2 words)"},
        .inserted = Insertion{"Hello world. ", true, false}};
    // Auto-submit in the same app sets `submit` and drops the trailing space: "Hello world."
    // without the space.
    QTest::newRow("Return when the same app is in front") << Case{
        .ruleAutoSubmit = true, .ruleModeID = "clean", .phases = {rec, tr, "done(2 words)"}, .inserted = Insertion{"Hello world.", true, true},
        .entry = Entry{"Hello world.", "Hello world.", "Clean", S::dictation, kEditor}};
    // A different app in front at the stop cancels the submit, and the trailing space returns.
    QTest::newRow("no Return after switching apps") << Case{
        .ruleAutoSubmit = true, .ruleModeID = "clean", .switchedApp = true, .phases = {rec, tr, "done(2 words)"},
        .inserted = Insertion{"Hello world. ", true, false},
        .entry = Entry{"Hello world.", "Hello world.", "Clean", S::dictation, kEditor}};
    // With app rules off, the rule's auto-submit is ignored as well.
    QTest::newRow("no Return with app rules off") << Case{
        .useAppRules = false, .ruleAutoSubmit = true, .ruleModeID = "clean", .phases = {rec, tr, "done(2 words)"},
        .inserted = Insertion{"Hello world. ", true, false},
        .entry = Entry{"Hello world.", "Hello world.", "Clean", S::dictation, kEditor}};
    // The rule's "email" mode replaces the default and is polished by the AI; the entry records
    // "Email".
    QTest::newRow("app rule chooses the mode") << Case{
        .aiConfigured = true, .ruleModeID = "email", .phases = {rec, tr, po, "done(2 words)"},
        .inserted = Insertion{"Hello, world! ", true, false},
        .entry = Entry{"Hello, world!", "Hello world.", "Email", S::dictation, kEditor}, .aiCalls = {"polish"}};
    // With rules off, the default "clean" mode applies, so no AI call is made even though AI is
    // configured.
    QTest::newRow("app rules off use the default mode") << Case{
        .aiConfigured = true, .useAppRules = false, .ruleModeID = "email", .phases = {rec, tr, "done(2 words)"},
        .inserted = Insertion{"Hello world. ", true, false},
        .entry = Entry{"Hello world.", "Hello world.", "Clean", S::dictation, kEditor}};
    // Command mode needs a configured AI; the check comes after transcription, so the run still
    // transcribes, then ends in a notice with no insertion and no entry.
    QTest::newRow("command without AI") << Case{
        .command = true, .phases = {cmd, tr, "notice(Command mode needs AI cleanup turned on)"}};
    // A command sends the spoken instruction and the selection to "transform" and pastes the
    // reply. An auto-submit rule is present, yet submit stays false. The entry's source is
    // command, its mode "Command" and its rawText the instruction.
    QTest::newRow("command replaces the selection") << Case{
        .command = true, .speech = ok("Make it formal."), .aiConfigured = true, .ai = ok("Dear Sir."),
        .selection = QStringLiteral("hey you"), .ruleAutoSubmit = true, .ruleModeID = "clean", .phases = {cmd, tr, po, "done(2 words)"},
        .inserted = Insertion{"Dear Sir. ", true, false},
        .entry = Entry{"Dear Sir.", "Make it formal.", "Command", S::command, kEditor}, .aiCalls = {"transform"}};
    // With no selection the transform is still called, with an empty selection.
    QTest::newRow("command with nothing selected") << Case{
        .command = true, .aiConfigured = true, .ai = ok("A new line."), .phases = {cmd, tr, po, "done(3 words)"},
        .inserted = Insertion{"A new line. ", true, false},
        .entry = Entry{"A new line.", "Hello world.", "Command", S::command, kEditor}, .aiCalls = {"transform"}};
    // Unlike dictation, a failed transform has no text to fall back on: notice, no insertion, no
    // entry.
    QTest::newRow("command transform error") << Case{
        .command = true, .aiConfigured = true, .ai = failure("HTTP 500"), .selection = QStringLiteral("x"),
        .phases = {cmd, tr, po, "notice(AI cleanup failed)"}, .lastError = "HTTP 500", .aiCalls = {"transform"}};
    // An empty transform reply pastes nothing, leaving the selection untouched, and records "The
    // AI returned nothing."
    QTest::newRow("command with an empty reply pastes nothing") << Case{
        .command = true, .aiConfigured = true, .ai = ok(""), .selection = QStringLiteral("keep me"),
        .phases = {cmd, tr, po, "notice(AI cleanup failed)"}, .lastError = "The AI returned nothing.",
        .aiCalls = {"transform"}};
}

void TestDictationPipeline::pipeline()
{
    QFETCH(Case, c);
    ControllerRig rig;
    rig.permissions.microphone = c.microphone;
    rig.permissions.access = c.keyboardAccess;
    rig.permissions.wayland = c.wayland;
    // The row's outcome only matters with keyboard access; without it the inserter always reports
    // noKeyboardAccess.
    rig.inserter.outcome = c.keyboardAccess ? c.outcome : PasteOutcome::noKeyboardAccess;
    rig.settings.languageValue = c.language;
    // QLocale() captures the current default so the guard can restore it; the guard also runs when
    // a failed QCOMPARE returns early.
    const QLocale desktop;
    QLocale::setDefault(QLocale(c.desktopLocale));
    const auto restoreLocale = qScopeGuard([desktop] { QLocale::setDefault(desktop); });
    // An empty installed set makes the start fail with the model notice.
    if (!c.modelInstalled) rig.speech.installed.clear();
    rig.recorder.startError = c.recorderError;
    if (c.emptySamples) rig.recorder.samples.clear();
    rig.speech.answer = c.speech;
    rig.settings.defaultModeIDValue = c.defaultModeID;
    rig.settings.trailingSpaceValue = c.trailingSpace;
    rig.settings.useAppRulesValue = c.useAppRules;
    rig.settings.retentionValue = c.retention;
    rig.ai.configured = c.aiConfigured;
    rig.ai.answer = c.ai;
    rig.inserter.selection = c.selection;
    // Custom mode for the "whitespace prompt" row; its id and name match that row's defaultModeID
    // and expected modeName.
    Mode blank{"blank-prompt", "Blank", "text", "", " \n\t ", true, false};
    rig.library.customModes = {blank};
    // A rule exists only for rows that name a mode, and it targets kEditor, the app in front at
    // the key press.
    if (!c.ruleModeID.isEmpty())
        rig.library.rules = {AppRule{QUuid::createUuid(), kEditor, "Editor", c.ruleModeID, c.ruleAutoSubmit}};
    const FrontApp editor{"Editor", kEditor, 4242};
    rig.frontmost.app = editor;

    auto app = rig.make();
    QStringList phases;
    // Records each phase change as its describe() string, for comparison with the row's `phases`.
    connect(app.get(), &AppState::phaseChanged, [&](const Phase& p) { phases.append(p.describe()); });

    // The second field carries the row's command flag, choosing command rather than dictation.
    rig.hotkey.send({HotkeyEvent::Kind::start, c.command});
    // Rows that fail at start never reach recording, so no clock advance and no stop are sent.
    if (app->phase().is(Phase::Kind::recording)) {
        rig.clock.advance(c.holdSeconds);
        // Changing the front app between start and stop simulates the user switching away before
        // the paste.
        if (c.switchedApp) rig.frontmost.app = FrontApp{"Terminal", kTerminal, 99};
        rig.hotkey.send({HotkeyEvent::Kind::stop});
    }
    // Flushes posted events so that any queued continuation runs before the checks.
    QCoreApplication::processEvents();

    QCOMPARE(phases, c.phases);
    QCOMPARE(rig.speech.lastErrorValue, c.lastError);
    QStringList aiCalls;
    for (const FakeAI::Call& call : rig.ai.calls) aiCalls.append(call.kind);
    QCOMPARE(aiCalls, c.aiCalls);
    // Only a transform call is checked for its inputs: the selection, and the transcript as the
    // instruction.
    if (!rig.ai.calls.isEmpty() && rig.ai.calls.first().kind == "transform") {
        QCOMPARE(rig.ai.calls.first().selection, c.selection.value_or(QString()));
        QCOMPARE(rig.ai.calls.first().text, c.speech.value.value_or(QString()));
    }
    QCOMPARE(rig.permissions.requests, c.microphone ? 0 : 1);

    QCOMPARE(rig.inserter.insertions.size(), c.inserted ? 1 : 0);
    if (c.inserted) {
        const FakeInserter::Insertion& got = rig.inserter.insertions.first();
        QCOMPARE(got.text, c.inserted->text);
        QCOMPARE(got.restore, c.inserted->restore);
        QCOMPARE(got.submit, c.inserted->submit);
    }

    QCOMPARE(rig.library.history.size(), c.entry ? 1 : 0);
    if (c.entry) {
        const TranscriptEntry& got = rig.library.history.first();
        QCOMPARE(got.text, c.entry->text);
        QCOMPARE(got.rawText, c.entry->rawText);
        QCOMPARE(got.modeName, c.entry->modeName);
        QCOMPARE(got.source, c.entry->source);
        QCOMPARE(got.bundleID, c.entry->bundleID);
        // Fixed expectations: the entry names the Editor app, the default "Parakeet v3" model, the
        // hold as duration, and the clock's current time as date, since the clock does not move
        // after the stop.
        QCOMPARE(got.appName, std::optional<QString>("Editor"));
        QCOMPARE(got.modelName, QStringLiteral("Parakeet v3"));
        QCOMPARE(got.duration, c.holdSeconds);
        QCOMPARE(got.date, rig.clock.now());
    }
    // Whenever something was inserted, the library must have been called once, with the row's
    // retention.
    if (c.inserted) QCOMPARE(rig.library.addedWith, QList<HistoryRetention>{c.retention});

    // Sounds: "Tink" once recording started, "Pop" at its finish.
    QList<Sound> sounds;
    // Any row that reached recording plays "Tink" and then "Pop"; rows that fail before recording
    // play nothing.
    if (c.phases.first().startsWith("recording")) sounds = {Sound::tink, Sound::pop};
    QCOMPARE(rig.sounds.played, sounds);
}

// Checks how long each final phase lingers: done for 1.1 s and notice for 2.6 s, each probed just
// before and just after its limit.
void TestDictationPipeline::returnToIdleTiming()
{
    ControllerRig rig;
    auto app = rig.make();

    rig.hotkey.send({HotkeyEvent::Kind::start});
    rig.clock.advance(1.0);
    rig.hotkey.send({HotkeyEvent::Kind::stop});
    QCOMPARE(app->phase(), Phase::done("2 words"));
    QVERIFY(rig.overlay.visible);
    // 1.099 s into done it still holds; the next 0.002 s crosses 1.1 s and returns to idle, hiding
    // the overlay.
    rig.clock.advance(1.099);
    QCOMPARE(app->phase(), Phase::done("2 words"));
    rig.clock.advance(0.002);
    QCOMPARE(app->phase(), Phase::idle());
    QVERIFY(!rig.overlay.visible);

    // An empty transcript leads to the "Didn't catch that" notice, which lasts longer than done.
    rig.speech.answer = Result<QString>::success("");
    rig.hotkey.send({HotkeyEvent::Kind::start});
    rig.clock.advance(1.0);
    rig.hotkey.send({HotkeyEvent::Kind::stop});
    QCOMPARE(app->phase(), Phase::notice("Didn't catch that"));
    // 2.599 s keeps the notice; 2.601 s passes the 2.6 s limit.
    rig.clock.advance(2.599);
    QCOMPARE(app->phase(), Phase::notice("Didn't catch that"));
    rig.clock.advance(0.002);
    QCOMPARE(app->phase(), Phase::idle());
    QVERIFY(!rig.overlay.visible);

    // Without the overlay setting the overlay is never shown, only hidden.
    rig.settings.showOverlayValue = false;
    // Baseline of show calls, so the check below proves that no new show happened.
    const int shows = rig.overlay.shows;
    rig.speech.answer = Result<QString>::success("Hi.");
    rig.hotkey.send({HotkeyEvent::Kind::start});
    rig.clock.advance(1.0);
    rig.hotkey.send({HotkeyEvent::Kind::stop});
    // 1.2 s is past done's 1.1 s, so the phase still returns to idle without the overlay.
    rig.clock.advance(1.2);
    QCOMPARE(app->phase(), Phase::idle());
    QCOMPARE(rig.overlay.shows, shows);
}

// A start 0.5 s into done must cancel done's pending return to idle; 5 s later, well past 1.1 s,
// the recording and its overlay are still there with no extra hide.
void TestDictationPipeline::newRecordingKeepsItsOverlay()
{
    ControllerRig rig;
    auto app = rig.make();
    rig.hotkey.send({HotkeyEvent::Kind::start});
    rig.clock.advance(1.0);
    rig.hotkey.send({HotkeyEvent::Kind::stop});
    QCOMPARE(app->phase().kind, Phase::Kind::done);

    rig.clock.advance(0.5);
    rig.hotkey.send({HotkeyEvent::Kind::start});
    QCOMPARE(app->phase(), Phase::recording(false));
    const int hides = rig.overlay.hides;
    rig.clock.advance(5.0);
    QCOMPARE(app->phase(), Phase::recording(false));
    QCOMPARE(rig.overlay.hides, hides);
    QVERIFY(rig.overlay.visible);
}

// With no model installed, each start produces the notice. A second notice 2 s after the first
// restarts the 2.6 s delay, so idle comes only at 4.6 s and not at 2.6 s.
void TestDictationPipeline::repeatedNoticeRestartsTheDelay()
{
    ControllerRig rig;
    rig.speech.installed.clear();
    auto app = rig.make();
    rig.hotkey.send({HotkeyEvent::Kind::start});
    rig.clock.advance(2.0);
    rig.hotkey.send({HotkeyEvent::Kind::start});
    QCOMPARE(app->phase(), Phase::notice("Download a speech model first"));
    rig.clock.advance(2.0);  // 4 s after the first, 2 s after the second
    QCOMPARE(app->phase(), Phase::notice("Download a speech model first"));
    // 2.61 s after the second notice, just past 2.6 s.
    rig.clock.advance(0.61);
    QCOMPARE(app->phase(), Phase::idle());
}

// The level display holds 28 values and starts at zero. New levels enter at the end and push older
// ones off the front, and only while recording.
void TestDictationPipeline::levelsOnlyWhileRecording()
{
    ControllerRig rig;
    // Holds the transcription until releaseAll(), so the transcribing phase can be observed.
    rig.speech.hold = true;
    auto app = rig.make();
    QCOMPARE(app->levels(), QList<float>(28, 0.0f));

    rig.recorder.emitLevel(0.9f);  // idle: ignored
    QCOMPARE(app->levels(), QList<float>(28, 0.0f));

    rig.hotkey.send({HotkeyEvent::Kind::start});
    rig.recorder.emitLevel(0.25f);
    rig.recorder.emitLevel(0.5f);
    // Two levels in: 26 zeros followed by 0.25 and 0.5.
    QList<float> expected(26, 0.0f);
    expected << 0.25f << 0.5f;
    QCOMPARE(app->levels(), expected);

    rig.clock.advance(1.0);
    rig.hotkey.send({HotkeyEvent::Kind::stop});
    QCOMPARE(app->phase(), Phase::transcribing());
    // A buffer arriving after the stop must leave the levels untouched.
    rig.recorder.emitLevel(1.0f);  // the last buffer after the stop
    QCOMPARE(app->levels(), expected);
    QVERIFY(app->isBusy());

    // Completing the held transcription clears the busy state.
    rig.speech.releaseAll();
    QVERIFY(!app->isBusy());

    // A new recording starts from silence.
    rig.clock.advance(2.0);
    rig.hotkey.send({HotkeyEvent::Kind::start});
    // The clock advance moves past done's 1.1 s; the new recording resets all 28 levels to zero.
    QCOMPARE(app->levels(), QList<float>(28, 0.0f));
}

// Each phase accepts only its own hotkey events; the held speech engine and cleaner freeze the
// pipeline at each step, so stray events can be sent in between.
void TestDictationPipeline::eventsOutsideTheirPhaseAreIgnored()
{
    ControllerRig rig;
    rig.speech.hold = true;
    rig.cleaner.hold = true;
    auto app = rig.make();
    // The fake hotkey's recording flag follows the controller, so it shows whether the controller
    // treats a recording as active.
    QVERIFY(!rig.hotkey.isRecording());

    // In idle, stop and cancel change nothing and never reach the recorder.
    rig.hotkey.send({HotkeyEvent::Kind::stop});
    rig.hotkey.send({HotkeyEvent::Kind::cancel});
    QCOMPARE(app->phase(), Phase::idle());
    QCOMPARE(rig.recorder.stops, 0);

    rig.hotkey.send({HotkeyEvent::Kind::start});
    QVERIFY(rig.hotkey.isRecording());
    // A second start, even a command, neither restarts the recorder nor switches to command mode.
    rig.hotkey.send({HotkeyEvent::Kind::start, true});  // ignored while recording
    QCOMPARE(app->phase(), Phase::recording(false));
    QCOMPARE(rig.recorder.starts, 1);

    rig.clock.advance(1.0);
    rig.hotkey.send({HotkeyEvent::Kind::stop});
    // During transcription both start and cancel are ignored, and the hotkey no longer counts as
    // recording.
    rig.hotkey.send({HotkeyEvent::Kind::start});  // ignored while transcribing
    rig.hotkey.send({HotkeyEvent::Kind::cancel});
    QCOMPARE(app->phase(), Phase::transcribing());
    QVERIFY(!rig.hotkey.isRecording());
    QCOMPARE(rig.recorder.starts, 1);

    rig.speech.releaseAll();
    // The transcript reaches the cleaner, which holds it, so the pipeline is still mid-way.
    QCOMPARE(rig.cleaner.raws, QStringList{QStringLiteral("Hello world.")});
    rig.hotkey.send({HotkeyEvent::Kind::start});  // ignored while the text is cleaned
    // Cleanup runs under the transcribing phase, with no paste yet.
    QCOMPARE(app->phase(), Phase::transcribing());
    QVERIFY(rig.inserter.insertions.isEmpty());

    rig.cleaner.releaseAll();
    QCOMPARE(app->phase().kind, Phase::Kind::done);
    // done is the one final phase that a new start may leave straight away.
    rig.hotkey.send({HotkeyEvent::Kind::start});  // allowed from done
    QCOMPARE(app->phase(), Phase::recording(false));
}

// Cancel stops the recorder and hides the overlay at once. Only the start sound plays, nothing is
// transcribed or stored, and no delayed transition follows.
void TestDictationPipeline::cancelDropsTheRecording()
{
    ControllerRig rig;
    auto app = rig.make();
    rig.hotkey.send({HotkeyEvent::Kind::start});
    rig.clock.advance(3.0);
    rig.hotkey.send({HotkeyEvent::Kind::cancel});
    QCOMPARE(app->phase(), Phase::idle());
    QCOMPARE(rig.recorder.stops, 1);
    QVERIFY(!rig.recorder.recording);
    QVERIFY(!rig.overlay.visible);
    QCOMPARE(rig.sounds.played, QList<Sound>{Sound::tink});
    QVERIFY(rig.speech.calls.isEmpty());
    QVERIFY(rig.library.history.isEmpty());
    rig.clock.advance(5.0);
    QCOMPARE(app->phase(), Phase::idle());
}

void TestDictationPipeline::pipelineUsesSettingsAndModelOfTheFinish_data()
{
    // Model ID and language set between start and stop, and the language the engine must receive.
    QTest::addColumn<QString>("modelID");
    QTest::addColumn<QString>("language");
    QTest::addColumn<std::optional<QString>>("engineLanguage");

    // "auto" reaches the engine as no language; a fixed language is passed on even to an
    // English-only model.
    QTest::newRow("parakeet, auto") << "parakeet-v3" << "auto" << std::optional<QString>();
    QTest::newRow("parakeet, fixed") << "parakeet-v3" << "de" << std::optional<QString>("de");
    QTest::newRow("whisper multilingual, auto") << "whisper-small" << "auto" << std::optional<QString>();
    QTest::newRow("whisper English-only, fixed") << "whisper-base-en" << "fr" << std::optional<QString>("fr");
    // An ID with no known model resolves to SpeechModel::fallback().
    QTest::newRow("unknown id falls back") << "nope" << "auto" << std::optional<QString>();
}

void TestDictationPipeline::pipelineUsesSettingsAndModelOfTheFinish()
{
    QFETCH(QString, modelID);
    QFETCH(QString, language);
    QFETCH(std::optional<QString>, engineLanguage);

    ControllerRig rig;
    // All three named models are installed, so the run never fails for a missing model.
    rig.speech.installed = {"parakeet-v3", "whisper-small", "whisper-base-en"};
    // Only each term's main spelling goes into the vocabulary; the "snag frog" variant does not.
    rig.library.terms = {DictionaryTerm{QUuid::createUuid(), "SnagFrog", {"snag frog"}},
                         DictionaryTerm{QUuid::createUuid(), "Supabase", {}}};
    auto app = rig.make();
    rig.hotkey.send({HotkeyEvent::Kind::start});
    // The model and language are read when the recording finishes.
    rig.settings.modelIDValue = modelID;
    rig.settings.languageValue = language;
    rig.clock.advance(1.0);
    rig.hotkey.send({HotkeyEvent::Kind::stop});

    QCOMPARE(rig.speech.calls.size(), 1);
    const FakeSpeech::Call& call = rig.speech.calls.first();
    // Expected model resolved the same way as the controller: lookup by ID, else the fallback.
    const SpeechModel expected = SpeechModel::find(modelID).value_or(SpeechModel::fallback());
    QCOMPARE(call.modelID, expected.id);
    QCOMPARE(call.language, engineLanguage);
    QCOMPARE(call.vocabulary, QStringList({"SnagFrog", "Supabase"}));
    // One second of audio gives 16000 samples, the same 16 kHz the file tests rely on.
    QCOMPARE(call.sampleCount, size_t(16000));
    // The entry names the model resolved at the finish, not the one set at the start.
    QCOMPARE(rig.library.history.first().modelName, expected.name);
}

// The controller is destroyed while transcription is held. The later result, level and key press
// must have no effect: no recording, no paste, no entry.
void TestDictationPipeline::resultAfterControllerIsGoneIsIgnored()
{
    ControllerRig rig;
    rig.speech.hold = true;
    auto app = rig.make();
    rig.hotkey.send({HotkeyEvent::Kind::start});
    rig.clock.advance(1.0);
    rig.hotkey.send({HotkeyEvent::Kind::stop});
    app.reset();
    rig.speech.releaseAll();
    rig.recorder.emitLevel(0.5f);
    rig.hotkey.send({HotkeyEvent::Kind::start});
    QVERIFY(!rig.hotkey.isRecording());
    QVERIFY(rig.inserter.insertions.isEmpty());
    QVERIFY(rig.library.history.isEmpty());
}

QTEST_GUILESS_MAIN(TestDictationPipeline)
#include "tst_dictationpipeline.moc"
