#pragma once

#include "app/DictationPhase.h"
#include "services/speech/SpeechEngine.h"

#include <QSet>
#include <QString>

struct UiEnvironment;

// What the two status lines summarise: the dictation phase, the permissions,
// the speech engine and the selected model.
struct StatusInputs {
    DictationPhase phase;
    bool micGranted = false;
    bool accessibilityGranted = false;
    bool waylandSession = false;  // no keyboard access can be had at all
    SpeechEngine::LoadState loadState;
    QSet<QString> installed;
    QString modelID;
    int wordsToday = 0;  // only the tray window reads it

    // The current values from the shared objects.
    static StatusInputs of(const UiEnvironment& env);
};

// The colour of a status dot, named by its role; the widgets map it to the theme.
enum class StatusTone { red, green, accent, secondary };

struct StatusLine {
    QString text;
    StatusTone tone = StatusTone::accent;
    QString detail{};  // the whole sentence where `text` is a shortened one
    bool operator==(const StatusLine&) const = default;
};

namespace ShellStatus {
// The main window's sidebar footer.
StatusLine sidebar(const StatusInputs& in);
// The header of the tray window.
StatusLine tray(const StatusInputs& in);
}
