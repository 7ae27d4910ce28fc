#pragma once

#include "model/TranscriptEntry.h"
#include "ui/history/HistorySearch.h"

#include <QList>
#include <QObject>
#include <functional>

class Library;

// The caseless forms of a library's history that the History pane searches,
// kept for as long as the library lives, so that they outlast a visit to the
// pane. After a change only what is new is folded, on a worker thread; a
// search never waits for it: entries not yet folded are compared on the spot.
//
//     HistoryIndex& index = HistoryIndex::of(library);
//     index.follow();
//     const QList<int> found = index.matching(library.history(), HistorySearch::caseless(query));
class HistoryIndex : public QObject {
    Q_OBJECT
public:
    // Where a fold runs; by default on the shared thread pool.
    using Runner = std::function<void(std::function<void()>)>;

    // The library's index, made on first use.
    static HistoryIndex& of(Library& library);

    // From now on the index folds the history and every change of it.
    void follow();
    // Tests hold folds back with a runner of their own.
    void setRunner(Runner runner);

    // The positions in `history` of the entries that match `caselessQuery`,
    // in order: among `among` (positions, ascending) when given, else among all.
    QList<int> matching(const QList<TranscriptEntry>& history, const QString& caselessQuery,
                        const QList<int>* among = nullptr) const;

    // Whether the keys are those of the library's history as it stands.
    bool caughtUp() const;
    // How many entries have been folded since the index was made.
    qsizetype foldedEntries() const { return m_foldedEntries; }

signals:
    // A fold has finished and the keys are those of the history it was given.
    void folded();

private:
    explicit HistoryIndex(Library& library);
    void fold();
    void foldDone(const QList<TranscriptEntry>& history, HistorySearch::Folded folded);

    Library& m_library;
    Runner m_runner;
    bool m_following = false;
    bool m_running = false;  // a fold is on its way
    bool m_again = false;    // the history changed while it ran
    QList<TranscriptEntry> m_history;  // the history the keys were made for
    HistorySearch::Folded m_keys;
    qsizetype m_foldedEntries = 0;
};
