#include "engine/quad_renderer.h"

#include "platform/gfx_device.h"

namespace
{

constexpr std::size_t kVertices = 4096;
constexpr std::uint32_t kFvf = platform::kFvfXyzRhw | platform::kFvfDiffuse | platform::kFvfTex1;

} // namespace

CQuadRenderer& CQuadRenderer::Instance()
{
    static CQuadRenderer renderer;
    return renderer;
}

platform::GfxResult CQuadRenderer::CreateVertexBuffer(platform::GfxDevice* device)
{
    m_device = device;
    if (!device)
        return platform::GfxResult::InvalidCall;
    return device->CreateVertexBuffer(kVertices * sizeof(platform::VertexTextured),
                                      platform::kUsageWriteOnly | platform::kUsageDynamic, kFvf,
                                      m_buffer);
}

void CQuadRenderer::ReleaseVertexBuffer()
{
    m_buffer.reset();
    m_device = nullptr;
}
