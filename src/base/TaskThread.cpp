#include "base/TaskThread.h"

TaskThread::~TaskThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void TaskThread::post(std::function<void()> work)
{
    std::unique_lock lock(m_mutex);
    // One task waits at most: a caller hands over the next one after it took the result of the last.
    m_wake.wait(lock, [this] { return !m_next; });
    // A thread that cannot start throws before anything is handed over, so no task waits for nobody.
    if (!m_thread.joinable())
        m_thread = std::thread([this] { loop(); });
    m_next = std::move(work);
    lock.unlock();
    m_wake.notify_all();
}

void TaskThread::loop()
{
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || m_next; });
            if (!m_next)
                return;
            work = std::exchange(m_next, {});
        }
        m_wake.notify_all();
        work();
    }
}
