/*
 * Hands messages over first in, first out, with both ends of the deque worked under one lock.
 */
#include "engine/message_queue.h"

#include <mutex>

CMessageQueue& CMessageQueue::Instance()
{
    static CMessageQueue queue;
    return queue;
}

void CMessageQueue::Push(const CMessage& message)
{
    std::lock_guard<platform::CriticalSection> guard(m_lock);
    m_messages.push_back(message);
    // Stored under the lock, so counts from two threads cannot land in the wrong order.
    m_count.store(static_cast<int>(m_messages.size()), std::memory_order_relaxed);
}

void CMessageQueue::Pop(CMessage& message)
{
    std::lock_guard<platform::CriticalSection> guard(m_lock);
    if (m_messages.empty()) {
        message = CMessage{};
        return;
    }
    message = m_messages.front();
    m_messages.pop_front();
    m_count.store(static_cast<int>(m_messages.size()), std::memory_order_relaxed);
}
