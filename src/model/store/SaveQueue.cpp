/*
 * Runs posted jobs one at a time on one worker thread, in posting order. post() queues a job or
 * overwrites a waiting job of the same key, and the worker runs each job outside the mutex with
 * m_busy set. The destructor's stop flag ends the worker only after the deque drains.
 */
#include "model/store/SaveQueue.h"

// m_thread is the last member declared, so every member run() touches exists before it starts.
SaveQueue::SaveQueue() : m_thread([this] { run(); }) {}

SaveQueue::~SaveQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void SaveQueue::post(const QString& key, Job job)
{
    {
        std::lock_guard lock(m_mutex);
        bool replaced = false;
        // An empty key is never merged, so each such job always runs.
        if (!key.isEmpty()) {
            for (Entry& waiting : m_jobs) {
                if (waiting.key == key) {
                    waiting.job = std::move(job);
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) m_jobs.push_back(Entry{key, std::move(job)});
    }
    m_wake.notify_one();
}

void SaveQueue::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void SaveQueue::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        // The wait returns with an empty deque only when m_stopping is set, so every job posted
        // before destruction still runs first.
        if (m_jobs.empty()) return;  // stopping, and everything is done
        Entry entry = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
        lock.unlock();
        entry.job();
        entry.job = nullptr;  // its data goes on this thread, outside the lock
        lock.lock();
        m_busy = false;
        if (m_jobs.empty()) m_idle.notify_all();
    }
}
