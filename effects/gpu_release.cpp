/*
 * Collects buffers from any thread in one mutex-guarded list, which the main thread later empties.
 * The queue shares ownership, so a buffer dies in the drain only if nobody else still holds it.
 */
#include "effects/gpu_release.h"

#include "platform/gfx_buffers.h"

#include <mutex>
#include <vector>

namespace
{

struct ReleaseQueue {
    // A leaf lock: nothing else is taken while it is held.
    std::mutex lock;
    std::vector<std::shared_ptr<platform::GpuBuffer>> buffers;
};

ReleaseQueue& Queue()
{
    static ReleaseQueue queue;
    return queue;
}

} // namespace

void QueueBufferRelease(std::shared_ptr<platform::GpuBuffer> buffer)
{
    if (!buffer)
        return;
    ReleaseQueue& q = Queue();
    std::lock_guard<std::mutex> guard(q.lock);
    q.buffers.push_back(std::move(buffer));
}

void DrainBufferReleases()
{
    std::vector<std::shared_ptr<platform::GpuBuffer>> dying;
    {
        ReleaseQueue& q = Queue();
        std::lock_guard<std::mutex> guard(q.lock);
        // Swapping keeps the lock short, and a buffer's destructor runs without it.
        dying.swap(q.buffers);
    }
    // Released here, outside the queue's lock.
}

int QueuedBufferReleases()
{
    ReleaseQueue& q = Queue();
    std::lock_guard<std::mutex> guard(q.lock);
    return static_cast<int>(q.buffers.size());
}
