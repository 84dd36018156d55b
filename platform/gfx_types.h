// Values shared by the graphics device, its resources and the sprite: result
// codes, render and texture-stage states with their value sets, vertex
// formats, primitive types, lock and clear flags, the viewport.
//
// The device keeps the fixed-function model the game's drawing code was
// written for: persistent states set one at a time, pre-transformed vertices
// in canvas pixels, one texture stage that combines texture and vertex colour.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

namespace platform
{

// 0xAARRGGBB, as vertex colours, clear colours and texels are written.
using Color = std::uint32_t;

enum class GfxResult {
    Ok,
    DeviceLost,       // the window is minimised; drawing is discarded
    DeviceNotReset,   // the window is back; Reset() must run before drawing resumes
    InvalidCall,      // bad arguments or a call out of order
    OutOfMemory,      // an image too large to decode or to become a texture
    OutOfVideoMemory, // the memory of a texture's pixels cannot be had
    InvalidData,      // an image that cannot be decoded
    NotAvailable,
};

const char* GfxResultName(GfxResult result);
inline bool Succeeded(GfxResult r)
{
    return r == GfxResult::Ok;
}

enum class RenderState : std::uint8_t {
    ZEnable,
    ZWriteEnable,
    ZFunc,
    AlphaTestEnable,
    AlphaFunc,
    AlphaRef, // 0..255
    AlphaBlendEnable,
    SrcBlend,
    DestBlend,
    BlendOp,
    DitherEnable,
    Clipping,
    Lighting,
    ColorVertex,
    DiffuseMaterialSource,
    PointSpriteEnable,
    PointScaleEnable,
    PointSize, // a float's bits (FloatBits)
    CullMode,
    FogEnable,
    SpecularEnable,
    StencilEnable,
    FillMode,
    ShadeMode,
    Wrap0,
    ColorWriteEnable, // ColorWrite bits
    Count
};
inline constexpr int kRenderStateCount = static_cast<int>(RenderState::Count);

enum class CompareFunc : std::uint32_t {
    Never = 1,
    Less,
    Equal,
    LessEqual,
    Greater,
    NotEqual,
    GreaterEqual,
    Always
};
enum class BlendFactor : std::uint32_t {
    Zero = 1,
    One,
    SrcColor,
    InvSrcColor,
    SrcAlpha,
    InvSrcAlpha,
    DestAlpha,
    InvDestAlpha,
    DestColor,
    InvDestColor
};
enum class BlendOperation : std::uint32_t { Add = 1, Subtract, RevSubtract, Min, Max };
enum class CullMode : std::uint32_t { None = 1, Clockwise, CounterClockwise };
enum class FillMode : std::uint32_t { Point = 1, Wireframe, Solid };
enum class ShadeMode : std::uint32_t { Flat = 1, Gouraud };
enum class MaterialSource : std::uint32_t { Material = 0, Color1, Color2 };
enum ColorWrite : std::uint32_t {
    kColorWriteRed = 1,
    kColorWriteGreen = 2,
    kColorWriteBlue = 4,
    kColorWriteAlpha = 8,
    kColorWriteAll = 15
};

// Point sizes travel through the 32-bit state value as a float's bits.
inline std::uint32_t FloatBits(float f)
{
    return std::bit_cast<std::uint32_t>(f);
}
inline float BitsFloat(std::uint32_t u)
{
    return std::bit_cast<float>(u);
}

enum class StageState : std::uint8_t {
    ColorOp,
    ColorArg1,
    ColorArg2,
    AlphaOp,
    AlphaArg1,
    AlphaArg2,
    TexCoordIndex,
    AddressU,
    AddressV,
    MagFilter,
    MinFilter,
    MipFilter,
    TextureTransformFlags,
    Count
};
inline constexpr int kStageStateCount = static_cast<int>(StageState::Count);
inline constexpr int kStageCount = 2;

enum class TextureOp : std::uint32_t { Disable = 1, SelectArg1, SelectArg2, Modulate };
enum class TextureArg : std::uint32_t { Diffuse = 0, Current, Texture };
enum class TextureFilter : std::uint32_t { None = 0, Point, Linear };
enum class TextureAddress : std::uint32_t { Wrap = 1, Mirror, Clamp };

// Vertex format bits. Every format starts with x, y, z, rhw (pre-transformed:
// canvas pixels, depth 0..1, rhw 1), then an ARGB colour, then one u, v pair.
enum VertexFormat : std::uint32_t {
    kFvfXyzRhw = 0x004,
    kFvfDiffuse = 0x040,
    kFvfTex1 = 0x100,
};
// Bytes per vertex of a format (0 for formats without kFvfXyzRhw).
unsigned VertexFormatSize(std::uint32_t fvf);

enum class PrimitiveType : std::uint8_t { PointList, TriangleList };

enum LockFlags : std::uint32_t {
    kLockDiscard = 0x2000,
    kLockNoOverwrite = 0x1000,
    kLockReadOnly = 0x10,
};

enum ClearFlags : std::uint32_t {
    kClearTarget = 1,
    kClearZBuffer = 2,
};

enum BufferUsage : std::uint32_t {
    kUsageWriteOnly = 0x8,
    kUsageDynamic = 0x200,
    kUsagePoints = 0x40,
};

// Canvas pixels, y downwards. With pre-transformed vertices a viewport only
// limits where pixels land; it never moves or scales anything.
struct Viewport {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

// The first two pre-transformed layouts the game draws with.
struct VertexColored { // kFvfXyzRhw | kFvfDiffuse, 20 bytes
    float x, y, z, rhw;
    Color color;
};
struct VertexTextured { // kFvfXyzRhw | kFvfDiffuse | kFvfTex1, 28 bytes
    float x, y, z, rhw;
    Color color;
    float u, v;
};
static_assert(sizeof(VertexColored) == 20 && sizeof(VertexTextured) == 28);

template <class E>
concept StateEnum = std::is_enum_v<E>;

} // namespace platform
