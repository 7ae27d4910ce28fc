/*
 * Turns a StatusInputs snapshot into the two status lines, the sidebar footer's and the tray
 * window's header. Each line is a chain of checks in priority order where the first match wins,
 * and the two orders differ. StatusInputs::of gathers the snapshot from whichever shared objects
 * are present and leaves the defaults for absent ones.
 */
#include "ui/shell/ShellStatus.h"

#include "app/AppState.h"
#include "app/Preferences.h"
#include "model/SpeechModel.h"
#include "model/store/Library.h"
#include "ui/shell/UiEnvironment.h"
#include "ui/shell/X11SessionNote.h"

namespace {
using Kind = DictationPhase::Kind;
using Load = SpeechEngine::LoadState::Kind;

QString selectedModelName(const QString& modelID)
{
    // An id that names no known model takes the fallback model's name, so an unknown id still
    // yields a name.
    return SpeechModel::find(modelID).value_or(SpeechModel::fallback()).name;
}

// The sidebar's text, and the whole sentence where the text is a short form of one.
StatusLine sidebarText(const StatusInputs& in)
{
    // Recording outranks everything, even missing permissions. Then come the microphone and
    // keyboard access, where a Wayland session gets the short X11 note with its full sentence as
    // detail.
    if (in.phase.is(Kind::recording)) return {QStringLiteral("Listening")};
    if (!in.micGranted) return {QStringLiteral("Microphone needed")};
    if (!in.accessibilityGranted && in.waylandSession)
        return {X11SessionNote::needsX11Short, StatusTone::accent, X11SessionNote::needsX11};
    if (!in.accessibilityGranted) return {QStringLiteral("Keyboard access needed")};
    switch (in.loadState.kind) {
    case Load::loading: return {QStringLiteral("Loading ") + selectedModelName(in.modelID)};
    case Load::ready: return {selectedModelName(in.modelID) + QStringLiteral(" ready")};
    case Load::failed: return {QStringLiteral("Model failed to load")};
    case Load::idle: break;
    }
    // Installation decides only when the engine is idle: the selected model installed reads
    // "Idle", otherwise "No model downloaded".
    return {in.installed.contains(in.modelID) ? QStringLiteral("Idle") : QStringLiteral("No model downloaded")};
}

StatusTone sidebarTone(const StatusInputs& in)
{
    // Green needs a ready model and both permissions; for example, a ready model with the
    // microphone denied stays accent. Recording is red whatever else holds.
    if (in.phase.is(Kind::recording)) return StatusTone::red;
    if (in.loadState.kind == Load::ready && in.micGranted && in.accessibilityGranted) return StatusTone::green;
    return StatusTone::accent;
}
}  // namespace

StatusInputs StatusInputs::of(const UiEnvironment& env)
{
    StatusInputs in;
    // A missing shared object leaves its defaults: no permissions granted, an empty install set,
    // an empty model id and zero words.
    if (env.state) {
        in.phase = env.state->phase();
        in.micGranted = env.state->micGranted();
        in.accessibilityGranted = env.state->accessibilityGranted();
        in.waylandSession = env.state->waylandSession();
    }
    if (env.engine) {
        in.loadState = env.engine->loadState();
        in.installed = env.engine->installed();
    }
    if (env.prefs) in.modelID = env.prefs->modelID();
    if (env.library) in.wordsToday = env.library->stats().wordsToday;
    return in;
}

namespace ShellStatus {

StatusLine sidebar(const StatusInputs& in)
{
    StatusLine line = sidebarText(in);
    // The tone from sidebarTone replaces whatever tone sidebarText set, including the X11 note's
    // accent.
    line.tone = sidebarTone(in);
    return line;
}

StatusLine tray(const StatusInputs& in)
{
    // In the tray the Wayland note shows only while the microphone is granted; with both denied
    // the line is "Needs permission" in red. Unlike the sidebar, a missing model is reported
    // before loading and recording.
    if (!in.accessibilityGranted && in.micGranted && in.waylandSession)
        return {X11SessionNote::needsX11Short, StatusTone::accent, X11SessionNote::needsX11};
    if (!in.micGranted || !in.accessibilityGranted) return {QStringLiteral("Needs permission"), StatusTone::red};
    if (!in.installed.contains(in.modelID)) return {QStringLiteral("No model downloaded"), StatusTone::red};
    if (in.loadState.kind == Load::loading) return {QStringLiteral("Loading model…"), StatusTone::secondary};
    if (in.phase.is(Kind::recording)) return {QStringLiteral("Listening…"), StatusTone::accent};
    // Transcribing and polishing share one text.
    if (in.phase.is(Kind::transcribing) || in.phase.is(Kind::polishing))
        return {QStringLiteral("Transcribing…"), StatusTone::accent};
    return {QString::number(in.wordsToday) + QStringLiteral(" words today"), StatusTone::green};
}

}  // namespace ShellStatus
