#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// Puts finished text into the application in front the way a user would: the
// text goes on the clipboard and a synthetic paste chord pastes it (Ctrl+V;
// Ctrl+Shift+V in terminals; Shift+Insert from PRIMARY in the xterm family);
// Return may follow, and the user's previous clipboard is put back once the
// paste has been served. For command recordings it also reads the current
// selection: Ctrl+C in applications, PRIMARY in terminals (a copy chord there
// would interrupt the running program).
//
// A paste counts only when the target window's own program asks for the text
// (over any of its connections); other readers (clipboard managers) are
// answered but say nothing about it, and with no target window none counts.
// One paste is one object, Paste (Paste.h), whose stages use the limits below.
//
// Everything runs on the GUI thread and nothing here blocks it: Tovrin owns the
// clipboard while the target program asks for the pasted text, and that request
// is answered by the GUI thread's event loop. The work that follows a call runs
// from timers; the outcome arrives through a callback:
//
//   TextInserter::insert(text, restore, submit, this, [this](TextInserter::Outcome outcome) { ... });
//   TextInserter::copySelection(this, [this](std::optional<QString> selection) { ... });
//
// Callbacks are always called later from the event loop, never from inside the
// call, exactly once, and not at all once `context` is destroyed (a null context
// means "always call").
namespace TextInserter {

// Clipboard markers that ask clipboard managers not to record the text; set only
// when the previous clipboard will be put back.
inline const QString transientType = QStringLiteral("org.nspasteboard.TransientType");
inline const QString passwordManagerHintType = QStringLiteral("x-kde-passwordManagerHint");

inline constexpr int submitDelayMs = 150;   // Return after the paste
inline constexpr int restoreDelayMs = 600;  // previous clipboard back after the paste
inline constexpr int copyWaitMs = 180;      // wait for the copied selection
inline constexpr int releaseWaitMs = 1500;  // longest wait for the user to let go of modifiers
inline constexpr int slowPasteLimitMs = 3000;  // longest wait for the target to fetch the text
// Programs that track whether they can paste ask for the clipboard's formats as
// soon as it changes hands, and ignore a paste chord that comes before the
// answer. The chord waits for that question: at most `lookWaitMs` for an
// application not seen yet, `knownLookWaitMs` for one that asked at an earlier
// paste, not at all for one that did not.
inline constexpr int lookWaitMs = 300;
inline constexpr int knownLookWaitMs = 1500;
inline constexpr int answerSettleMs = 20;  // after the answer, before the chord

// How an insertion ended.
enum class Outcome {
    pasted,            // the target asked for the text
    noKeyboardAccess,  // no keys can be posted here (offscreen, Wayland): only copied
    keysHeld,          // the user held a modifier for longer than `releaseWaitMs`: only copied
    notTaken,          // the chord went out but the target never asked for the text
};

// Puts `text` on the clipboard and pastes it into the active window.
// - The outcome is `pasted` once the target has asked for the text. Otherwise
//   the text stays on the clipboard without the markers for the user to paste,
//   and nothing is restored or pressed afterwards; `notTaken` also logs a line.
// - `submit`: press Return `submitDelayMs` after the paste chord (and not
//   before the target has the text), only when the window pasted into is still
//   the active one.
// - `restoreClipboard`: `restoreDelayMs` after the paste chord (and not before
//   the target has the text, which would paste the old clipboard) put back
//   every format the clipboard (and PRIMARY, where it was used) held before,
//   unless something else changed it meanwhile (the user's new copy wins).
void insert(const QString& text, bool restoreClipboard, bool submit, QObject* context = nullptr,
            std::function<void(Outcome)> done = {});

// Puts the previous clipboard back now when a restore is still waiting for its
// time (unless something else changed the clipboard meanwhile); called before
// the program quits, which would otherwise leave the pasted text behind.
void restorePendingClipboard();

// Copies the active window's selection and answers with its text; nothing when
// there is no keyboard access, nothing was copied within `copyWaitMs`, or the
// copied content is not text. The previous clipboard is put back afterwards.
// In a terminal no key is posted: the selection is PRIMARY's text while the
// terminal itself owns PRIMARY, and nothing otherwise.
void copySelection(QObject* context, std::function<void(std::optional<QString> selection)> done);

// How long the next paste into a window of this class waits for it to ask for
// the clipboard's formats, from what its earlier pastes showed.
int lookWaitFor(const QString& windowClass);

}  // namespace TextInserter
