#include "frontend/cursor.h"

#include "engine/engine.h"
#include "engine/texture.h"
#include "platform/window.h"

#include <cstdlib>
#include <mutex>

namespace
{
std::mutex g_instanceLock; // guards g_cursor's making and deleting; taken alone
// Deleted by DestroyInstance, which the first making registers to run at
// exit: after the engine was made, so before the engine goes.
CCursor* g_cursor = nullptr;
} // namespace

CCursor& CCursor::CreateInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (!g_cursor) {
        g_cursor = new CCursor;
        static const bool registered = std::atexit(&CCursor::DestroyInstance) == 0;
        (void)registered;
    }
    return *g_cursor;
}

bool CCursor::Exists()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    return g_cursor != nullptr;
}

void CCursor::DestroyInstance()
{
    CCursor* gone;
    {
        std::lock_guard<std::mutex> guard(g_instanceLock);
        gone = g_cursor;
        g_cursor = nullptr;
    }
    delete gone;
}

CCursor::CCursor()
{
    layer = kLayer;
    Engine().AddDrawable(this);
}

CCursor::~CCursor()
{
    Engine().RemoveDrawable(this);
    m_texture.reset();
}

void CCursor::SetTexture(const std::string& name)
{
    CTexture* declared = Engine().FindTexture(name);
    if (!declared)
        return;
    m_texture = declared->Clone();
}

void CCursor::ClearTexture()
{
    m_texture.reset();
}

void CCursor::Draw()
{
    if (!m_texture)
        return;
    int x = 0, y = 0;
    if (platform::Window* window = Engine().Window())
        window->GetCursorPos(x, y);
    m_texture->Draw(x, y, 0.0f, nullptr, 0xFFFFFFFFu, nullptr, false);
}
