/*
 * Turns texel rectangles into pairs of screen-space triangles and draws them through one dynamic
 * vertex buffer. DrawQuad builds six vertices in a shared template, then either copies them into
 * the queue or draws them on the spot; Flush later walks the queue and draws neighbours of equal
 * entry together. Both paths borrow the device's stream, vertex format and clipping state between
 * SaveAndSet and Restore. CreateVertexBuffer has to succeed first, since without a device or
 * buffer nothing is drawn.
 */
#include "engine/quad_renderer.h"

#include "engine/log.h"
#include "engine/texture_manager.h"
#include "platform/gfx_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

constexpr std::uint32_t kFvf = platform::kFvfXyzRhw | platform::kFvfDiffuse | platform::kFvfTex1;
constexpr unsigned kStride = sizeof(platform::VertexTextured);

} // namespace

CQuadRenderer& CQuadRenderer::Instance()
{
    static CQuadRenderer renderer;
    return renderer;
}

CQuadRenderer::CQuadRenderer()
{
    // Two triangles: (top-left, top-right, bottom-right) and (top-left,
    // bottom-right, bottom-left).
    const float uv[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    // DrawQuad overwrites position, depth, colour and texture coordinates, but not the fourth
    // value, the rhw of 1 that goes with pre-transformed vertices; it is set only here.
    for (int i = 0; i < 6; ++i)
        m_template[i] = {0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu, uv[i][0], uv[i][1]};
}

platform::GfxResult CQuadRenderer::CreateVertexBuffer(platform::GfxDevice* device)
{
    m_device = device;
    if (!device)
        return platform::GfxResult::InvalidCall;
    return device->CreateVertexBuffer(
        kVertices * kStride, platform::kUsageWriteOnly | platform::kUsageDynamic, kFvf, m_buffer);
}

void CQuadRenderer::ReleaseVertexBuffer()
{
    m_buffer.reset();
    m_device = nullptr;
}

std::vector<CTextureEntry*> CQuadRenderer::QueuedEntries() const
{
    std::vector<CTextureEntry*> out;
    for (const QueuedQuad& q : m_queue)
        out.push_back(q.entry);
    return out;
}

void CQuadRenderer::DrawQuad(CTextureEntry* entry, float x, float y, float z, float sx, float sy,
                             float px, float py, float left, float top, float right, float bottom,
                             float angle, platform::Color colour, bool queue)
{
    // 1. Texture coordinates over the surface size.
    int width = 1, height = 1;
    // Without an entry the size stays 1 by 1, so the divisions below never divide by zero.
    if (entry)
        entry->GetSurfaceSize(width, height);
    // On a surface 64 wide, left 0 and right 32 give u from 0 to 0.5.
    const float uL = left / static_cast<float>(width), uR = right / static_cast<float>(width);
    const float vT = top / static_cast<float>(height), vB = bottom / static_cast<float>(height);
    platform::VertexTextured* v = m_template;
    v[0].u = v[3].u = uL;
    v[0].v = v[3].v = vT;
    v[1].u = uR;
    v[1].v = vT;
    v[2].u = v[4].u = uR;
    v[2].v = v[4].v = vB;
    v[5].u = uL;
    v[5].v = vB;

    // 2. Corners about the pivot, scaled, turned by -angle, moved.
    float cx[4] = {left, right, right, left};
    float cy[4] = {top, top, bottom, bottom};
    const float c = std::cos(-angle), s = std::sin(-angle);
    // With left 0, right 32, px 16, sx 2, x 100 and no angle, the left edge lands at (0 - 16) * 2
    // + 100 = 68 and the right at 132.
    for (int i = 0; i < 4; ++i) {
        float ax = (cx[i] - px) * sx, ay = (cy[i] - py) * sy;
        if (angle != 0.0f) {
            // Both results need the unturned ax and ay, so they wait in rx and ry until both are
            // done.
            const float rx = ax * c - ay * s, ry = ay * c + ax * s;
            ax = rx;
            ay = ry;
        }
        cx[i] = ax + x;
        cy[i] = ay + y;
    }
    // 3. Vertices 0 and 3 at corner 0, 1 at 1, 2 and 4 at 2, 5 at 3.
    const int corner[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) {
        v[i].x = cx[corner[i]];
        v[i].y = cy[corner[i]];
        v[i].z = z;
        v[i].color = colour;
    }

    // 4. Queue, keeping quads of one entry together (the latest first).
    if (queue) {
        QueuedQuad q;
        std::memcpy(q.vertices, m_template, sizeof m_template);
        q.entry = entry;
        // A new entry goes to the back; a known one goes in front of its first quad, so a queue of
        // A1 B1 becomes A2 A1 B1 and A still takes one run.
        auto same = std::find_if(m_queue.begin(), m_queue.end(),
                                 [entry](const QueuedQuad& e) { return e.entry == entry; });
        m_queue.insert(same, q);
        return;
    }
    if (!m_device || !m_buffer)
        return;
    SavedState saved;
    SaveAndSet(saved);
    float us, vs;
    m_device->SetTexture(0, entry ? entry->GetTextureForDraw(us, vs) : nullptr);
    void* data = nullptr;
    if (m_buffer->Lock(0, 0, &data) != platform::GfxResult::Ok) {
        LogPrintf("- Render: vertex buffer lock failed");
        Restore(saved);
        return;
    }
    std::memcpy(data, m_template, sizeof m_template);
    m_buffer->Unlock();
    if (m_device->DrawPrimitive(platform::PrimitiveType::TriangleList, 0, 2) !=
        platform::GfxResult::Ok)
        LogPrintf("- Render: drawing failed");
    Restore(saved);
}

void CQuadRenderer::SaveAndSet(SavedState& saved)
{
    m_device->GetStreamSource(0, saved.stream, saved.stride);
    m_device->GetVertexFormat(saved.fvf);
    m_device->GetRenderState(platform::RenderState::Clipping, saved.clipping);
    m_device->SetStreamSource(0, m_buffer, kStride);
    m_device->SetVertexFormat(kFvf);
    m_device->SetRenderState(platform::RenderState::Clipping, 0u);
}

// Puts back what SaveAndSet saved. The texture is not among it, so stage 0 is left empty.
void CQuadRenderer::Restore(SavedState& saved)
{
    m_device->SetTexture(0, nullptr);
    m_device->SetStreamSource(0, saved.stream, saved.stride);
    m_device->SetVertexFormat(saved.fvf);
    m_device->SetRenderState(platform::RenderState::Clipping, saved.clipping);
    saved.stream.reset();
}

// Draws `triangles` from the start of the (unlocked) buffer with the entry's
// texture; a failed draw is logged and the flush goes on.
bool CQuadRenderer::DrawRun(CTextureEntry* entry, unsigned triangles)
{
    float us, vs;
    m_device->SetTexture(0, entry->GetTextureForDraw(us, vs));
    // Counted before the result is known, so a failed draw counts too.
    ++m_lastFlushDraws;
    if (m_device->DrawPrimitive(platform::PrimitiveType::TriangleList, 0, triangles) !=
        platform::GfxResult::Ok) {
        LogPrintf("- Render: drawing failed");
        return false;
    }
    return true;
}

void CQuadRenderer::Flush()
{
    m_lastFlushDraws = 0;
    if (m_queue.empty())
        return;
    if (!m_device || !m_buffer) {
        m_queue.clear();
        return;
    }
    SavedState saved;
    SaveAndSet(saved);
    void* data = nullptr;
    if (m_buffer->Lock(0, 0, &data) != platform::GfxResult::Ok) {
        LogPrintf("- Render: vertex buffer lock failed");
        m_queue.clear();
        Restore(saved);
        return;
    }
    auto* out = static_cast<platform::VertexTextured*>(data);
    CTextureEntry* runEntry = nullptr;
    unsigned used = 0; // vertices of the current run
    // Draws the run so far and locks the buffer again for the next one;
    // false when the lock fails (the flush then ends).
    auto drawAndRelock = [&]() {
        // The buffer is unlocked before the draw reads it; used returns to 0 because the next run
        // is written from the start again.
        m_buffer->Unlock();
        if (used > 0 && runEntry)
            DrawRun(runEntry, used / 3);
        used = 0;
        if (m_buffer->Lock(0, 0, &data) != platform::GfxResult::Ok) {
            LogPrintf("- Render: vertex buffer lock failed");
            return false;
        }
        out = static_cast<platform::VertexTextured*>(data);
        return true;
    };
    bool locked = true;
    for (const QueuedQuad& q : m_queue) {
        // The 4096 vertices hold 682 quads (4092 vertices); one more would reach 4098, so it
        // starts a new run even with the same entry.
        if (q.entry != runEntry || used + 6 > kVertices) {
            // A failed relock leaves the buffer unlocked, so locked turns false, the remaining
            // quads are dropped and the Unlock after the loop is skipped.
            if (used > 0 && !(locked = drawAndRelock()))
                break;
            runEntry = q.entry;
        }
        std::memcpy(out + used, q.vertices, sizeof q.vertices);
        used += 6;
    }
    // The loop draws a run only when the next one begins, so the last run is still waiting here.
    if (locked) {
        m_buffer->Unlock();
        if (used > 0 && runEntry)
            DrawRun(runEntry, used / 3);
    }
    m_queue.clear();
    Restore(saved);
}
