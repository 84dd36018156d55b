// The recursive lock between threads.
#include "platform/critical_section.h"
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace
{

TEST(SystemLock, RecursiveEntryAndTryEnterFromOtherThreads)
{
    platform::CriticalSection lock;
    lock.Enter();
    EXPECT_TRUE(lock.TryEnter()) << "the holder enters again";
    // Starts at -1, so a 0 below proves that the other thread ran and was refused.
    std::atomic<int> otherGot{-1};
    platform::Thread other;
    ASSERT_TRUE(other.Start([&] { otherGot = lock.TryEnter() ? 1 : 0; }));
    other.Join();
    EXPECT_EQ(otherGot, 0) << "another thread does not get a held lock";
    // Enter and the successful TryEnter each count as one entry, so it takes two Leaves to free
    // the lock.
    lock.Leave();
    lock.Leave();

    platform::Thread after;
    ASSERT_TRUE(after.Start([&] {
        otherGot = lock.TryEnter() ? 1 : 0;
        // Only a successful TryEnter is paired with a Leave, on the thread that entered.
        if (otherGot == 1)
            lock.Leave();
    }));
    after.Join();
    EXPECT_EQ(otherGot, 1) << "free once left as often as entered";
}

TEST(SystemLock, FourThreadsCountUnderTheLock)
{
    platform::CriticalSection lock;
    long counter = 0; // guarded by lock
    platform::Thread threads[4];
    for (platform::Thread& t : threads) {
        ASSERT_TRUE(t.Start([&] {
            for (int i = 0; i < 20000; ++i) {
                std::lock_guard<platform::CriticalSection> outer(lock);
                // The second entry by the same thread would hang on a lock that is not recursive.
                std::lock_guard<platform::CriticalSection> inner(lock);
                ++counter;
            }
        }));
    }
    for (platform::Thread& t : threads)
        t.Join();
    // 4 threads x 20000 passes; an increment lost to a race would leave the total lower.
    EXPECT_EQ(counter, 80000);
}

} // namespace
