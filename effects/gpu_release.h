// Vertex buffers of particle and piece systems that died, waiting for the
// main thread. A system may be destroyed on the physics thread (a board's
// fall dust dies with its board); it never releases device memory there but
// hands its buffer to this queue, which the main thread empties inside the
// frame and before a device reset.
#pragma once

#include <memory>

namespace platform
{
class GpuBuffer;
}

// Any thread: keeps the buffer until the next drain. Null is ignored.
void QueueBufferRelease(std::shared_ptr<platform::GpuBuffer> buffer);
// Main thread: releases every queued buffer.
void DrainBufferReleases();
// Buffers waiting (tests).
int QueuedBufferReleases();
