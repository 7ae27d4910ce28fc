#include "services/input/Paste.h"

#include <QGuiApplication>

namespace {
QClipboard* clipboard() { return QGuiApplication::clipboard(); }

QClipboard::Mode modeOf(Selection selection)
{
    return selection == Selection::primary ? QClipboard::Selection : QClipboard::Clipboard;
}

std::optional<quint64> activeWindowId()
{
    const auto window = DesktopSession::current().activeWindow();
    return window ? std::optional<quint64>(window->id) : std::nullopt;
}

// Notes which requests for a paste's text came from its target's program.
void countTargetRequests(const ClipboardRequest& request)
{
    const auto* pasted = dynamic_cast<const PastedText*>(clipboard()->mimeData(modeOf(request.selection)));
    if (!pasted) return;  // not a paste's text: the restored clipboard, or another program's
    PasteState& paste = *pasted->paste();
    // With no window to paste into, a reader cannot be told from a clipboard manager.
    if (!paste.target || !DesktopSession::current().sameProgram(request.requestor, paste.target)) return;
    if (request.formatsOnly) paste.lookedAt = true;
    else paste.fetched = true;
}

// Puts the text on the clipboard (and on PRIMARY for the xterm family).
void offer(const QString& text, bool transient, bool primary, const std::shared_ptr<PasteState>& paste)
{
    clipboard()->setMimeData(new PastedText(text, transient, paste), QClipboard::Clipboard);
    if (primary) clipboard()->setMimeData(new PastedText(text, transient, paste), QClipboard::Selection);
}

int remainingOf(int delayMs, const QElapsedTimer& since)
{
    return int(std::max<qint64>(0, delayMs - since.elapsed()));
}
}  // namespace

void Paste::start(const QString& text, bool restoreClipboard, bool submit, std::function<void(Outcome)> report)
{
    new Paste(text, restoreClipboard, submit, std::move(report));
}

Paste::Paste(const QString& text, bool restoreClipboard, bool submit, std::function<void(Outcome)> report)
    : QObject(&ClipboardWatch::instance()), m_text(text), m_submit(submit), m_report(std::move(report))
{
    DesktopSession& session = DesktopSession::current();
    const bool canPaste = session.canPostKeys();
    if (canPaste) m_target = TargetWindow::current();
    m_restore = restoreClipboard && canPaste;
    m_state = std::make_shared<PasteState>(PasteState{m_target.window, m_target.own});
    const bool primary = m_target.pastesFromPrimary;
    if (m_restore) {
        m_snapshots.clipboard = ClipboardSnapshot::of(clipboard()->mimeData(QClipboard::Clipboard));
        if (primary) m_snapshots.primary = ClipboardSnapshot::of(clipboard()->mimeData(QClipboard::Selection));
    }
    session.observeSelectionRequests(countTargetRequests);
    offer(text, m_restore, primary, m_state);
    m_written = ClipboardWatch::instance().marks();
    m_lookWaitMs = TextInserter::lookWaitFor(m_target.application);

    if (!canPaste) {
        m_stage = Stage::done;
        QTimer::singleShot(0, this, [this] { finish(Outcome::noKeyboardAccess); });
        return;
    }
    connect(&m_tick, &QTimer::timeout, this, &Paste::tick);
    enter(Stage::waitingForKeys);
}

int Paste::limitOf(Stage stage) const
{
    switch (stage) {
    case Stage::waitingForKeys: return TextInserter::releaseWaitMs;
    case Stage::waitingForLook: return m_lookWaitMs;
    case Stage::settling: return TextInserter::answerSettleMs;
    case Stage::waitingForRequest: return TextInserter::slowPasteLimitMs;
    case Stage::done: break;
    }
    return 0;
}

// The new stage is first looked at from the event loop, never inside the caller.
void Paste::enter(Stage stage)
{
    m_stage = stage;
    m_inStage.start();
    if (stage == Stage::done) return m_tick.stop();
    m_tick.start(0);
}

void Paste::tick()
{
    m_tick.setInterval(pollMs);
    const bool overdue = m_inStage.elapsed() >= limitOf(m_stage);
    switch (m_stage) {
    case Stage::waitingForKeys:
        if (!DesktopSession::current().modifiersHeld()) return enter(Stage::waitingForLook);
        if (overdue) {
            qWarning("Tovrin: a key was still held, so nothing was pasted; the text stays on the clipboard");
            return notPasted(Outcome::keysHeld);
        }
        return;
    case Stage::waitingForLook:
        if (m_state->lookedAt) return enter(Stage::settling);
        if (overdue) return postChord();
        return;
    case Stage::settling:
        if (overdue) return postChord();
        return;
    case Stage::waitingForRequest:
        if (m_state->fetched) return pasted();
        if (overdue) {
            qWarning("Tovrin: the window in front did not take the pasted text within %d s; it stays on the clipboard",
                     TextInserter::slowPasteLimitMs / 1000);
            return notPasted(Outcome::notTaken);
        }
        return;
    case Stage::done: return;
    }
}

void Paste::postChord()
{
    if (!DesktopSession::current().post(m_target.pasteChord())) {
        qWarning("Tovrin: the paste keys could not be posted; the text stays on the clipboard");
        return notPasted(Outcome::noKeyboardAccess);
    }
    m_sinceChord.start();
    m_pastedInto = activeWindowId();
    m_lookedBeforeChord = m_state->lookedAt;
    enter(Stage::waitingForRequest);
}

// Most programs ask for the formats only as part of a paste, after the chord.
// One that looks at every new clipboard either asked before the chord, or let
// the chord go by and asked later (it looked too late).
void Paste::pasted()
{
    ClipboardWatch& watch = ClipboardWatch::instance();
    watch.learn(m_target.application, m_lookedBeforeChord);
    if (m_restore) {
        // Not before the target has the text, which would paste the old clipboard.
        const ClipboardWatch::PendingRestore restore{m_snapshots, m_written};
        watch.setPendingRestore(restore);
        QTimer::singleShot(remainingOf(TextInserter::restoreDelayMs, m_sinceChord), &watch,
                           [mark = m_written] { ClipboardWatch::instance().restorePending(mark); });
    }
    if (m_submit) QTimer::singleShot(remainingOf(TextInserter::submitDelayMs, m_sinceChord), this, &Paste::pressReturn);
    finish(Outcome::pasted);
}

// The paste did not happen: the user pastes the text by hand. No restore will
// follow, so the markers go, unless the user copied something meanwhile.
void Paste::notPasted(Outcome outcome)
{
    if (m_stage == Stage::waitingForRequest)
        ClipboardWatch::instance().learn(m_target.application, m_lookedBeforeChord || m_state->lookedAt);
    if (m_restore) {
        const SelectionMarks now = ClipboardWatch::instance().marks();
        const auto plain = std::make_shared<PasteState>();
        if (now.clipboard == m_written.clipboard) clipboard()->setMimeData(new PastedText(m_text, false, plain));
        if (m_target.pastesFromPrimary && now.primary == m_written.primary)
            clipboard()->setMimeData(new PastedText(m_text, false, plain), QClipboard::Selection);
    }
    finish(outcome);
}

void Paste::finish(Outcome outcome)
{
    enter(Stage::done);
    if (m_report) m_report(outcome);
    if (!(outcome == Outcome::pasted && m_submit)) deleteLater();
}

// Return goes only to the window pasted into, if it is still the active one.
void Paste::pressReturn()
{
    if (activeWindowId() == m_pastedInto) DesktopSession::current().post({false, false, SyntheticKey::enter});
    deleteLater();
}
