#pragma once

#include "services/input/ClipboardSnapshot.h"

#include <QClipboard>
#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

// The change counts of both selections (ours synchronously, other programs'
// when the server tells): the only guard against overwriting a newer copy.
struct SelectionMarks {
    quint64 clipboard = 0;
    quint64 primary = 0;
    friend bool operator==(const SelectionMarks&, const SelectionMarks&) = default;
};

// What a restore puts back: the snapshot of each selection a paste used.
struct SelectionSnapshots {
    ClipboardSnapshot clipboard;
    std::optional<ClipboardSnapshot> primary;  // only where the paste used PRIMARY
};

// What the text inserter keeps between calls, for the whole run: the
// selections' change counts, the restore that waits for its time, and what
// earlier pastes showed about each application. It is also the context of the
// inserter's timers, so none outlives the application.
class ClipboardWatch : public QObject {
public:
    static ClipboardWatch& instance();

    SelectionMarks marks() const { return m_marks; }

    // A restore waits for its time; `restorePending` runs it at once.
    struct PendingRestore {
        SelectionSnapshots snapshots;
        SelectionMarks mark;
    };
    void setPendingRestore(PendingRestore restore) { m_pending = std::move(restore); }
    // Puts the pending restore back, unless it is not the one marked `mark` (when given).
    void restorePending(std::optional<SelectionMarks> onlyIf = std::nullopt);

    // Puts the snapshots back, each selection only if it has not changed since `mark`.
    void putBack(const SelectionSnapshots& snapshots, const SelectionMarks& mark) const;
    // Makes the selection hold the snapshot (empty: nothing).
    static void putBack(const ClipboardSnapshot& snapshot, QClipboard::Mode mode);

    // Whether the application (by window class) asked for the clipboard's
    // formats at its last paste; nothing when it has not been pasted into yet.
    std::optional<bool> looksAtNewClipboard(const QString& application) const;
    void learn(const QString& application, bool looks);

private:
    ClipboardWatch();

    SelectionMarks m_marks;
    std::optional<PendingRestore> m_pending;
    QHash<QString, bool> m_looksAtNewClipboard;
};
