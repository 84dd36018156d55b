#include "world/physics_controller.h"

#include "engine/audio_manager.h"
#include "engine/clock_source.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/subsystem_links.h"
#include "engine/timer.h"
#include "world/bonus.h"
#include "world/collision_passes.h"
#include "world/physics_timing.h"
#include "world/play_links.h"
#include "world/player.h"
#include "world/world.h"
#include "zrt/crt.h"

#include <chrono>
#include <ctime>

namespace
{

double Now()
{
    return GameClock().GetTime();
}

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool BonusFalling()
{
    CScopedLock scene(Engine().SceneLock());
    for (const CBonus* b : World().Bonuses()) {
        if (!b->taken)
            return true;
    }
    return false;
}

bool NoBallLeft()
{
    CScopedLock scene(Engine().SceneLock());
    return World().IsLevelRunning() && World().Balls().empty();
}

} // namespace

CPhysicsController& CPhysicsController::Instance()
{
    // The world and the player first: the thread, stopped by the
    // controller's destructor, uses both until it ends.
    static CPhysicsController& controller = []() -> CPhysicsController& {
        World();
        Player();
        static CPhysicsController made;
        return made;
    }();
    return controller;
}

CPhysicsController::~CPhysicsController()
{
    Stop();
}

void CPhysicsController::Start()
{
    std::lock_guard<std::mutex> guard(m_control);
    if (m_thread.IsStarted())
        return;
    m_count = 0;
    m_active = true;
    m_runFlag = true;
    g_frameReady = false;
    if (!m_thread.Start([] { PhysicsThreadProc(); }))
        LogPrintf("- Cannot start the physics thread");
}

void CPhysicsController::Stop()
{
    // The join lock is held across the join (the thread never takes it); the
    // control lock is not: the thread's own Suspend and Activate take it.
    std::lock_guard<std::mutex> join(m_joinLock);
    {
        std::lock_guard<std::mutex> guard(m_control);
        if (!m_thread.IsStarted())
            return;
        m_count = 0;
        m_runFlag = false;
        if (OnPhysicsThread())
            return; // the pass in progress is ours; the thread ends after it
    }
    m_thread.Join();
}

void CPhysicsController::Suspend()
{
    std::unique_lock<std::mutex> guard(m_control);
    if (!m_thread.IsStarted())
        return;
    if (m_count.load() > 0) {
        ++m_count;
        LogPrintf("Physics FIRST Suspended");
        return;
    }
    // Cleared before the in-pass flag is read, and the thread sets in-pass
    // before it reads active (both sequentially consistent): once the wait
    // below ends, no pass runs and none starts.
    m_active = false;
    m_count = 1;
    const bool own = OnPhysicsThread();
    guard.unlock();
    if (!own) {
        while (m_inPass.load())
            SleepMs(5);
    }
    LogPrintf("Physics Suspended");
}

int CPhysicsController::Activate()
{
    std::lock_guard<std::mutex> guard(m_control);
    LogPrintf("Physics Activated");
    if (m_count.load() > 0 && --m_count > 0)
        return m_count.load();
    m_active = true;
    LogPrintf("Physics FULLY Activated");
    return 0;
}

bool CPhysicsController::IsActive() const
{
    return m_active.load() && m_threadId.load() != std::thread::id{};
}

bool CPhysicsController::OnPhysicsThread() const
{
    return m_threadId.load() == std::this_thread::get_id();
}

void CPhysicsController::RunBatch(float budget, double speed)
{
    const physics_timing::Batch batch = physics_timing::SplitBudget(budget);
    for (int i = 0; i < batch.steps; ++i) {
        PhysicsStep();
        World().Update(speed * physics_timing::kStepMs, physics_timing::kStepMs);
    }
    if (batch.rest != 0) {
        PhysicsStep();
        World().Update(batch.rest * speed, batch.rest);
    }
    World().RemoveDead();
}

void CPhysicsController::DecideLevel(double now)
{
    if (levelEndDeadline.load() > 0.0)
        return;
    if (World().CheckLevelCleared()) {
        levelEndDeadline = now + 5000.0;
        AudioManager::Instance().PauseMusic();
        Player().OnLevelComplete();
    } else if (NoBallLeft()) {
        // A level that runs without any ball left: every ball was lost.
        Player().LoseLife();
    }
}

void CPhysicsController::ThreadProc()
{
    m_threadId = std::this_thread::get_id();
    const long long fixed = seed.load();
    crt::Srand(fixed >= 0 ? static_cast<uint32_t>(fixed)
                          : static_cast<uint32_t>(std::time(nullptr)));

    // A Stop before any level ran must end the wait as well.
    while (m_runFlag.load() && !World().IsLevelRunning())
        SleepMs(50);

    m_lastPassTime = Now();
    levelEndDeadline = -5.0;
    worldSpeed = 1.0;
    budget = 0.0f;
    lagPause = false;

    while (m_runFlag.load()) {
        // In-pass is raised before active is tested (see Suspend).
        m_inPass = true;
        if (!m_active.load() || g_gameEndRequest.load()) {
            m_inPass = false;
            g_frameReady = true;
            SleepMs(10);
            m_lastPassTime = Now();
            g_frameReady = true;
            continue;
        }

        ++workingPasses;
        float b = budget.load();
        if (!World().IsLevelRunning()) {
            b = 0.0f;
            lagPause = false;
            m_lastPassTime = Now();
            g_frameReady = true;
        } else if (lagPause.load()) {
            b = 0.0f;
            g_frameReady = true;
        } else {
            {
                CScopedLock scene(Engine().SceneLock());
                g_frameReady = true;
                const double deadline = levelEndDeadline.load();
                if (deadline > 0.0)
                    worldSpeed = physics_timing::WorldSpeed(deadline, m_lastPassTime);
                RunBatch(b, worldSpeed.load());
                LogPrintf("-------------------");
                LogPrintf("Physics updated: %.0f", static_cast<double>(b));
            }
            DecideLevel(Now());
        }

        // Timing.
        const double passEnd = Now();
        const double elapsed = passEnd - m_lastPassTime;
        LogPrintf("Update time: %.0f", elapsed);
        double slept = 0.0;
        const int sleep = physics_timing::SleepMs(elapsed, b);
        if (elapsed <= b) {
            const double before = Now();
            SleepMs(sleep);
            slept = Now() - before;
        }
        b = physics_timing::NextBudget(elapsed, b, slept);
        m_lastPassTime = Now();

        const physics_timing::Lag lag = physics_timing::HandleLag(
            b, lagPause.load(), g_gameTimer.SuspendCount(), g_onLagPause.load());
        if (lag.activateTimer)
            g_applicationTimer.Activate();
        if (lag.suspendTimer)
            g_applicationTimer.Suspend();
        lagPause = lag.lagPause;
        b = lag.budget;
        budget = b;

        if (physics_timing::LevelEndDue(levelEndDeadline.load(), passEnd, BonusFalling())) {
            levelEndDeadline = -5.0;
            budget = 0.0f;
            worldSpeed = 1.0;
            Player().NextLevel();
        }
        m_inPass = false;
    }
    if (lagPause.exchange(false))
        g_applicationTimer.Activate();
    m_threadId = std::thread::id{};
}

int PhysicsThreadProc()
{
    CPhysicsController::Instance().ThreadProc();
    return 0;
}

void InstallPhysicsLinks()
{
    CSubsystemLinks& links = SubsystemLinks();
    links.physicsThreadActive = [] { return CPhysicsController::Instance().IsActive(); };
    links.physicsSuspend = [] { CPhysicsController::Instance().Suspend(); };
    links.physicsActivate = [] { return CPhysicsController::Instance().Activate(); };
}
