#pragma once

#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// One writer thread that runs the store's file work in the order it was
// handed over, so the GUI thread never waits for an encode or a disk. A job
// handed over under a key that already waits (a list saved again before its
// previous save began) takes that job's place: only the newest list of a file
// needs writing. Destroying the queue finishes every job first.
class SaveQueue {
public:
    using Job = std::function<void()>;

    SaveQueue();
    ~SaveQueue();
    SaveQueue(const SaveQueue&) = delete;
    SaveQueue& operator=(const SaveQueue&) = delete;

    void post(const QString& key, Job job);
    // Blocks until every job handed over so far has run.
    void waitUntilIdle();

private:
    void run();

    struct Entry {
        QString key;
        Job job;
    };
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Entry> m_jobs;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};
