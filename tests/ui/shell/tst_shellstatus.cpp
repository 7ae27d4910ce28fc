// The status lines of the main window's sidebar and of the tray window: each
// has its own order of rules, and the same state reads differently in them.
#include "ui/shell/ShellStatus.h"

#include <QTest>

Q_DECLARE_METATYPE(StatusInputs)
Q_DECLARE_METATYPE(StatusTone)

char* toString(const StatusLine& line)
{
    // QTest calls this overload to print a StatusLine when a QCOMPARE fails, as the text, " / "
    // and a tone name; the name is picked from this array by the tone's integer value.
    static const char* tones[] = {"red", "green", "accent", "secondary"};
    return QTest::toString(line.text + QStringLiteral(" / ") + QString::fromLatin1(tones[int(line.tone)]));
}

namespace {
using Load = SpeechEngine::LoadState;

// Base state for every row: both permissions granted, and the selected model installed and loaded,
// with phase and word count left at their defaults. Sidebar reads it as "Whisper Base ready" in
// green; tray reads it as "0 words today" in green.
StatusInputs ready()
{
    StatusInputs in;
    in.micGranted = true;
    in.accessibilityGranted = true;
    in.modelID = QStringLiteral("whisper-base-en");
    in.installed = {QStringLiteral("whisper-base-en")};
    in.loadState = Load::ready(QStringLiteral("whisper-base-en"));
    return in;
}

// Copies ready() and applies one edit, so each row states only how it differs from the base state.
template <typename Change>
StatusInputs with(Change change)
{
    StatusInputs in = ready();
    change(in);
    return in;
}
}  // namespace

class ShellStatusTest : public QObject {
    Q_OBJECT
private slots:
    void sidebar_data();
    void sidebar();
    void tray_data();
    void tray();
};

void ShellStatusTest::sidebar_data()
{
    QTest::addColumn<StatusInputs>("in");
    QTest::addColumn<QString>("text");
    QTest::addColumn<StatusTone>("tone");
    const QString base = QStringLiteral("Whisper Base");

    // Each row's expected text and tone show which rule wins in the sidebar when several apply.
    QTest::newRow("ready") << ready() << base + " ready" << StatusTone::green;
    // Recording outranks both the load state and missing permissions, for dictation (false) as
    // well as command (true) recordings: both give red "Listening".
    QTest::newRow("recording before the model is loaded")
        << with([](StatusInputs& in) {
               in.phase = DictationPhase::recording(false);
               in.loadState = Load::loading(in.modelID);
           })
        << "Listening" << StatusTone::red;
    QTest::newRow("command recording without permissions")
        << with([](StatusInputs& in) {
               in.phase = DictationPhase::recording(true);
               in.micGranted = false;
               in.accessibilityGranted = false;
           })
        << "Listening" << StatusTone::red;
    // With recording out of the way, a missing permission comes next and wins over the model
    // state, which is ready here.
    QTest::newRow("microphone missing") << with([](StatusInputs& in) { in.micGranted = false; })
                                        << "Microphone needed" << StatusTone::accent;
    QTest::newRow("keyboard access missing, model ready")
        << with([](StatusInputs& in) { in.accessibilityGranted = false; }) << "Keyboard access needed"
        << StatusTone::accent;
    // In a Wayland session a missing keyboard permission turns into the X11 line rather than the
    // request for access.
    QTest::newRow("keyboard access impossible in a Wayland session")
        << with([](StatusInputs& in) {
               in.accessibilityGranted = false;
               in.waylandSession = true;
           })
        << "Key and paste need X11" << StatusTone::accent;
    // When idle, the installed list decides between "No model downloaded" (empty) and "Idle" (the
    // selected model is present).
    QTest::newRow("idle, model not installed")
        << with([](StatusInputs& in) {
               in.loadState = Load::idle();
               in.installed.clear();
           })
        << "No model downloaded" << StatusTone::accent;
    QTest::newRow("idle, installed but not loaded") << with([](StatusInputs& in) { in.loadState = Load::idle(); })
                                                    << "Idle" << StatusTone::accent;
    QTest::newRow("unknown model loading")
        << with([](StatusInputs& in) {
               in.modelID = QStringLiteral("no-such-model");
               in.loadState = Load::loading(QStringLiteral("no-such-model"));
           })
        << "Loading Parakeet v3" << StatusTone::accent;
    // The ready line names the selected model, "Whisper Base", even though the engine reports
    // another model as ready.
    QTest::newRow("another model ready names the selected one")
        << with([](StatusInputs& in) { in.loadState = Load::ready(QStringLiteral("parakeet-v3")); }) << base + " ready"
        << StatusTone::green;
    QTest::newRow("load failed") << with([](StatusInputs& in) { in.loadState = Load::failed(QStringLiteral("bad file")); })
                                 << "Model failed to load" << StatusTone::accent;
    // Transcribing has no line of its own in the sidebar: it falls through to the model's state.
    QTest::newRow("transcribing shows the model state")
        << with([](StatusInputs& in) { in.phase = DictationPhase::transcribing(); }) << base + " ready"
        << StatusTone::green;
    // A notice does not hide a missing permission either.
    QTest::newRow("notice with keyboard access missing")
        << with([](StatusInputs& in) {
               in.phase = DictationPhase::notice(QStringLiteral("Didn't catch that"));
               in.accessibilityGranted = false;
           })
        << "Keyboard access needed" << StatusTone::accent;
}

void ShellStatusTest::sidebar()
{
    QFETCH(StatusInputs, in);
    QFETCH(QString, text);
    QFETCH(StatusTone, tone);
    const StatusLine line = ShellStatus::sidebar(in);
    // Rebuilding the line from text and tone alone keeps any other member out of the comparison.
    QCOMPARE((StatusLine{line.text, line.tone}), (StatusLine{text, tone}));
}

void ShellStatusTest::tray_data()
{
    QTest::addColumn<StatusInputs>("in");
    QTest::addColumn<QString>("text");
    QTest::addColumn<StatusTone>("tone");

    // The tray puts the day's word count first; the number is printed as it stands, with no plural
    // handling ("1 words") and no digit grouping.
    QTest::newRow("nothing today") << ready() << "0 words today" << StatusTone::green;
    QTest::newRow("one word") << with([](StatusInputs& in) { in.wordsToday = 1; }) << "1 words today"
                              << StatusTone::green;
    QTest::newRow("many words, no grouping") << with([](StatusInputs& in) { in.wordsToday = 12345; })
                                             << "12345 words today" << StatusTone::green;
    // Unlike the sidebar, a missing permission outranks recording in the tray and is shown in red.
    QTest::newRow("keyboard access missing while recording")
        << with([](StatusInputs& in) {
               in.accessibilityGranted = false;
               in.phase = DictationPhase::recording(false);
           })
        << "Needs permission" << StatusTone::red;
    QTest::newRow("microphone missing") << with([](StatusInputs& in) { in.micGranted = false; })
                                        << "Needs permission" << StatusTone::red;
    // Only a missing keyboard permission becomes the X11 line under Wayland; a missing microphone
    // still reads "Needs permission" in red, as the next row shows.
    QTest::newRow("keyboard access impossible in a Wayland session")
        << with([](StatusInputs& in) {
               in.accessibilityGranted = false;
               in.waylandSession = true;
           })
        << "Key and paste need X11" << StatusTone::accent;
    QTest::newRow("microphone missing in a Wayland session")
        << with([](StatusInputs& in) {
               in.micGranted = false;
               in.accessibilityGranted = false;
               in.waylandSession = true;
           })
        << "Needs permission" << StatusTone::red;
    // The check is on the selected model being installed: "No model downloaded" in red even while
    // another installed model loads.
    QTest::newRow("selected model missing while another loads")
        << with([](StatusInputs& in) {
               in.installed = {QStringLiteral("parakeet-v3")};
               in.loadState = Load::loading(QStringLiteral("parakeet-v3"));
           })
        << "No model downloaded" << StatusTone::red;
    // Loading outranks the recording phase here and is the only row with the secondary tone.
    QTest::newRow("loading before recording")
        << with([](StatusInputs& in) {
               in.loadState = Load::loading(in.modelID);
               in.phase = DictationPhase::recording(false);
           })
        << "Loading model…" << StatusTone::secondary;
    QTest::newRow("recording") << with([](StatusInputs& in) { in.phase = DictationPhase::recording(true); })
                               << "Listening…" << StatusTone::accent;
    QTest::newRow("transcribing") << with([](StatusInputs& in) { in.phase = DictationPhase::transcribing(); })
                                  << "Transcribing…" << StatusTone::accent;
    // Polishing shares the transcribing line.
    QTest::newRow("polishing") << with([](StatusInputs& in) { in.phase = DictationPhase::polishing(); })
                               << "Transcribing…" << StatusTone::accent;
    // Done and notice both fall back to the word count; the text carried by the phase is not
    // shown.
    QTest::newRow("done shows the new count")
        << with([](StatusInputs& in) {
               in.phase = DictationPhase::done(QStringLiteral("3 words"));
               in.wordsToday = 3;
           })
        << "3 words today" << StatusTone::green;
    QTest::newRow("notice") << with([](StatusInputs& in) { in.phase = DictationPhase::notice(QStringLiteral("x")); })
                            << "0 words today" << StatusTone::green;
}

void ShellStatusTest::tray()
{
    QFETCH(StatusInputs, in);
    QFETCH(QString, text);
    QFETCH(StatusTone, tone);
    const StatusLine line = ShellStatus::tray(in);
    QCOMPARE((StatusLine{line.text, line.tone}), (StatusLine{text, tone}));
}

QTEST_GUILESS_MAIN(ShellStatusTest)
#include "tst_shellstatus.moc"
