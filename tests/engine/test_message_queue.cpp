// The input message queue between the window procedure and the scripts.
#include "engine/message_queue.h"

#include <gtest/gtest.h>

namespace
{

TEST(MessageQueue, FirstInFirstOutAndZerosWhenEmpty)
{
    CMessageQueue& queue = CMessageQueue::Instance();
    // The queue is a single shared instance, so leftovers are removed first to make the count of 3
    // exact.
    CMessage drained;
    while (queue.Count() > 0)
        queue.Pop(drained);
    queue.Push({3, 100, 200});
    queue.Push({1, 'a', 0});
    queue.Push({6, 5, 7});
    EXPECT_EQ(queue.Count(), 3);
    const CMessage expected[] = {{3, 100, 200}, {1, 'a', 0}, {6, 5, 7}, {0, 0, 0}, {0, 0, 0}};
    for (const CMessage& e : expected) {
        // Starting from nines proves that Pop on an empty queue writes zeros and does not just
        // leave the message unchanged.
        CMessage m{9, 9, 9};
        queue.Pop(m);
        EXPECT_EQ(m.type, e.type);
        EXPECT_EQ(m.a, e.a);
        EXPECT_EQ(m.b, e.b);
    }
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(&CMessageQueue::Instance(), &queue);
}

} // namespace
