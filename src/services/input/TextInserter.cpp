#include "services/input/TextInserter.h"

#include "platform/DesktopSession.h"
#include "platform/FrontmostApp.h"
#include "services/input/ClipboardSnapshot.h"
#include "services/input/PastedText.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace {
using Outcome = TextInserter::Outcome;

QClipboard* clipboard() { return QGuiApplication::clipboard(); }

QClipboard::Mode modeOf(Selection selection)
{
    return selection == Selection::primary ? QClipboard::Selection : QClipboard::Clipboard;
}

// The change counts of both selections (ours synchronously, other programs'
// when the server tells): the only guard against overwriting a newer copy.
struct Marks {
    quint64 clipboard = 0;
    quint64 primary = 0;
    friend bool operator==(const Marks&, const Marks&) = default;
};

// What a restore puts back: the snapshot of each selection the paste used.
struct Snapshots {
    ClipboardSnapshot clipboard;
    std::optional<ClipboardSnapshot> primary;  // only where the paste used PRIMARY
};

// Counts the selections' changes and serves as the context of the inserter's
// timers; holds the restore that waits for its time.
class ClipboardWatch : public QObject {
public:
    ClipboardWatch() : QObject(qApp)
    {
        connect(clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard) ++marks.clipboard;
            else if (mode == QClipboard::Selection) ++marks.primary;
        });
    }
    Marks marks;

    struct PendingRestore {
        Snapshots snapshots;
        Marks mark;
    };
    std::optional<PendingRestore> pending;

    // Whether the application (by window class) asked for the formats at its last paste.
    QHash<QString, bool> looksAtNewClipboard;
};

ClipboardWatch& watch()
{
    static QPointer<ClipboardWatch> instance;
    if (!instance) instance = new ClipboardWatch;
    return *instance;
}

// The window a paste goes to, as it is when the paste begins.
struct Target {
    quint64 window = 0;
    bool own = false;                // one of Tovrin's own windows
    bool terminal = false;
    bool pastesFromPrimary = false;  // the xterm family
    QString application;             // the window's class, for what was learnt about it
};

Target currentTarget()
{
    Target target;
    const auto window = DesktopSession::current().activeWindow();
    if (!window) return target;
    target.window = window->id;
    target.application = window->windowClass;
    const auto app = frontmostApplication();
    target.own = !app;
    target.terminal = app && app->terminal;
    target.pastesFromPrimary = app && app->pastesFromPrimary;
    return target;
}

Chord pasteChord(const Target& target)
{
    if (target.pastesFromPrimary) return {false, true, SyntheticKey::insert};
    return {true, target.terminal, SyntheticKey::v};
}

std::optional<quint64> activeWindowId()
{
    const auto window = DesktopSession::current().activeWindow();
    return window ? std::optional<quint64>(window->id) : std::nullopt;
}

// Notes which requests for a paste's text came from its target's client.
void countTargetRequests(const ClipboardRequest& request)
{
    const auto* pasted = dynamic_cast<const PastedText*>(clipboard()->mimeData(modeOf(request.selection)));
    if (!pasted) return;  // not a paste's text: the restored clipboard, or another program's
    PasteState& paste = *pasted->paste();
    if (paste.target && !DesktopSession::current().sameClient(request.requestor, paste.target)) return;
    if (request.formatsOnly) paste.lookedAt = true;
    else paste.fetched = true;
}

void putBack(const ClipboardSnapshot& snapshot, QClipboard::Mode mode)
{
    if (snapshot.isEmpty()) clipboard()->clear(mode);
    else clipboard()->setMimeData(snapshot.toMimeData(), mode);
}

void putBack(const Snapshots& snapshots, const Marks& mark)
{
    const Marks now = watch().marks;
    if (now.clipboard == mark.clipboard) putBack(snapshots.clipboard, QClipboard::Clipboard);
    if (snapshots.primary && now.primary == mark.primary) putBack(*snapshots.primary, QClipboard::Selection);
}

// Puts the text on the clipboard (and on PRIMARY for the xterm family).
void offer(const QString& text, bool transient, bool primary, const std::shared_ptr<PasteState>& paste)
{
    clipboard()->setMimeData(new PastedText(text, transient, paste), QClipboard::Clipboard);
    if (primary) clipboard()->setMimeData(new PastedText(text, transient, paste), QClipboard::Selection);
}

// The paste did not happen: the user pastes the text by hand. No restore will
// follow, so the markers go, unless the user copied something meanwhile.
void keepForTheUser(const QString& text, bool marked, bool primary, const Marks& written)
{
    if (!marked) return;
    const Marks now = watch().marks;
    const auto plain = std::make_shared<PasteState>();
    if (now.clipboard == written.clipboard) clipboard()->setMimeData(new PastedText(text, false, plain));
    if (primary && now.primary == written.primary)
        clipboard()->setMimeData(new PastedText(text, false, plain), QClipboard::Selection);
}

// Calls `then(true)` once `ready()` holds, or `then(false)` after `limitMs`.
// Runs from the event loop, never inside the caller's call.
void waitUntil(std::function<bool()> ready, int limitMs, std::function<void(bool)> then, QElapsedTimer waited = {},
               int delayMs = 0)
{
    if (!waited.isValid()) waited.start();
    QTimer::singleShot(delayMs, &watch(), [=] {
        if (ready()) return then(true);
        if (waited.elapsed() >= limitMs) return then(false);
        waitUntil(ready, limitMs, then, waited, 10);
    });
}

// Calls `then(true)` once no modifier key is held, or `then(false)` when the
// user still holds one after `releaseWaitMs`: a chord must not combine with them.
void whenModifiersReleased(std::function<void(bool)> then)
{
    waitUntil([] { return !DesktopSession::current().modifiersHeld(); }, TextInserter::releaseWaitMs, then);
}

// Calls `then` once the target has asked for the new clipboard's formats and
// had its answer, or once it is not worth waiting any longer (see lookWaitMs).
void whenTargetCanPaste(const Target& target, std::shared_ptr<const PasteState> paste, std::function<void()> then)
{
    const int limit = TextInserter::lookWaitFor(target.application);
    waitUntil([paste] { return paste->lookedAt; }, limit, [then, paste](bool looked) {
        // Qt answered the request as soon as it arrived; give the target a moment to read it.
        QTimer::singleShot(looked ? TextInserter::answerSettleMs : 0, &watch(), then);
    });
}

// Most programs ask for the formats only as part of a paste, after the chord.
// One that looks at every new clipboard either asked before the chord, or let
// the chord go by and asked later (it looked too late).
void learnWhetherItLooks(const QString& application, bool lookedBeforeChord, bool fetched, bool lookedAtAll)
{
    if (application.isEmpty()) return;
    watch().looksAtNewClipboard.insert(application, lookedBeforeChord || (!fetched && lookedAtAll));
}

// Presses Return `submitDelayMs` after the paste chord when the window pasted
// into is still active.
void submitAfterPaste(std::optional<quint64> pastedInto, const QElapsedTimer& sincePaste)
{
    const int delay = int(std::max<qint64>(0, TextInserter::submitDelayMs - sincePaste.elapsed()));
    QTimer::singleShot(delay, &watch(), [pastedInto] {
        if (activeWindowId() == pastedInto) DesktopSession::current().post({false, false, SyntheticKey::enter});
    });
}

// Puts the snapshots back `restoreDelayMs` after the paste chord, unless a
// selection changed since `mark` (a newer copy wins).
void restoreAfterPaste(const Snapshots& snapshots, const Marks& mark, const QElapsedTimer& sincePaste)
{
    watch().pending = ClipboardWatch::PendingRestore{snapshots, mark};
    const int delay = int(std::max<qint64>(0, TextInserter::restoreDelayMs - sincePaste.elapsed()));
    QTimer::singleShot(delay, &watch(), [snapshots, mark] {
        ClipboardWatch& changes = watch();
        if (!changes.pending || !(changes.pending->mark == mark)) return;  // already put back before quitting
        changes.pending.reset();
        putBack(snapshots, mark);
    });
}

template <typename T>
std::function<void(T)> guarded(QObject* context, std::function<void(T)> done)
{
    return [context = QPointer<QObject>(context), hasContext = context != nullptr, done](T value) {
        if (done && (!hasContext || context)) done(std::move(value));
    };
}

template <typename T>
void later(std::function<void(T)> report, T value)
{
    QTimer::singleShot(0, &watch(), [report, value] { report(value); });
}

// One paste from the chord on: waits for the target to fetch the text, then
// reports, presses Return and restores; or gives up after `slowPasteLimitMs`.
struct Paste {
    QString text;
    Target target;
    std::shared_ptr<PasteState> state;
    bool restore = false;
    bool submit = false;
    Snapshots snapshots;
    Marks written;
    std::function<void(Outcome)> report;

    void notPasted(Outcome outcome) const
    {
        keepForTheUser(text, restore, target.pastesFromPrimary, written);
        report(outcome);
    }

    void post() const
    {
        if (!DesktopSession::current().post(pasteChord(target))) {
            qWarning("Tovrin: the paste keys could not be posted; the text stays on the clipboard");
            return notPasted(Outcome::noKeyboardAccess);
        }
        QElapsedTimer sincePaste;
        sincePaste.start();
        const auto pastedInto = activeWindowId();
        const bool lookedFirst = state->lookedAt;
        const Paste paste = *this;
        waitUntil([state = state] { return state->fetched; }, TextInserter::slowPasteLimitMs,
                  [paste, sincePaste, pastedInto, lookedFirst](bool fetched) {
                      learnWhetherItLooks(paste.target.application, lookedFirst, fetched, paste.state->lookedAt);
                      if (!fetched) {
                          qWarning("Tovrin: the window in front did not take the pasted text within %d s; it stays "
                                   "on the clipboard",
                                   TextInserter::slowPasteLimitMs / 1000);
                          return paste.notPasted(Outcome::notTaken);
                      }
                      paste.report(Outcome::pasted);
                      if (paste.submit) submitAfterPaste(pastedInto, sincePaste);
                      if (paste.restore) restoreAfterPaste(paste.snapshots, paste.written, sincePaste);
                  });
    }
};

}  // namespace

void TextInserter::insert(const QString& text, bool restoreClipboard, bool submit, QObject* context,
                          std::function<void(Outcome)> done)
{
    DesktopSession& session = DesktopSession::current();
    const bool canPaste = session.canPostKeys();
    Paste paste;
    paste.text = text;
    paste.report = guarded(context, std::move(done));
    paste.target = canPaste ? currentTarget() : Target{};
    paste.restore = restoreClipboard && canPaste;
    paste.submit = submit;
    paste.state = std::make_shared<PasteState>(PasteState{paste.target.window, paste.target.own});
    const bool primary = paste.target.pastesFromPrimary;
    if (paste.restore) {
        paste.snapshots.clipboard = ClipboardSnapshot::of(clipboard()->mimeData(QClipboard::Clipboard));
        if (primary) paste.snapshots.primary = ClipboardSnapshot::of(clipboard()->mimeData(QClipboard::Selection));
    }
    session.observeSelectionRequests(countTargetRequests);
    offer(text, paste.restore, primary, paste.state);
    paste.written = watch().marks;
    if (!canPaste) return later(paste.report, Outcome::noKeyboardAccess);

    whenModifiersReleased([paste](bool released) {
        if (!released) {
            qWarning("Tovrin: a key was still held, so nothing was pasted; the text stays on the clipboard");
            return paste.notPasted(Outcome::keysHeld);
        }
        whenTargetCanPaste(paste.target, paste.state, [paste] { paste.post(); });
    });
}

void TextInserter::restorePendingClipboard()
{
    ClipboardWatch& changes = watch();
    if (!changes.pending) return;
    const ClipboardWatch::PendingRestore restore = *changes.pending;
    changes.pending.reset();
    putBack(restore.snapshots, restore.mark);
}

namespace {
// A terminal's selection is PRIMARY, while the terminal itself owns it: a copy
// chord there would interrupt the program it runs.
std::optional<QString> terminalSelection(const Target& terminal)
{
    DesktopSession& session = DesktopSession::current();
    const auto owner = session.selectionOwner(Selection::primary);
    if (!owner || !session.sameClient(*owner, terminal.window)) return std::nullopt;
    // Qt waits (bounded) for the terminal's answer and serves our own selections meanwhile.
    const QString text = clipboard()->text(QClipboard::Selection);
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}
}  // namespace

void TextInserter::copySelection(QObject* context, std::function<void(std::optional<QString>)> done)
{
    auto report = guarded(context, std::move(done));
    if (!DesktopSession::current().canPostKeys()) return later<std::optional<QString>>(report, std::nullopt);
    const Target target = currentTarget();
    if (target.terminal) return later(report, terminalSelection(target));
    const ClipboardSnapshot snapshot = ClipboardSnapshot::of(clipboard()->mimeData());
    const quint64 before = watch().marks.clipboard;

    whenModifiersReleased([=](bool released) {
        if (!released || !DesktopSession::current().post({true, false, SyntheticKey::c})) return report(std::nullopt);
        QTimer::singleShot(TextInserter::copyWaitMs, &watch(), [=] {
            if (watch().marks.clipboard == before) return report(std::nullopt);  // nothing was copied
            const QMimeData* copied = clipboard()->mimeData();
            std::optional<QString> text;
            if (copied && copied->hasText()) text = copied->text();
            putBack(snapshot, QClipboard::Clipboard);
            report(text);
        });
    });
}

int TextInserter::lookWaitFor(const QString& windowClass)
{
    const auto known = watch().looksAtNewClipboard.constFind(windowClass);
    if (known == watch().looksAtNewClipboard.cend()) return lookWaitMs;
    return *known ? knownLookWaitMs : 0;
}
