#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// Puts finished text into the application in front the way a user would: the
// text goes on the clipboard and a synthetic Ctrl+V (Ctrl+Shift+V in terminals)
// pastes it; Return may follow, and the user's previous clipboard is put back
// once the paste has been served. For command recordings it also copies the
// current selection with Ctrl+C (Ctrl+Shift+C in terminals).
//
// Everything runs on the GUI thread and nothing here blocks it: Tovrin owns the
// clipboard while the target program asks for the pasted text, and that request
// is answered by the GUI thread's event loop. The work that follows a call runs
// from timers; the outcome arrives through a callback:
//
//   TextInserter::insert(text, restore, submit, this, [this](bool pasted) { ... });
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
inline constexpr int slowPasteLimitMs = 3000;  // longest wait for a slow target to fetch the text

// Puts `text` on the clipboard and pastes it into the active window.
// - `pasted` is true once the paste keys were posted. It is false when they
//   could not be: no keyboard access (offscreen, Wayland), or the user kept a
//   modifier key held for longer than `releaseWaitMs`. The text then stays on
//   the clipboard (without the markers) for the user to paste, and nothing is
//   restored or pressed afterwards.
// - `submit`: press Return `submitDelayMs` after the paste, only when the window
//   that was active at the paste is still the active one (and, for a busy
//   target, only once it has fetched the text).
// - `restoreClipboard`: `restoreDelayMs` after the paste put back every format
//   the clipboard held before, unless something else changed the clipboard
//   meanwhile (the user's new copy wins). If the target has not fetched the
//   text by then (a busy program), the restore waits for that fetch, at most
//   `slowPasteLimitMs` after the paste, so the old clipboard is never pasted.
void insert(const QString& text, bool restoreClipboard, bool submit, QObject* context = nullptr,
            std::function<void(bool pasted)> done = {});

// Puts the previous clipboard back now when a restore is still waiting for its
// time (unless something else changed the clipboard meanwhile); called before
// the program quits, which would otherwise leave the pasted text behind.
void restorePendingClipboard();

// Copies the active window's selection and answers with its text; nothing when
// there is no keyboard access, nothing was copied within `copyWaitMs`, or the
// copied content is not text. The previous clipboard is put back afterwards.
void copySelection(QObject* context, std::function<void(std::optional<QString> selection)> done);

}  // namespace TextInserter
