/*
 * Backs the TextInserter calls with work on the event loop: insert hands the text to a Paste that
 * runs itself, and copySelection posts Ctrl+C (or reads PRIMARY in a terminal) and checks the
 * clipboard's change count for a copy. Callbacks pass through guarded, and every timer uses the
 * ClipboardWatch instance as its context.
 */
#include "services/input/TextInserter.h"

#include "platform/DesktopSession.h"
#include "services/input/ClipboardSnapshot.h"
#include "services/input/ClipboardWatch.h"
#include "services/input/Paste.h"
#include "services/input/TargetWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

namespace {
QClipboard* clipboard() { return QGuiApplication::clipboard(); }

template <typename T>
std::function<void(T)> guarded(QObject* context, std::function<void(T)> done)
{
    // The pointer goes null once the context is destroyed; hasContext tells that apart from a
    // context that was null from the start, which always calls.
    return [context = QPointer<QObject>(context), hasContext = context != nullptr, done](T value) {
        if (done && (!hasContext || context)) done(std::move(value));
    };
}

template <typename T>
void later(std::function<void(T)> report, T value)
{
    // Deferred to the event loop so a callback is never called inside the public call, even when
    // the answer is known at once.
    QTimer::singleShot(0, &ClipboardWatch::instance(), [report, value] { report(value); });
}

// Calls `then(true)` once no modifier key is held, or `then(false)` when the
// user still holds one after `releaseWaitMs`: a chord must not combine with them.
void whenModifiersReleased(std::function<void(bool)> then, QElapsedTimer waited = {}, int delayMs = 0)
{
    // The first call starts the clock and the recursive calls carry the same timer, so the limit
    // counts from the first check: checks every 10 ms until 1500 ms.
    if (!waited.isValid()) waited.start();
    QTimer::singleShot(delayMs, &ClipboardWatch::instance(), [=] {
        if (!DesktopSession::current().modifiersHeld()) return then(true);
        if (waited.elapsed() >= TextInserter::releaseWaitMs) return then(false);
        whenModifiersReleased(then, waited, Paste::pollMs);
    });
}

// A terminal's selection is PRIMARY, while the terminal itself owns it: a copy
// chord there would interrupt the program it runs.
std::optional<QString> terminalSelection(const TargetWindow& terminal)
{
    DesktopSession& session = DesktopSession::current();
    const auto owner = session.selectionOwner(Selection::primary);
    if (!owner || !session.sameProgram(*owner, terminal.window)) return std::nullopt;
    // Qt waits (bounded) for the terminal's answer and serves our own selections meanwhile.
    const QString text = clipboard()->text(QClipboard::Selection);
    // An empty selection answers nothing, as a foreign owner does.
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}
}  // namespace

void TextInserter::insert(const QString& text, bool restoreClipboard, bool submit, QObject* context,
                          std::function<void(Outcome)> done)
{
    Paste::start(text, restoreClipboard, submit, guarded(context, std::move(done)));
}

void TextInserter::restorePendingClipboard() { ClipboardWatch::instance().restorePending(); }

void TextInserter::copySelection(QObject* context, std::function<void(std::optional<QString>)> done)
{
    auto report = guarded(context, std::move(done));
    if (!DesktopSession::current().canPostKeys()) return later<std::optional<QString>>(report, std::nullopt);
    const TargetWindow target = TargetWindow::current();
    if (target.terminal) return later(report, terminalSelection(target));
    const ClipboardSnapshot snapshot = ClipboardSnapshot::of(clipboard()->mimeData());
    // Compared after copyWaitMs: an unchanged count means the chord copied nothing.
    const quint64 before = ClipboardWatch::instance().marks().clipboard;

    whenModifiersReleased([=](bool released) {
        if (!released || !DesktopSession::current().post({true, false, SyntheticKey::c})) return report(std::nullopt);
        QTimer::singleShot(TextInserter::copyWaitMs, &ClipboardWatch::instance(), [=] {
            if (ClipboardWatch::instance().marks().clipboard == before) return report(std::nullopt);  // nothing copied
            const QMimeData* copied = clipboard()->mimeData();
            std::optional<QString> text;
            if (copied && copied->hasText()) text = copied->text();
            // The previous clipboard goes back before the report, so the caller sees the user's
            // clipboard again.
            ClipboardWatch::putBack(snapshot, QClipboard::Clipboard);
            report(text);
        });
    });
}

int TextInserter::lookWaitFor(const QString& windowClass)
{
    const std::optional<bool> looks = ClipboardWatch::instance().looksAtNewClipboard(windowClass);
    // Never pasted into yet: the default 300 ms; then 1500 ms if it asked before, 0 if it did not.
    if (!looks) return lookWaitMs;
    return *looks ? knownLookWaitMs : 0;
}
