/*
 * Counts changes to the clipboard and to the primary selection in m_marks. A saved snapshot is put
 * back only if its counter still equals the mark taken when the snapshot was saved, so a change by
 * anyone else since then is kept. A single pending restore can wait for restorePending(). A
 * per-application flag is stored by learn() and read by looksAtNewClipboard().
 */
#include "services/input/ClipboardWatch.h"

#include <QGuiApplication>
#include <QPointer>

// Parented to the application, so it is deleted along with it.
ClipboardWatch::ClipboardWatch() : QObject(qApp)
{
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard) ++m_marks.clipboard;
        else if (mode == QClipboard::Selection) ++m_marks.primary;
    });
}

ClipboardWatch& ClipboardWatch::instance()
{
    // QPointer turns null once the object is deleted, and the next call then makes a new one.
    static QPointer<ClipboardWatch> watch;
    if (!watch) watch = new ClipboardWatch;
    return *watch;
}

void ClipboardWatch::restorePending(std::optional<SelectionMarks> onlyIf)
{
    // With onlyIf given, a pending restore whose mark differs is left pending.
    if (!m_pending || (onlyIf && !(m_pending->mark == *onlyIf))) return;
    // Copied and cleared before putting back, so a pending restore runs only once.
    const PendingRestore restore = *m_pending;
    m_pending.reset();
    putBack(restore.snapshots, restore.mark);
}

void ClipboardWatch::putBack(const ClipboardSnapshot& snapshot, QClipboard::Mode mode)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // An empty snapshot clears the clipboard, matching a clipboard that was empty when saved.
    if (snapshot.isEmpty()) clipboard->clear(mode);
    else clipboard->setMimeData(snapshot.toMimeData(), mode);
}

void ClipboardWatch::putBack(const SelectionSnapshots& snapshots, const SelectionMarks& mark) const
{
    // Marks of clipboard 5 and now 6 mean something changed it since, so it is left alone.
    if (m_marks.clipboard == mark.clipboard) putBack(snapshots.clipboard, QClipboard::Clipboard);
    if (snapshots.primary && m_marks.primary == mark.primary) putBack(*snapshots.primary, QClipboard::Selection);
}

std::optional<bool> ClipboardWatch::looksAtNewClipboard(const QString& application) const
{
    const auto known = m_looksAtNewClipboard.constFind(application);
    if (known == m_looksAtNewClipboard.cend()) return std::nullopt;
    return *known;
}

void ClipboardWatch::learn(const QString& application, bool looks)
{
    // An empty application name is never stored.
    if (!application.isEmpty()) m_looksAtNewClipboard.insert(application, looks);
}
