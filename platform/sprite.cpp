/*
 * Draws a texture region as two screen-space triangles, with device states taken from two constant
 * tables. Begin walks the tables, saving each current value before setting its own; End writes the
 * saved values back. Draw works out the four corners on the CPU and sends them to the device at
 * once, wrapping itself in Begin and End when no bracket is open. begun_ keeps brackets from
 * nesting, since a second Begin would save the sprite's own states over the game's.
 */
#include "platform/sprite.h"

#include <cmath>

namespace platform
{

namespace
{

template <class E> constexpr std::uint32_t V(E e)
{
    return static_cast<std::uint32_t>(e);
}

struct RenderValue {
    RenderState state;
    std::uint32_t value;
};
struct StageValue {
    unsigned stage;
    StageState state;
    std::uint32_t value;
};

// What Begin sets: alpha blending, an alpha test that drops fully
// transparent texels, no culling (mirrored sprites wind the other way),
// texture x diffuse in colour and alpha, bilinear filtering clamped to the
// edge, stage 1 off.
constexpr RenderValue kRender[] = {
    {RenderState::AlphaBlendEnable, 1},
    {RenderState::SrcBlend, V(BlendFactor::SrcAlpha)},
    {RenderState::DestBlend, V(BlendFactor::InvSrcAlpha)},
    {RenderState::BlendOp, V(BlendOperation::Add)},
    {RenderState::AlphaTestEnable, 1},
    {RenderState::AlphaFunc, V(CompareFunc::Greater)},
    {RenderState::AlphaRef, 0},
    {RenderState::CullMode, V(CullMode::None)},
    {RenderState::Lighting, 0},
    {RenderState::Clipping, 1},
    {RenderState::FogEnable, 0},
    {RenderState::SpecularEnable, 0},
    {RenderState::StencilEnable, 0},
    {RenderState::FillMode, V(FillMode::Solid)},
    {RenderState::ShadeMode, V(ShadeMode::Gouraud)},
    {RenderState::DiffuseMaterialSource, V(MaterialSource::Color1)},
    {RenderState::Wrap0, 0},
    {RenderState::ColorWriteEnable, kColorWriteAll},
};

constexpr StageValue kStage[] = {
    {0, StageState::ColorOp, V(TextureOp::Modulate)},
    {0, StageState::ColorArg1, V(TextureArg::Texture)},
    {0, StageState::ColorArg2, V(TextureArg::Diffuse)},
    {0, StageState::AlphaOp, V(TextureOp::Modulate)},
    {0, StageState::AlphaArg1, V(TextureArg::Texture)},
    {0, StageState::AlphaArg2, V(TextureArg::Diffuse)},
    {0, StageState::TexCoordIndex, 0},
    {0, StageState::TextureTransformFlags, 0},
    {0, StageState::AddressU, V(TextureAddress::Clamp)},
    {0, StageState::AddressV, V(TextureAddress::Clamp)},
    {0, StageState::MagFilter, V(TextureFilter::Linear)},
    {0, StageState::MinFilter, V(TextureFilter::Linear)},
    {0, StageState::MipFilter, V(TextureFilter::None)},
    {1, StageState::ColorOp, V(TextureOp::Disable)},
    {1, StageState::AlphaOp, V(TextureOp::Disable)},
};

// SaveAndSetStates indexes savedRender_ and savedStage_ by table position, and the header fixes
// those arrays at 18 and 15. A row added to a table needs its array enlarged too, or the loops
// would write past the end.
static_assert(std::size(kRender) == 18 && std::size(kStage) == 15);

// XyzRhw marks vertices already in screen coordinates: no world, view or projection transform
// applies to them.
constexpr std::uint32_t kSpriteFvf = kFvfXyzRhw | kFvfDiffuse | kFvfTex1;

} // namespace

void Sprite::SaveAndSetStates()
{
    for (std::size_t i = 0; i < std::size(kRender); ++i) {
        savedRender_[i].state = kRender[i].state;
        device_.GetRenderState(kRender[i].state, savedRender_[i].value);
        device_.SetRenderState(kRender[i].state, kRender[i].value);
    }
    for (std::size_t i = 0; i < std::size(kStage); ++i) {
        savedStage_[i].stage = kStage[i].stage;
        savedStage_[i].state = kStage[i].state;
        device_.GetTextureStageState(kStage[i].stage, kStage[i].state, savedStage_[i].value);
        device_.SetTextureStageState(kStage[i].stage, kStage[i].state, kStage[i].value);
    }
    // Draw replaces texture 0 and the vertex format, which are not in the tables, so they are
    // saved separately.
    device_.GetTexture(0, savedTexture_);
    device_.GetVertexFormat(savedFvf_);
}

void Sprite::RestoreStates()
{
    for (const SavedRender& s : savedRender_)
        device_.SetRenderState(s.state, s.value);
    for (const SavedStage& s : savedStage_)
        device_.SetTextureStageState(s.stage, s.state, s.value);
    device_.SetTexture(0, std::move(savedTexture_));
    // Drops the sprite's reference whatever SetTexture did with its argument, so the sprite keeps
    // no texture alive between brackets.
    savedTexture_.reset();
    device_.SetVertexFormat(savedFvf_);
}

GfxResult Sprite::Begin()
{
    if (begun_ || lost_)
        return GfxResult::InvalidCall;
    SaveAndSetStates();
    begun_ = true;
    return GfxResult::Ok;
}

GfxResult Sprite::End()
{
    // lost_ is not checked here: a bracket open when the device is lost can still be closed.
    if (!begun_)
        return GfxResult::InvalidCall;
    RestoreStates();
    begun_ = false;
    return GfxResult::Ok;
}

GfxResult Sprite::Draw(const std::shared_ptr<Texture>& texture, const Rect* source,
                       const Vec2* scale, const Vec2* rotationCentre, float rotation,
                       const Vec2* translation, Color color)
{
    if (!texture)
        return GfxResult::InvalidCall;
    // Kept from before Begin sets begun_, so that only a Draw that opened the bracket closes it.
    const bool ownBegin = !begun_;
    if (ownBegin) {
        const GfxResult r = Begin();
        if (r != GfxResult::Ok)
            return r;
    }
    const float surfaceW = static_cast<float>(texture->Width());
    const float surfaceH = static_cast<float>(texture->Height());
    const Rect src = source != nullptr ? *source : Rect{0, 0, texture->Width(), texture->Height()};
    const float w = static_cast<float>(src.right - src.left);
    const float h = static_cast<float>(src.bottom - src.top);
    const Vec2 s = scale != nullptr ? *scale : Vec2{1.0f, 1.0f};
    const Vec2 c = rotationCentre != nullptr ? *rotationCentre : Vec2{};
    const Vec2 t = translation != nullptr ? *translation : Vec2{};
    const float cosA = std::cos(rotation);
    const float sinA = std::sin(rotation);

    // The centre is measured after scaling. With w = 32, h = 16, scale (2, 2), centre (32, 16),
    // translation (100, 50) and no rotation, tl lands at (100, 50) and br at (164, 82). At a
    // quarter turn (cos 0, sin 1) tl has q = (-32, -16) and lands at (116, 98).
    auto corner = [&](float px, float py) {
        const float qx = s.x * px - c.x;
        const float qy = s.y * py - c.y;
        VertexTextured v;
        v.x = t.x + c.x + qx * cosA + qy * sinA;
        v.y = t.y + c.y - qx * sinA + qy * cosA;
        v.z = 0.0f;
        v.rhw = 1.0f;
        v.color = color;
        v.u = (static_cast<float>(src.left) + px) / surfaceW;
        v.v = (static_cast<float>(src.top) + py) / surfaceH;
        return v;
    };
    const VertexTextured tl = corner(0, 0), tr = corner(w, 0), bl = corner(0, h), br = corner(w, h);
    // The triangles share the edge from tr to bl and wind the same way. The 2 passed below counts
    // triangles, not vertices.
    const VertexTextured quad[6] = {tl, tr, bl, tr, br, bl};

    device_.SetTexture(0, texture);
    device_.SetVertexFormat(kSpriteFvf);
    const GfxResult result =
        device_.DrawPrimitiveUP(PrimitiveType::TriangleList, 2, quad, sizeof(VertexTextured));
    if (ownBegin)
        End();
    return result;
}

} // namespace platform
