#include "api/video_lock.h"

#include "engine/engine.h"
#include "engine/locks.h"

#include "zrt/engine.h"

namespace
{
// How many levels this thread holds for scripts. Each level is one entry of
// the run-time's process lock and then one of the section: the script thread
// keeps the process lock while it keeps the section across passes, so the
// two are always taken in the order of the lock list (process, then scene)
// and never the other way round at the start of the next pass.
thread_local int t_held = 0;

CProcessLock& ProcessLock()
{
    return CZrtEngine::Instance().ProcessLock();
}
} // namespace

CScriptVideoLock& CScriptVideoLock::Instance()
{
    static CScriptVideoLock lock;
    return lock;
}

CCriticalSection& CScriptVideoLock::Section()
{
    return m_section ? *m_section : Engine().SceneLock();
}

CScriptVideoLock::Hold* CScriptVideoLock::Find(CExecutable* process, bool make)
{
    for (Hold& hold : m_holds) {
        if (hold.process == process && hold.thread == std::this_thread::get_id())
            return &hold;
    }
    if (!make)
        return nullptr;
    if (m_holds.capacity() == 0)
        m_holds.reserve(16);
    m_holds.push_back({process, std::this_thread::get_id(), 0});
    return &m_holds.back();
}

void CScriptVideoLock::Lock()
{
    CExecutable* process = CZrtEngine::Instance().CurrentProcess();
    ProcessLock().lock();
    Section().Enter();
    ++t_held;
    std::lock_guard<std::mutex> guard(m_lock);
    ++Find(process, true)->depth;
}

bool CScriptVideoLock::TryLock()
{
    CExecutable* process = CZrtEngine::Instance().CurrentProcess();
    ProcessLock().lock();
    if (!Section().TryEnter()) {
        ProcessLock().unlock();
        return false;
    }
    ++t_held;
    std::lock_guard<std::mutex> guard(m_lock);
    ++Find(process, true)->depth;
    return true;
}

void CScriptVideoLock::Unlock()
{
    CExecutable* process = CZrtEngine::Instance().CurrentProcess();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Hold* hold = Find(process, false);
        if (!hold || hold->depth == 0)
            return;
        if (--hold->depth == 0) {
            *hold = m_holds.back();
            m_holds.pop_back();
        }
    }
    Leave();
}

void CScriptVideoLock::Leave()
{
    --t_held;
    Section().Leave();
    ProcessLock().unlock();
}

void CScriptVideoLock::OnProcessEnd(CExecutable* process)
{
    int release = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (size_t i = 0; i < m_holds.size(); ++i) {
            if (m_holds[i].process != process)
                continue;
            // Only the thread that entered the section can leave it; another
            // thread (a kill while scripts are suspended) only forgets the
            // depth, which the owner let go at the end of its run.
            if (m_holds[i].thread == std::this_thread::get_id())
                release = m_holds[i].depth;
            m_holds[i] = m_holds.back();
            m_holds.pop_back();
            break;
        }
    }
    if (release > t_held)
        release = t_held;
    for (; release > 0; --release)
        Leave();
}

void CScriptVideoLock::RunStarts()
{
    int want = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const Hold& hold : m_holds) {
            if (hold.thread == std::this_thread::get_id())
                want += hold.depth;
        }
    }
    for (; t_held < want; ++t_held) {
        ProcessLock().lock();
        Section().Enter();
    }
}

void CScriptVideoLock::RunEnded()
{
    while (t_held > 0)
        Leave();
}

int CScriptVideoLock::Depth(CExecutable* process)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (const Hold& hold : m_holds) {
        if (hold.process == process)
            return hold.depth;
    }
    return 0;
}
