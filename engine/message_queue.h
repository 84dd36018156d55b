// Input events on their way from the front end's window procedure (main
// thread) to the front-end scripts, which poll for them on the script thread.
#pragma once

#include "platform/critical_section.h"

#include <atomic>
#include <deque>

// One queued event; what type, a and b mean is the front end's business.
struct CMessage {
    int type = 0;
    int a = 0;
    int b = 0;
};

class CMessageQueue
{
  public:
    // The one queue, made on first use and deleted at program exit.
    static CMessageQueue& Instance();

    // Appends a copy at the back.
    void Push(const CMessage& message);
    // Takes the front message out; an empty queue gives {0, 0, 0}.
    void Pop(CMessage& message);
    // The number of queued messages, read without the lock.
    int Count() const { return m_count.load(std::memory_order_relaxed); }

  private:
    CMessageQueue() = default;

    // Guards m_messages; m_count mirrors its size for lock-free polling.
    platform::CriticalSection m_lock;
    std::deque<CMessage> m_messages;
    std::atomic<int> m_count{0};
};
