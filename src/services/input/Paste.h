#pragma once

#include "services/input/ClipboardWatch.h"
#include "services/input/PastedText.h"
#include "services/input/TargetWindow.h"
#include "services/input/TextInserter.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

// One paste, from the text going on the clipboard to its outcome and the
// Return and restore that follow. It looks at its state every `pollMs` and
// moves on through its stages, each with its limit:
//
//   waitingForKeys     the user still holds a modifier, which a chord must not combine
//                      with; at most releaseWaitMs, then `keysHeld`
//   waitingForLook     a program that tracks whether it can paste asks which formats
//                      the new clipboard holds, and drops a chord that comes before the
//                      answer; at most lookWaitFor(its class): 0, lookWaitMs or knownLookWaitMs
//   settling           it has asked; answerSettleMs for it to read Qt's answer
//   waitingForRequest  the chord is out; the target's own program must ask for the
//                      text, at most slowPasteLimitMs, then `notTaken`
//   done               the outcome is reported; Return (submitDelayMs after the
//                      chord) and the restore (restoreDelayMs after it) follow
//
// A request counts as the target's only when it comes from the target's
// program (DesktopSession::sameProgram); with no target window none counts.
// The paste deletes itself once nothing is left for it to do.
class Paste : public QObject {
public:
    using Outcome = TextInserter::Outcome;
    enum class Stage { waitingForKeys, waitingForLook, settling, waitingForRequest, done };
    static constexpr int pollMs = 10;

    // Puts the text on the clipboard and starts the paste; `report` is called
    // exactly once, from the event loop.
    static void start(const QString& text, bool restoreClipboard, bool submit, std::function<void(Outcome)> report);

private:
    Paste(const QString& text, bool restoreClipboard, bool submit, std::function<void(Outcome)> report);

    int limitOf(Stage stage) const;
    void enter(Stage stage);
    void tick();
    void postChord();
    void pasted();
    void notPasted(Outcome outcome);
    void finish(Outcome outcome);
    void pressReturn();

    QString m_text;
    TargetWindow m_target;
    std::shared_ptr<PasteState> m_state;  // what the selection requests have shown
    bool m_restore = false;
    bool m_submit = false;
    SelectionSnapshots m_snapshots;
    SelectionMarks m_written;  // the marks once the text is on the clipboard
    std::function<void(Outcome)> m_report;

    Stage m_stage = Stage::waitingForKeys;
    QTimer m_tick;
    QElapsedTimer m_inStage;
    int m_lookWaitMs = 0;
    // At the chord: whether the target had looked, the active window, and when.
    bool m_lookedBeforeChord = false;
    std::optional<quint64> m_pastedInto;
    QElapsedTimer m_sinceChord;
};
