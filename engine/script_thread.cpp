#include "engine/script_thread.h"

#include "engine/log.h"
#include "platform/thread.h"

#include "zrt/crt.h"

#include <chrono>

namespace
{

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

CScriptThread& CScriptThread::Instance()
{
    static CScriptThread holder;
    return holder;
}

CScriptThread::CScriptThread() = default;

CScriptThread::~CScriptThread()
{
    Stop();
}

bool CScriptThread::OnScriptThread() const
{
    return m_threadId.load() == std::this_thread::get_id();
}

void CScriptThread::Start()
{
    std::lock_guard<std::mutex> guard(m_control);
    if (m_thread.joinable())
        return;
    m_depth = 0;
    m_runFlag = true;
    m_thread = std::thread([this] { ThreadProc(); });
}

void CScriptThread::ThreadProc()
{
    m_threadId = std::this_thread::get_id();
    crt::Srand(static_cast<std::uint32_t>(crt::Time()));
    while (m_runFlag.load()) {
        SleepMs(20);
        // Busy is raised before active is tested: a Suspend that clears
        // active after this test sees busy set and waits for the pass.
        m_busy = true;
        if (m_active.load() && m_runFlag.load() && m_runner.run)
            m_runner.run();
        m_busy = false;
    }
    m_threadId = std::thread::id{};
    // Scripts call into SDL (the audio manager is made by the first sound
    // a script loads), which keeps data for this thread until it is freed.
    platform::ReleaseThreadLocalData();
    m_runFlag = true; // acknowledgement for Stop
}

void CScriptThread::Suspend()
{
    {
        std::lock_guard<std::mutex> guard(m_control);
        if (!m_thread.joinable())
            return;
        if (m_depth.load() > 0) {
            int depth = ++m_depth;
            LogPrintf("ZRT Suspended %i", depth);
        } else {
            m_active = false;
            LogPrintf("ZRT Suspended");
            if (m_runner.requestBreak)
                m_runner.requestBreak();
            m_depth = 1;
        }
    }
    if (OnScriptThread())
        return;
    // Every caller waits, also a nested one: a suspension counted while the
    // first caller still waits must not return inside a running step either.
    WaitForStepEnd();
}

void CScriptThread::WaitForStepEnd()
{
    // The run-time clears its break flag when a pass begins, so a request
    // made after the loop tested the active flag but before the pass began is
    // wiped out, and a pass with a live process would then never end. The
    // request is made again for as long as a pass is in progress: one of
    // them lands after the pass has begun. The loop only tests busy, so a
    // pass ending between two requests is never kept waiting.
    while (m_busy.load()) {
        SleepMs(5);
        if (m_busy.load() && m_runner.requestBreak)
            m_runner.requestBreak();
    }
}

int CScriptThread::Activate()
{
    std::lock_guard<std::mutex> guard(m_control);
    LogPrintf("ZRT Activated");
    if (m_depth.load() > 0) {
        int depth = --m_depth;
        if (depth > 0)
            return depth;
    }
    m_active = true;
    LogPrintf("ZRT FULLY Activated");
    return 0;
}

void CScriptThread::Stop()
{
    std::thread finished;
    {
        std::lock_guard<std::mutex> guard(m_control);
        if (!m_thread.joinable())
            return;
        m_depth = 0;
        m_runFlag = false;
        if (m_runner.requestBreak)
            m_runner.requestBreak();
        if (OnScriptThread()) {
            // Joining itself would never return: the thread ends after this
            // step and the holder forgets it.
            m_thread.detach();
            return;
        }
        finished = std::move(m_thread);
    }
    while (!m_runFlag.load()) {
        SleepMs(5);
        // As in a suspension: a request wiped out by the start of a pass is
        // made again until the thread has ended.
        if (!m_runFlag.load() && m_runner.requestBreak)
            m_runner.requestBreak();
    }
    finished.join();
}
