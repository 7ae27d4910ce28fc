/*
 * Keeps the caseless search keys of one library's history and brings them up to date on a worker
 * after each change. of() hangs a single index under the library, so it lasts as long as the
 * library does. follow() starts the first fold, and each historyChanged after that asks for
 * another. A fold gets a copy of the history and the current keys, runs through m_runner, and
 * returns its result to the GUI thread by a queued call to foldDone(). matching() uses the keys by
 * position when they belong to the very history it is given; otherwise it reuses whichever keys
 * still fit.
 */
#include "ui/history/HistoryIndex.h"

#include "model/store/Library.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

HistoryIndex& HistoryIndex::of(Library& library)
{
    // Only direct children of the library are searched, so a second call returns the index made by
    // the first rather than making another.
    if (auto* index = library.findChild<HistoryIndex*>(QString(), Qt::FindDirectChildrenOnly)) return *index;
    return *new HistoryIndex(library);
}

HistoryIndex::HistoryIndex(Library& library)
    : QObject(&library)
    , m_library(library)
    , m_runner([](std::function<void()> job) { QThreadPool::globalInstance()->start(std::move(job)); })
{
    connect(&library, &Library::historyChanged, this, [this] {
        if (m_following) fold();
    });
}

void HistoryIndex::follow()
{
    if (m_following) return;
    m_following = true;
    fold();
}

void HistoryIndex::setRunner(Runner runner) { m_runner = std::move(runner); }

bool HistoryIndex::caughtUp() const
{
    const QList<TranscriptEntry>& history = m_library.history();
    // Compares the shared data pointer and size, not the entries: a history copied from the
    // library counts as the same one, with no entry-by-entry comparison.
    return m_history.constData() == history.constData() && m_history.size() == history.size();
}

// Folds what the keys lack. One fold runs at a time: a change made meanwhile
// is folded when it ends, with its keys to start from.
void HistoryIndex::fold()
{
    // While a fold runs, even a caught-up index takes the branch below and marks m_again, so the
    // running fold checks once more when it ends.
    if (caughtUp() && !m_running) return;
    if (m_running) {
        m_again = true;
        return;
    }
    m_running = true;
    m_again = false;
    // The worker's result may come back after the index has been deleted; the guarded pointer then
    // holds null and foldDone is skipped.
    QPointer<HistoryIndex> self(this);
    const QList<TranscriptEntry> history = m_library.history();
    m_runner([self, history, known = m_keys] {
        HistorySearch::Folded folded = HistorySearch::fold(history, known);
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        // Queued on the application object, so foldDone runs on the GUI thread and not on the
        // worker.
        QMetaObject::invokeMethod(
            app,
            [self, history, folded = std::move(folded)]() mutable {
                if (self) self->foldDone(history, std::move(folded));
            },
            Qt::QueuedConnection);
    });
}

void HistoryIndex::foldDone(const QList<TranscriptEntry>& history, HistorySearch::Folded folded)
{
    m_running = false;
    m_foldedEntries += folded.made;
    m_history = history;
    m_keys = std::move(folded);
    // Folds again, starting from the keys just made, when the history changed during the fold;
    // folded() is emitted only once the keys match the library's current history.
    if (m_again || !caughtUp()) fold();
    else emit this->folded();
}

QList<int> HistoryIndex::matching(const QList<TranscriptEntry>& history, const QString& caselessQuery,
                                  const QList<int>* among) const
{
    const bool aligned = m_history.constData() == history.constData() && m_history.size() == history.size();
    const qsizetype count = among ? among->size() : history.size();
    // Sized for the most that can match; out advances past each match and the resize below drops
    // the unused tail.
    QList<int> found(count);  // written in place, cut to size at the end
    int* out = found.data();
    qsizetype offset = 0;
    for (qsizetype c = 0; c < count; ++c) {
        const int i = among ? (*among)[c] : int(c);
        if (i < 0 || i >= history.size()) continue;
        bool match;
        if (aligned) {
            match = HistorySearch::matches(m_keys.keys[i], caselessQuery);
        } else {
            // While a fold runs: the keys of the entries it had before, the rest compared on the spot.
            const TranscriptEntry& entry = history[i];
            // offset carries from one entry to the next, so after an insertion each later entry is
            // found at its shifted place without another lookup by id.
            const HistorySearch::Key* key = m_keys.find(entry, i, offset);
            match = key ? HistorySearch::matches(*key, caselessQuery) : HistorySearch::matchesEntry(entry, caselessQuery);
        }
        if (match) *out++ = i;
    }
    found.resize(out - found.constData());
    return found;
}
