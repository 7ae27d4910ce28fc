#include "services/input/TextInserter.h"

#include "platform/DesktopSession.h"
#include "platform/FrontmostApp.h"
#include "services/input/ClipboardSnapshot.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace {
// Counts clipboard changes (ours synchronously, other programs' when the
// server tells), the only guard against overwriting a newer copy. It also
// serves as the context of the inserter's timers.
class ClipboardWatch : public QObject {
public:
    ClipboardWatch() : QObject(qApp)
    {
        connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard) ++changes;
        });
    }
    quint64 changes = 0;

    // The restore that waits for its time: the clipboard to put back and the
    // change count it belongs to.
    struct PendingRestore {
        ClipboardSnapshot snapshot;
        quint64 mark = 0;
    };
    std::optional<PendingRestore> pending;
};

ClipboardWatch& watch()
{
    static QPointer<ClipboardWatch> instance;
    if (!instance) instance = new ClipboardWatch;
    return *instance;
}

QClipboard* clipboard() { return QGuiApplication::clipboard(); }

bool frontmostIsTerminal()
{
    const auto app = frontmostApplication();
    return app && app->terminal;
}

std::optional<quint64> activeWindowId()
{
    const auto window = DesktopSession::current().activeWindow();
    return window ? std::optional<quint64>(window->id) : std::nullopt;
}

// The pasted text, noting whether anyone has fetched it yet.
// The flag outlives the data, which the clipboard deletes when it is replaced.
class PastedText : public QMimeData {
public:
    std::shared_ptr<const bool> fetched() const { return m_fetched; }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override
    {
        *m_fetched = true;
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    std::shared_ptr<bool> m_fetched = std::make_shared<bool>(false);
};

PastedText* textData(const QString& text, bool transient)
{
    auto* data = new PastedText;
    data->setText(text);
    if (transient) {
        data->setData(TextInserter::transientType, QByteArray());
        data->setData(TextInserter::passwordManagerHintType, QByteArrayLiteral("secret"));
    }
    return data;
}

void putBack(const ClipboardSnapshot& snapshot)
{
    if (snapshot.isEmpty()) clipboard()->clear();
    else clipboard()->setMimeData(snapshot.toMimeData());
}

// Puts the snapshot back once the paste had `restoreDelayMs`, unless the clipboard
// changed since `mark`. A target slower than that has not fetched the text yet:
// restoring then would paste the old clipboard, so wait for the fetch (bounded).
void restoreAfterPaste(const ClipboardSnapshot& snapshot, quint64 mark, std::shared_ptr<const bool> fetched,
                       QElapsedTimer sincePaste, int delayMs)
{
    watch().pending = ClipboardWatch::PendingRestore{snapshot, mark};
    QTimer::singleShot(delayMs, &watch(), [=] {
        ClipboardWatch& changes = watch();
        if (changes.pending && changes.pending->mark == mark) changes.pending.reset();
        if (changes.changes != mark) return;  // a newer copy wins
        if (!*fetched && sincePaste.elapsed() < TextInserter::slowPasteLimitMs)
            return restoreAfterPaste(snapshot, mark, fetched, sincePaste, 50);
        putBack(snapshot);
    });
}

// Presses Return `submitDelayMs` after the paste when the window pasted into is
// still active; for a target that has not fetched the text yet, only once it has.
void submitAfterPaste(std::optional<quint64> pastedInto, std::shared_ptr<const bool> fetched,
                      QElapsedTimer sincePaste, int delayMs)
{
    QTimer::singleShot(delayMs, &watch(), [=] {
        if (activeWindowId() != pastedInto) return;
        if (!*fetched) {
            if (sincePaste.elapsed() < TextInserter::slowPasteLimitMs)
                submitAfterPaste(pastedInto, fetched, sincePaste, 20);
            return;
        }
        DesktopSession::current().post({false, false, SyntheticKey::enter});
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

// Calls `then(true)` once no modifier key is held, or `then(false)` when the
// user still holds one after `releaseWaitMs`: a chord must not combine with them.
// Runs from the event loop, never inside the caller's call.
void whenModifiersReleased(std::function<void(bool)> then, QElapsedTimer waited = {}, int delayMs = 0)
{
    if (!waited.isValid()) waited.start();
    QTimer::singleShot(delayMs, &watch(), [then, waited] {
        if (!DesktopSession::current().modifiersHeld()) return then(true);
        if (waited.elapsed() >= TextInserter::releaseWaitMs) return then(false);
        whenModifiersReleased(then, waited, 20);
    });
}

}  // namespace

void TextInserter::insert(const QString& text, bool restoreClipboard, bool submit, QObject* context,
                          std::function<void(bool)> done)
{
    auto report = guarded(context, std::move(done));
    DesktopSession& session = DesktopSession::current();
    const bool canPaste = session.canPostKeys();
    const bool restore = restoreClipboard && canPaste;
    const ClipboardSnapshot snapshot = restore ? ClipboardSnapshot::of(clipboard()->mimeData()) : ClipboardSnapshot{};
    ClipboardWatch& changes = watch();
    PastedText* pasted = textData(text, restore);
    const std::shared_ptr<const bool> fetched = pasted->fetched();
    clipboard()->setMimeData(pasted);
    const quint64 written = changes.changes;
    if (!canPaste) return later(report, false);

    whenModifiersReleased([=, &changes](bool released) {
        DesktopSession& session = DesktopSession::current();
        const bool terminal = released && frontmostIsTerminal();
        if (!released || !session.post({true, terminal, SyntheticKey::v})) {
            qWarning("Tovrin: the paste keys could not be posted; the text stays on the clipboard");
            // The user pastes it by hand: no restore will follow, so drop the markers.
            if (restore && changes.changes == written) clipboard()->setMimeData(textData(text, false));
            return report(false);
        }
        QElapsedTimer sincePaste;
        sincePaste.start();
        const auto pastedInto = activeWindowId();
        report(true);
        if (submit) submitAfterPaste(pastedInto, fetched, sincePaste, TextInserter::submitDelayMs);
        if (restore) restoreAfterPaste(snapshot, changes.changes, fetched, sincePaste, TextInserter::restoreDelayMs);
    });
}

void TextInserter::restorePendingClipboard()
{
    ClipboardWatch& changes = watch();
    if (!changes.pending) return;
    const ClipboardWatch::PendingRestore restore = *changes.pending;
    changes.pending.reset();
    if (changes.changes == restore.mark) putBack(restore.snapshot);
}

void TextInserter::copySelection(QObject* context, std::function<void(std::optional<QString>)> done)
{
    auto report = guarded(context, std::move(done));
    if (!DesktopSession::current().canPostKeys()) return later<std::optional<QString>>(report, std::nullopt);
    const ClipboardSnapshot snapshot = ClipboardSnapshot::of(clipboard()->mimeData());
    ClipboardWatch& changes = watch();
    const quint64 before = changes.changes;

    whenModifiersReleased([=, &changes](bool released) {
        // A plain Ctrl+C in a terminal would interrupt the program running there.
        const bool terminal = released && frontmostIsTerminal();
        if (!released || !DesktopSession::current().post({true, terminal, SyntheticKey::c})) return report(std::nullopt);
        QTimer::singleShot(TextInserter::copyWaitMs, &changes, [=, &changes] {
            if (changes.changes == before) return report(std::nullopt);  // nothing was copied
            const QMimeData* copied = clipboard()->mimeData();
            std::optional<QString> text;
            if (copied && copied->hasText()) text = copied->text();
            putBack(snapshot);
            report(text);
        });
    });
}
