/*
 * Cuts a brick's picture into triangles that fly apart and fade, cuts its shadow the same way, and
 * draws both. CBrickPieces::AddPieces fills list records through CCutGrid and keeps their
 * addresses as the latest cut; CShadowPieces::AddPieces has to follow it, because it ties each
 * shadow piece to one of those records. In a frame CPiecesLayer::Draw moves the brick pieces,
 * places the shadow pieces from the new positions and the light, and renders each system from its
 * own vertex buffer. Code that needs both locks takes the brick pieces' lock first.
 */
#include "effects/pieces.h"

#include "effects/gpu_release.h"
#include "engine/clock_source.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/quad_renderer.h"
#include "engine/texture_manager.h"
#include "platform/gfx_device.h"
#include "world/light.h"
#include "zrt/crt.h"

#include <algorithm>
#include <cmath>

namespace
{

using platform::RenderState;
using platform::StageState;

// Position with rhw (16 bytes), colour (4) and one pair of texture coordinates (8) make up the 28
// bytes of kStride, so the format, the stride and the vertices written in Render have to change
// together.
constexpr std::uint32_t kFvf = platform::kFvfXyzRhw | platform::kFvfDiffuse | platform::kFvfTex1;
constexpr float kPi = 3.14159265f;

// (x, y) turned by a: (x cos a - y sin a, y cos a + x sin a).
void Rotate(float x, float y, float a, float& outX, float& outY)
{
    const float c = std::cos(a), s = std::sin(a);
    outX = x * c - y * s;
    outY = y * c + x * s;
}

std::shared_ptr<platform::Texture> TextureOf(CTextureEntry* entry, float& su, float& sv)
{
    // Render multiplies these factors into every u and v. Starting at 1 means that a null entry
    // gives no texture and unscaled coordinates.
    su = sv = 1.0f;
    return entry ? entry->GetTextureForDraw(su, sv) : nullptr;
}

} // namespace

// ---- CCutGrid

void CCutGrid::Reset()
{
    const float d = hi - lo;
    const float frac[5] = {0.0f, 0.125f, 0.375f, 0.625f, 1.0f};
    // u covers lo..hi while s keeps the plain fractions: with lo 0.25 and hi 0.5, row 1 gets u
    // 0.25, 0.28125, 0.34375, 0.40625, 0.5 against s 0, 0.125, 0.375, 0.625, 1.
    const float uRow[5] = {lo, lo + d / 8, lo + 3 * d / 8, lo + 5 * d / 8, hi};
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 5; ++k) {
            const int i = row * 5 + k;
            u[i] = uRow[k];
            s[i] = frac[k];
            v[i] = row == 0 ? 0.0f : row == 2 ? 1.0f : frac[k];
        }
}

void CCutGrid::Triangle(int n, float cx, float cy, float cz, CPieceVertex out[3]) const
{
    // j is the first point of the cell in its upper row. n / 8 steps over the last point of row 0,
    // which has no right neighbour: n 7 gives 3, n 8 gives 5. The largest n, 15, gives 8 and uses
    // points 8, 13 and 9; n 16 would already ask for point 15, past the arrays.
    const int j = n / 2 + n / 8;
    int points[3];
    // The odd and the even triangle of a cell share the edge from j + 5 to j + 1, so together they
    // cover it without a gap.
    if (n % 2 == 1) {
        points[0] = j;
        points[1] = j + 5;
        points[2] = j + 1;
    } else {
        points[0] = j + 5;
        points[1] = j + 1;
        points[2] = j + 6;
    }
    for (int k = 0; k < 3; ++k) {
        const int p = points[k];
        // Positions come from the point's place on the brick (0..1), not from
        // its texture u: a frame of an animated strip covers the whole brick.
        float rx, ry;
        // The offset from the brick's middle is turned before the centre is added, so the brick
        // turns about its own centre. With width 40, height 20 and angle 0, point 0 lands at (cx -
        // 20, cy - 10).
        Rotate(width * s[p] - width / 2, height * v[p] - height / 2, -angle, rx, ry);
        out[k] = {cx + rx, cy + ry, cz, u[p], v[p]};
    }
}

// ---- CPieceBuffer

template <class R> CPieceBuffer<R>::CPieceBuffer(unsigned capacity) : m_capacity(capacity) {}

template <class R> CPieceBuffer<R>::~CPieceBuffer()
{
    // The buffer goes to the release queue, which CPiecesLayer::Draw drains in the frame, instead
    // of being dropped here.
    QueueBufferRelease(std::move(m_buffer));
}

// Moves a spare node into the list, making one only if none is left. Splicing leaves every other
// record at its address, which m_cut and CShadowPiece::follows depend on.
template <class R> R& CPieceBuffer<R>::Insert(const R& piece)
{
    auto same = std::find_if(m_pieces.begin(), m_pieces.end(),
                             [&piece](const R& p) { return p.texture == piece.texture; });
    if (m_spare.empty())
        m_spare.emplace_back();
    // For a new texture same is the end iterator and the node is appended. Either way it lands
    // just before same, where prev finds it.
    m_pieces.splice(same, m_spare, m_spare.begin());
    auto placed = std::prev(same);
    *placed = piece;
    return *placed;
}

template <class R> void CPieceBuffer<R>::DropDead()
{
    for (auto it = m_pieces.begin(); it != m_pieces.end();) {
        // Taken before the splice: afterwards it belongs to m_spare, and stepping on from it would
        // walk that list.
        auto next = std::next(it);
        if (it->dead)
            m_spare.splice(m_spare.end(), m_pieces, it);
        it = next;
    }
}

template <class R> void CPieceBuffer<R>::EmptyList()
{
    m_spare.splice(m_spare.end(), m_pieces);
}

// Leaves m_buffer null, which is what ResetBuffer and Render test before making a new one. While
// lost is set, Render returns before it would try.
template <class R> void CPieceBuffer<R>::ReleaseBuffer(bool lost)
{
    QueueBufferRelease(std::move(m_buffer));
    m_buffer.reset();
    m_lost = lost;
}

// A failed creation here is not final: m_buffer stays null and the next Render with pieces to draw
// tries again.
template <class R> void CPieceBuffer<R>::ResetBuffer(platform::GfxDevice* device)
{
    m_lost = false;
    if (!m_buffer)
        MakeBuffer(device);
}

template <class R> bool CPieceBuffer<R>::MakeBuffer(platform::GfxDevice* device)
{
    if (!device)
        return false;
    if (device->CreateVertexBuffer(m_capacity * kStride,
                                   platform::kUsageWriteOnly | platform::kUsageDynamic, kFvf,
                                   m_buffer) != platform::GfxResult::Ok) {
        m_buffer.reset();
        return false;
    }
    return true;
}

// Copies the pieces in list order into the buffer and draws it whenever the texture changes or the
// next piece would not fit. The callers hold the system's lock throughout, since a cut on another
// thread changes the same list.
template <class R> void CPieceBuffer<R>::Render(platform::GfxDevice* device)
{
    m_lastDraws = 0;
    if (m_pieces.empty() || !device || m_lost)
        return;
    if (!m_buffer && !MakeBuffer(device))
        return;

    // Begin: the state this render needs, saving what it changes.
    device->SetRenderState(RenderState::Lighting, 0u);
    device->SetRenderState(RenderState::ZWriteEnable, 0u);
    device->SetRenderState(RenderState::PointSpriteEnable, 0u);
    std::uint32_t src = 0, dest = 0, op = 0, arg1 = 0, arg2 = 0;
    device->GetRenderState(RenderState::SrcBlend, src);
    device->GetRenderState(RenderState::DestBlend, dest);
    device->SetRenderState(RenderState::SrcBlend, platform::BlendFactor::SrcAlpha);
    device->SetRenderState(RenderState::DestBlend, platform::BlendFactor::InvSrcAlpha);
    device->GetTextureStageState(0, StageState::ColorOp, op);
    device->GetTextureStageState(0, StageState::ColorArg1, arg1);
    device->GetTextureStageState(0, StageState::ColorArg2, arg2);
    device->SetTextureStageState(0, StageState::ColorOp, platform::TextureOp::Modulate);
    device->SetTextureStageState(0, StageState::ColorArg1, platform::TextureArg::Texture);
    device->SetTextureStageState(0, StageState::ColorArg2, platform::TextureArg::Diffuse);
    std::shared_ptr<platform::VertexBuffer> stream;
    unsigned stride = 0;
    std::uint32_t fvf = 0;
    device->GetStreamSource(0, stream, stride);
    device->GetVertexFormat(fvf);
    device->SetStreamSource(0, m_buffer, kStride);
    device->SetVertexFormat(kFvf);

    float su = 1, sv = 1;
    // The list is not empty here, and starting with the first piece's texture keeps that piece
    // from counting as a texture change.
    CTextureEntry* current = m_pieces.front().texture;
    void* data = nullptr;
    // Discarding the old contents lets each batch be written from vertex 0 again.
    bool ok = m_buffer->Lock(0, 0, &data, platform::kLockDiscard) == platform::GfxResult::Ok;
    if (ok)
        device->SetTexture(0, TextureOf(current, su, sv));
    unsigned count = 0;
    auto* out = static_cast<platform::VertexTextured*>(data);
    for (auto it = m_pieces.begin(); ok && it != m_pieces.end(); ++it) {
        // A piece is never split between two draws: with a capacity of 4096 a batch ends at 4095
        // vertices, or 1365 pieces, because 4095 + 3 is over the limit.
        if (it->texture != current || count + 3 > m_capacity) {
            m_buffer->Unlock();
            ok = device->DrawPrimitive(platform::PrimitiveType::TriangleList, 0, count / 3) ==
                 platform::GfxResult::Ok;
            ++m_lastDraws;
            ok = ok &&
                 m_buffer->Lock(0, 0, &data, platform::kLockDiscard) == platform::GfxResult::Ok;
            if (!ok)
                break;
            out = static_cast<platform::VertexTextured*>(data);
            current = it->texture;
            device->SetTexture(0, TextureOf(current, su, sv));
            count = 0;
        }
        // Positions are already in screen space, hence rhw 1. The factors su and sv belong to the
        // current texture, so they are fetched anew at each change of texture.
        for (const CPieceVertex& v : it->vertices)
            out[count++] = {v.x, v.y, v.z, 1.0f, it->colour, v.u * su, v.v * sv};
    }
    if (ok) {
        m_buffer->Unlock();
        if (count > 0) {
            device->DrawPrimitive(platform::PrimitiveType::TriangleList, 0, count / 3);
            ++m_lastDraws;
        }
    } else {
        // After a failed draw or lock the buffer is usually unlocked already, so this asks first.
        // The device state below is restored on this path too.
        if (m_buffer->IsLocked())
            m_buffer->Unlock();
        LogPrintf("- Render: piece drawing failed");
    }

    device->SetTexture(0, nullptr);
    device->SetStreamSource(0, stream, stride);
    device->SetVertexFormat(fvf);
    device->SetRenderState(RenderState::SrcBlend, src);
    device->SetRenderState(RenderState::DestBlend, dest);
    device->SetTextureStageState(0, StageState::ColorOp, op);
    device->SetTextureStageState(0, StageState::ColorArg1, arg1);
    device->SetTextureStageState(0, StageState::ColorArg2, arg2);
}

// The member bodies live in this .cpp, so a buffer of another record type needs its own line here
// to link.
template class CPieceBuffer<CPiece>;
template class CPieceBuffer<CShadowPiece>;

// ---- CBrickPieces

CBrickPieces::CBrickPieces(unsigned capacity, int layerIn)
    : CPieceBuffer<CPiece>(capacity), m_clock(&ApplicationClock())
{
    m_last = std::floor(m_clock->GetTime());
    layer = layerIn;
    Engine().AddDrawable(this);
}

CBrickPieces::~CBrickPieces()
{
    Engine().RemoveDrawable(this);
}

double CBrickPieces::Now() const
{
    return m_clock->GetTime();
}

void CBrickPieces::SetClock(const CClock* clock)
{
    CScopedLock guard(m_lock);
    m_clock = clock ? clock : &ApplicationClock();
    // Without this the next Update would move the pieces by the difference between the two clocks.
    m_last = std::floor(m_clock->GetTime());
}

int CBrickPieces::Count()
{
    CScopedLock guard(m_lock);
    return static_cast<int>(m_pieces.size());
}

void CBrickPieces::ForgetCut()
{
    // With m_cut empty CShadowPieces::AddPieces adds nothing until the next cut; the pieces
    // already flying are not touched.
    CScopedLock guard(m_lock);
    m_cut.clear();
}

void CBrickPieces::AddPieces(int count, float x, float y, float z)
{
    CScopedLock guard(m_lock);
    grid.Reset();
    // The old addresses go before Insert can reuse their nodes. Nodes are kept until the system
    // dies, so an address in m_cut can still be read after its piece has died.
    m_cut.clear();
    const float baseX = -90.0f, baseY = 0.0f;
    // The grid has sixteen triangles; asking for more would read past it.
    if (count > kPiecesPerCut) {
        LogPrintf(" - Brick destruction effect: too many pieces");
        count = kPiecesPerCut;
    }
    const double now = Now();
    for (int n = 0; n < count; ++n) {
        CPiece p{};
        p.x = x;
        p.y = y;
        p.z = z;
        p.birth = now;
        p.colour = 0xFFFFFFFFu;
        p.texture = texture;
        grid.Triangle(n, x, y, z, p.vertices);
        // One of 36 directions, 10 degrees apart, and a factor from 0.3 to 0.99 applied to a
        // length of 90: speeds run from 27 to about 89 units per second.
        const float a = static_cast<float>(crt::Rand() % 36) * 10.0f * kPi / 180.0f;
        const float f = static_cast<float>(crt::Rand() % 70) / 100.0f + 0.3f;
        float rx, ry;
        Rotate(baseX, baseY, a, rx, ry);
        p.vx = f * rx;
        p.vy = f * ry;
        p.vz = 0;
        // Whole steps above lifeMin: with 900 and 1000, a draw of 50 gives 950. When lifeMax is
        // the larger it is never quite reached.
        p.life = lifeMin +
                 std::trunc(static_cast<float>(crt::Rand() % 100) / 100.0f * (lifeMax - lifeMin));
        // m_cut keeps the triangle order, entry n for triangle n, which the list does not, as
        // Insert puts newer pieces of a texture first. The shadow pieces pair up by this index.
        m_cut.push_back(&Insert(p));
    }
}

void CBrickPieces::Update()
{
    CScopedLock guard(m_lock);
    DropDead();
    const double now = m_clock->GetTime();
    m_dt = (now - m_last) / 1000.0;
    m_last = std::floor(now);
    const float dt = static_cast<float>(m_dt);
    for (CPiece& p : m_pieces) {
        const double age = now - p.birth;
        // A life of 0 counts as fully aged, which avoids the division. With life 1000 and age 250,
        // t is 0.25 and alpha 191.
        const double t = p.life > 0 ? age / p.life : 1.0;
        const double alpha = std::clamp(255.0 - t * 255.0, 0.0, 255.0);
        p.colour = (static_cast<std::uint32_t>(alpha) << 24) | 0x00FFFFFFu;
        const float mx = p.vx * dt, my = p.vy * dt, mz = p.vz * dt;
        p.x += mx;
        p.y += my;
        p.z += mz;
        // The corners hold absolute positions, so they take the same step as the centre; the piece
        // does not spin or change shape.
        for (CPieceVertex& v : p.vertices) {
            v.x += mx;
            v.y += my;
            v.z += mz;
        }
        if (!(age < p.life))
            p.dead = true;
    }
    // Pieces that ran out in this very update go now, so the render after it does not see them.
    DropDead();
}

void CBrickPieces::Empty()
{
    CScopedLock guard(m_lock);
    // Called with the brick lock held, so the shadow lock comes second as everywhere else. Left in
    // place, the shadow pieces would follow records that the next cut fills with other pieces.
    if (m_shadows)
        m_shadows->Empty();
    EmptyList();
    m_cut.clear();
}

void CBrickPieces::Draw()
{
    CScopedLock guard(m_lock);
    // Update takes m_lock again, so the lock must allow the same thread to enter twice.
    Update();
    Render(Engine().Device());
}

void CBrickPieces::OnLostDevice()
{
    CScopedLock guard(m_lock);
    ReleaseBuffer(true);
    // Drained at once, not at the next frame, so that the buffer is let go before the device is
    // reset.
    DrainBufferReleases();
}

void CBrickPieces::OnResetDevice(platform::GfxDevice* device)
{
    CScopedLock guard(m_lock);
    ResetBuffer(device);
}

// ---- CShadowPieces

CShadowPieces::CShadowPieces(CBrickPieces* bricks, unsigned capacity, int layerIn)
    : CPieceBuffer<CShadowPiece>(capacity), m_bricks(bricks)
{
    layer = layerIn;
    Engine().AddDrawable(this);
    // Lets CBrickPieces::Empty reach these pieces.
    if (m_bricks)
        m_bricks->SetShadows(this);
}

// Unhooks itself under the brick lock, so that CBrickPieces::Empty cannot be using the pointer
// meanwhile. The brick system has to outlive this one.
CShadowPieces::~CShadowPieces()
{
    Engine().RemoveDrawable(this);
    if (m_bricks) {
        CScopedLock guard(m_bricks->Lock());
        m_bricks->SetShadows(nullptr);
    }
}

int CShadowPieces::Count()
{
    CScopedLock guard(m_lock);
    return static_cast<int>(m_pieces.size());
}

// Copies the light once per pass, so that all pieces of the pass are placed by the same values.
void CShadowPieces::ReadLight()
{
    const CLightManager& light = CLightManager::Instance();
    m_light.mode = light.GetType();
    m_light.x = light.X();
    m_light.y = light.Y();
    m_light.z = light.Z();
    m_light.intensity = light.Intensity();
    // A light at height 0 or below pushes nothing (never an infinity).
    m_light.factor = m_light.mode == CLightManager::kPoint ? light.PointFactor() : 0.0f;
}

void CShadowPieces::Follow(CShadowPiece& piece) const
{
    const CPiece& brick = *piece.follows;
    // The alpha byte scaled by the intensity and kept within 0..255, so a
    // bright light cannot wrap it or spill into the red byte.
    const double scaled = std::trunc(static_cast<double>(brick.colour >> 24) * m_light.intensity);
    const auto alpha = static_cast<std::uint32_t>(std::clamp(scaled, 0.0, 255.0));
    piece.colour = (alpha << 24) | (brick.colour & 0x00FFFFFFu);
    float x = brick.x, y = brick.y;
    // A point light pushes the shadow away in proportion to the distance: brick x 300, light x 100
    // and factor 0.1 give 320. A directional light's x and y are the shift itself; in other modes
    // the shadow stays at the brick piece's place.
    if (m_light.mode == CLightManager::kPoint) {
        x += (x - m_light.x) * m_light.factor;
        y += (y - m_light.y) * m_light.factor;
    } else if (m_light.mode == CLightManager::kDirectional) {
        x += m_light.x;
        y += m_light.y;
    }
    piece.x = x;
    piece.y = y;
    piece.z = 0.5f;
    for (int k = 0; k < 3; ++k) {
        piece.vertices[k].x = piece.offsets[k].x + x;
        piece.vertices[k].y = piece.offsets[k].y + y;
        piece.vertices[k].z = 0.5f;
    }
}

// Uses whatever cut is the latest. A caller that wants the shadow of its own cut holds the brick
// lock over both AddPieces calls, or another thread's cut could come between.
void CShadowPieces::AddPieces(int count, float x, float y, float z)
{
    if (!m_bricks)
        return;
    CScopedLock bricks(m_bricks->Lock());
    CScopedLock guard(m_lock);
    grid.Reset();
    ReadLight();
    const std::vector<CPiece*>& cut = m_bricks->LatestCut();
    const double now = m_bricks->Now();
    std::size_t index = 0;
    // The latest cut holds at most sixteen pieces, so n stays within the grid however large count
    // is.
    for (int n = 0; n < count && index < cut.size(); ++n) {
        CShadowPiece p{};
        p.x = x;
        p.y = y;
        p.z = z;
        p.birth = now;
        p.colour = 0xFFFFFFFFu;
        p.texture = texture;
        // Cut around the origin, so the corners are plain offsets that Follow can add to any
        // position.
        grid.Triangle(n, 0.0f, 0.0f, 0.0f, p.vertices);
        const CPiece* brick = cut[index++];
        p.follows = brick;
        p.life = brick->life - 5.0f;
        p.dead = brick->dead;
        // Sharing the brick piece's birth makes both ages equal, even if the shadow is cut later.
        p.birth = brick->birth;
        p.vx = brick->vx;
        p.vy = brick->vy;
        p.vz = brick->vz;
        for (int k = 0; k < 3; ++k)
            p.offsets[k] = {p.vertices[k].x, p.vertices[k].y, p.vertices[k].z};
        // Places the piece now, so that a render before the next Update already finds it right.
        Follow(p);
        Insert(p);
    }
}

// Positions are worked out anew from the brick pieces each time, not moved by velocity. Must not
// be entered with only m_lock held, as that would reverse the lock order.
void CShadowPieces::Update()
{
    if (!m_bricks)
        return;
    CScopedLock bricks(m_bricks->Lock());
    CScopedLock guard(m_lock);
    DropDead();
    ReadLight();
    const double now = m_bricks->Now();
    for (CShadowPiece& p : m_pieces) {
        if (p.dead)
            continue;
        // A shadow piece dies 5 ms before its brick piece, so it never reads
        // one that is gone.
        if (!(now - p.birth < p.life)) {
            p.dead = true;
            continue;
        }
        Follow(p);
    }
    DropDead();
}

void CShadowPieces::Empty()
{
    CScopedLock guard(m_lock);
    EmptyList();
}

void CShadowPieces::Draw()
{
    // The update takes the brick pieces' lock before this one.
    Update();
    CScopedLock guard(m_lock);
    Render(Engine().Device());
}

void CShadowPieces::OnLostDevice()
{
    CScopedLock guard(m_lock);
    ReleaseBuffer(true);
    DrainBufferReleases();
}

void CShadowPieces::OnResetDevice(platform::GfxDevice* device)
{
    CScopedLock guard(m_lock);
    ResetBuffer(device);
}

// ---- CPiecesLayer

CPiecesLayer::CPiecesLayer(CBrickPieces* bricks, CShadowPieces* shadows)
    : m_bricks(bricks), m_shadows(shadows)
{
    layer = kLayer;
    Engine().AddDrawable(this);
}

CPiecesLayer::~CPiecesLayer()
{
    Engine().RemoveDrawable(this);
}

void CPiecesLayer::Draw()
{
    // Buffers of systems that died since the last frame.
    DrainBufferReleases();
    // The shadows queued at layer 15 go first, so that the depth they write
    // keeps the shadow pieces from darkening them again.
    CQuadRenderer::Instance().Flush();
    platform::GfxDevice* device = Engine().Device();
    // The brick pieces move first; otherwise the shadows would trail them by a frame.
    if (m_bricks)
        m_bricks->Update();
    if (m_shadows) {
        m_shadows->Update();
        // Taken after Update has returned and released before the brick lock is wanted below,
        // which keeps the lock order.
        CScopedLock guard(m_shadows->Lock());
        m_shadows->Render(device);
    }
    if (device) {
        // The shadow pieces still need the depth test, so this cannot move above their render.
        device->SetRenderState(RenderState::ZEnable, 0u);
        device->SetRenderState(RenderState::AlphaTestEnable, 0u);
    }
    if (m_bricks) {
        CScopedLock guard(m_bricks->Lock());
        m_bricks->Render(device);
    }
}
