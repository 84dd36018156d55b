#include "engine/audio_manager.h"

#include "engine/log.h"

#include <mutex>
#include <string>

namespace
{

std::atomic<AudioManager*> g_manager{nullptr};
// Guards making the manager; taken alone.
std::mutex g_makeLock;

} // namespace

AudioManager::AudioManager()
{
    LogPrintf(": Creating AudioManager...");
    std::string error;
    if (!m_device.Open(m_mixer, &error)) {
        LogPrintf("! Cannot init Bass");
        LogPrintf("- %s", error.c_str());
        return;
    }
    m_running = true;
    LogPrintf(": Created AudioManager");
}

AudioManager& AudioManager::Instance()
{
    std::lock_guard<std::mutex> guard(g_makeLock);
    static AudioManager manager;
    g_manager = &manager;
    return manager;
}

bool AudioManager::IsRunning()
{
    AudioManager* manager = g_manager.load();
    return manager && manager->m_running.load();
}

void AudioManager::Shutdown()
{
    AudioManager* manager = g_manager.load();
    if (!manager || !manager->m_running.exchange(false))
        return;
    manager->m_mixer.Stop();
    manager->m_device.Close();
}

void AudioManager::PauseOutput()
{
    if (m_running.load())
        m_mixer.Pause();
}

void AudioManager::StartOutput()
{
    if (m_running.load())
        m_mixer.Start();
}
