/*
 * Fills a DeviceState with its starting values, and records single state changes so that they can
 * be replayed on a device. Each Record call stores its value in values_ and raises the matching
 * flag; ApplyTo and Holds consult the flags first, since an entry of values_ without its flag
 * means nothing.
 */
#include "platform/gfx_state_block.h"

#include "platform/canvas.h"
#include "platform/gfx_device.h"

namespace platform
{

namespace
{
// Gives an enum's number in the 32-bit form the state arrays hold; V(CompareFunc::LessEqual) is 4.
template <class E> std::uint32_t V(E e)
{
    return static_cast<std::uint32_t>(e);
}
} // namespace

// Assigns every render and stage state there is, so it also works on an object already in use. A
// state added to either enum needs a line here, or it would keep its old value across a reset.
// Only this struct changes; no device call is made.
void DeviceState::SetDefaults()
{
    using R = RenderState;
    auto set = [this](R s, std::uint32_t v) { render[static_cast<int>(s)] = v; };
    set(R::ZEnable, 0);
    set(R::ZWriteEnable, 1);
    set(R::ZFunc, V(CompareFunc::LessEqual));
    set(R::AlphaTestEnable, 0);
    set(R::AlphaFunc, V(CompareFunc::Always));
    set(R::AlphaRef, 0);
    set(R::AlphaBlendEnable, 0);
    set(R::SrcBlend, V(BlendFactor::One));
    set(R::DestBlend, V(BlendFactor::Zero));
    set(R::BlendOp, V(BlendOperation::Add));
    set(R::DitherEnable, 0);
    set(R::Clipping, 1);
    set(R::Lighting, 1);
    set(R::ColorVertex, 1);
    set(R::DiffuseMaterialSource, V(MaterialSource::Color1));
    set(R::PointSpriteEnable, 0);
    set(R::PointScaleEnable, 0);
    set(R::PointSize, FloatBits(1.0f));
    set(R::CullMode, V(CullMode::CounterClockwise));
    set(R::FogEnable, 0);
    set(R::SpecularEnable, 0);
    set(R::StencilEnable, 0);
    set(R::FillMode, V(FillMode::Solid));
    set(R::ShadeMode, V(ShadeMode::Gouraud));
    set(R::Wrap0, 0);
    set(R::ColorWriteEnable, kColorWriteAll);

    // Only stage 0 starts enabled; a Disable operation turns stage 1 off, though its other states
    // still get values.
    for (unsigned s = 0; s < kStageCount; ++s) {
        auto& st = stage[s];
        auto put = [&st](StageState k, std::uint32_t v) { st[static_cast<int>(k)] = v; };
        put(StageState::ColorOp, V(s == 0 ? TextureOp::Modulate : TextureOp::Disable));
        put(StageState::ColorArg1, V(TextureArg::Texture));
        put(StageState::ColorArg2, V(TextureArg::Current));
        put(StageState::AlphaOp, V(s == 0 ? TextureOp::SelectArg1 : TextureOp::Disable));
        put(StageState::AlphaArg1, V(TextureArg::Texture));
        put(StageState::AlphaArg2, V(TextureArg::Current));
        put(StageState::TexCoordIndex, s);
        put(StageState::AddressU, V(TextureAddress::Wrap));
        put(StageState::AddressV, V(TextureAddress::Wrap));
        put(StageState::MagFilter, V(TextureFilter::Point));
        put(StageState::MinFilter, V(TextureFilter::Point));
        put(StageState::MipFilter, V(TextureFilter::None));
        put(StageState::TextureTransformFlags, 0);
        // Gives up this state's share of the texture, which dies here if nobody else owns it.
        texture[s].reset();
    }
    stream.reset();
    stride = 0;
    fvf = 0;
    indices.reset();
    baseVertex = 0;
    viewport = Viewport{0, 0, kCanvasWidth, kCanvasHeight, 0.0f, 1.0f};
}

void StateBlock::RecordRenderState(RenderState state, std::uint32_t value)
{
    values_.render[static_cast<int>(state)] = value;
    render_.set(static_cast<int>(state));
}

// Flags for both stages lie in one bitset, 13 per stage: AddressU (7) of stage 1 is bit 1 * 13 + 7
// = 20. ApplyTo must use the same formula. The stage must be below kStageCount, as the array
// access is not checked.
void StateBlock::RecordStageState(unsigned stage, StageState state, std::uint32_t value)
{
    values_.stage[stage][static_cast<int>(state)] = value;
    stage_.set(stage * kStageStateCount + static_cast<int>(state));
}

// A null texture is recorded too: the flag is set, so replaying unbinds the stage instead of
// leaving it alone. The block shares ownership until it dies or the stage is recorded again.
void StateBlock::RecordTexture(unsigned stage, std::shared_ptr<Texture> texture)
{
    values_.texture[stage] = std::move(texture);
    texture_.set(stage);
}

// Buffer and stride share one flag because they are replayed in a single call.
void StateBlock::RecordStream(std::shared_ptr<VertexBuffer> buffer, unsigned stride)
{
    values_.stream = std::move(buffer);
    values_.stride = stride;
    stream_ = true;
}

void StateBlock::RecordVertexFormat(std::uint32_t fvf)
{
    values_.fvf = fvf;
    fvf_ = true;
}

void StateBlock::RecordIndices(std::shared_ptr<IndexBuffer> buffer, unsigned baseVertex)
{
    values_.indices = std::move(buffer);
    values_.baseVertex = baseVertex;
    indices_ = true;
}

void StateBlock::RecordViewport(const Viewport& viewport)
{
    values_.viewport = viewport;
    viewport_ = true;
}

// Replays in a fixed order, not the order of recording: render states, then each stage's states
// and texture, then stream, format, indices and viewport. The block is unchanged and can be
// applied again.
void StateBlock::ApplyTo(GfxDevice& device) const
{
    for (int i = 0; i < kRenderStateCount; ++i) {
        if (render_.test(i))
            device.SetRenderState(static_cast<RenderState>(i), values_.render[i]);
    }
    for (unsigned s = 0; s < kStageCount; ++s) {
        for (int i = 0; i < kStageStateCount; ++i) {
            if (stage_.test(s * kStageStateCount + i))
                device.SetTextureStageState(s, static_cast<StageState>(i), values_.stage[s][i]);
        }
        if (texture_.test(s))
            device.SetTexture(s, values_.texture[s]);
    }
    if (stream_)
        device.SetStreamSource(0, values_.stream, values_.stride);
    if (fvf_)
        device.SetVertexFormat(values_.fvf);
    if (indices_)
        device.SetIndices(values_.indices, values_.baseVertex);
    if (viewport_)
        device.SetViewport(values_.viewport);
}

// Compares addresses. The flags keep a null argument from matching a slot that was never recorded.
bool StateBlock::Holds(const GpuBuffer* buffer) const
{
    return (stream_ && values_.stream.get() == buffer) ||
           (indices_ && values_.indices.get() == buffer);
}

} // namespace platform
