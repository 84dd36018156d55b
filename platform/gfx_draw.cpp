// The device's draw path: turning the recorded states into GL state just
// before a draw, binding (and uploading) textures, and the draws themselves.
#include "platform/gfx_device.h"

#include "platform/canvas.h"

namespace platform
{

namespace
{

// Maps a recorded compare value to GL through a table indexed by the value itself: 4 gives
// GL_LEQUAL, 8 gives GL_ALWAYS. Slot 0 and anything past the table, such as 9, also become
// GL_ALWAYS, so an unknown value lets pixels through rather than hiding them. Depth and alpha
// tests share this table.
GLenum GlCompareFunc(std::uint32_t f)
{
    static constexpr GLenum kMap[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                      GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return f < sizeof kMap / sizeof kMap[0] ? kMap[f] : GL_ALWAYS;
}

// Same table scheme for blend factors. The common alpha blend is 5 with 6, giving GL_SRC_ALPHA and
// GL_ONE_MINUS_SRC_ALPHA. Slot 0 and values from 11 up fall back to GL_ONE. The order of the
// entries is the mapping, so an inserted entry would shift all those after it.
GLenum GlBlendFactor(std::uint32_t f)
{
    static constexpr GLenum kMap[] = {GL_ONE,
                                      GL_ZERO,
                                      GL_ONE,
                                      GL_SRC_COLOR,
                                      GL_ONE_MINUS_SRC_COLOR,
                                      GL_SRC_ALPHA,
                                      GL_ONE_MINUS_SRC_ALPHA,
                                      GL_DST_ALPHA,
                                      GL_ONE_MINUS_DST_ALPHA,
                                      GL_DST_COLOR,
                                      GL_ONE_MINUS_DST_COLOR};
    return f < sizeof kMap / sizeof kMap[0] ? kMap[f] : GL_ONE;
}

// Values 0, 1 and anything above 5 add. Value 2 computes source minus destination and 3
// destination minus source; the two are easy to swap by mistake.
GLenum GlBlendEquation(std::uint32_t op)
{
    static constexpr GLenum kMap[] = {
        GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    return op < sizeof kMap / sizeof kMap[0] ? kMap[op] : GL_FUNC_ADD;
}

// Turns a texture argument into a combiner source. Current and any unknown value leave the switch
// and share the final return.
GLint GlSource(std::uint32_t arg)
{
    switch (static_cast<TextureArg>(arg)) {
    case TextureArg::Texture:
        return GL_TEXTURE;
    case TextureArg::Diffuse:
        return GL_PRIMARY_COLOR;
    case TextureArg::Current:
        break;
    }
    return GL_PREVIOUS; // at stage 0 the previous stage is the vertex colour
}

// Anything but Linear samples the nearest texel. No mipmap filter is ever returned, which fits
// textures that have a single level.
GLint GlFilter(std::uint32_t f)
{
    return static_cast<TextureFilter>(f) == TextureFilter::Linear ? GL_LINEAR : GL_NEAREST;
}

// Unknown address modes repeat, like Wrap.
GLint GlWrap(std::uint32_t a)
{
    switch (static_cast<TextureAddress>(a)) {
    case TextureAddress::Clamp:
        return GL_CLAMP_TO_EDGE; // never GL_CLAMP: it bleeds the border
    case TextureAddress::Mirror:
        return GL_MIRRORED_REPEAT;
    case TextureAddress::Wrap:
        break;
    }
    return GL_REPEAT;
}

// Makes the GL call only. The caller compares with the shadow first and must update it afterwards,
// or a later sync will skip a change that is needed.
void SetEnabled(const GlApi& gl, GLenum cap, bool on)
{
    if (on)
        gl.Enable(cap);
    else
        gl.Disable(cap);
}

// Every type other than PointList is drawn as separate triangles. VerticesFor makes the same
// split, so a new primitive type has to be added to both.
GLenum GlPrimitive(PrimitiveType type)
{
    return type == PrimitiveType::PointList ? GL_POINTS : GL_TRIANGLES;
}

// Gives the number of vertices, or of indices in an indexed draw, that a primitive count uses: 10
// points need 10, 10 triangles need 30.
unsigned VerticesFor(PrimitiveType type, unsigned count)
{
    return type == PrimitiveType::PointList ? count : count * 3;
}

// The texture environment key for the usual texture x diffuse in both colour
// and alpha, which plain GL_MODULATE does; every other combination goes
// through GL_COMBINE.
constexpr std::uint64_t kModulateKey = 1;

} // namespace

// Limits drawing to the recorded viewport by means of the scissor box.
void GfxDevice::SyncScissor()
{
    const Viewport& v = state_.viewport;
    // The viewport counts y from the top of the canvas, the GL scissor from the bottom, so the box
    // starts at the viewport's lower edge. On the 768-line canvas, y 100 with height 200 gives 768
    // - 300 = 468; the full canvas gives 0.
    const int box[4] = {static_cast<int>(v.x), kCanvasHeight - static_cast<int>(v.y + v.height),
                        static_cast<int>(v.width), static_cast<int>(v.height)};
    // The shadow starts at -1 in all four places, which no rectangle inside the canvas can match,
    // so the first sync sends its box.
    int* s = gl_state_.scissor;
    if (s[0] != box[0] || s[1] != box[1] || s[2] != box[2] || s[3] != box[3]) {
        gl_.Scissor(box[0], box[1], box[2], box[3]);
        std::copy(box, box + 4, s);
    }
}

// Only whether a depth surface is set matters here: whichever one it is, the same renderbuffer
// depthRb_ is attached, and name 0 detaches it. Swapping one surface for another therefore makes
// no GL call. The attachment has its own valid flag, separate from that of the rest of the shadow.
void GfxDevice::SyncDepthAttachment()
{
    const bool attach = depth_ != nullptr;
    if (gl_state_.depthAttachmentValid && gl_state_.depthAttached == attach)
        return;
    gl_.FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                   attach ? depthRb_ : 0);
    gl_state_.depthAttached = attach;
    gl_state_.depthAttachmentValid = true;
}

// Makes the texture current in GL, uploads its pixels if they changed, then brings its filters and
// wrap modes in line with stage 0. The bind has to come first, because the upload and the
// parameter calls act on whichever texture is bound.
void GfxDevice::BindTexture(Texture& t)
{
    // The main thread may itself hold the texture's lock (it locked, then
    // drew): then draw with what GL has rather than wait for ourselves.
    const bool ownLock = t.lockOwner_.load() == std::this_thread::get_id();
    if (!ownLock)
        t.mutex_.lock();
    // The GL name is made at the first bind and not at creation: textures may be created on any
    // thread, but GL calls belong to the device's thread.
    if (t.glName_ == 0)
        gl_.GenTextures(1, &t.glName_);
    if (gl_state_.boundTexture != t.glName_) {
        gl_.BindTexture(GL_TEXTURE_2D, t.glName_);
        gl_state_.boundTexture = t.glName_;
    }
    // The generations differ when the pixels have changed since the last upload: 3 against 2
    // uploads, 3 against 3 does not. If this thread holds the lock the upload is skipped and
    // uploadedGeneration_ stays behind, so a later draw after the unlock picks the change up.
    if (!ownLock && t.uploadedGeneration_ != t.generation_) {
        // Rows in memory may be longer than the texture is wide, so GL is told the pitch, in
        // pixels. It goes back to 0 after the upload because the setting is global and would skew
        // other transfers.
        gl_.PixelStorei(GL_UNPACK_ROW_LENGTH, t.pitchPixels_);
        if (t.uploadedGeneration_ == 0) {
            // One level only: with MAX_LEVEL 0 the texture is complete under
            // any minification filter.
            gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            // An uploaded generation of 0 means GL has no storage for this texture yet, so the
            // first upload allocates it; later ones only replace the contents. GL_BGRA with the
            // reversed packed type reads each pixel as one 32-bit ARGB word.
            gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width_, t.height_, 0, GL_BGRA,
                           GL_UNSIGNED_INT_8_8_8_8_REV, t.pixels_.data());
        } else {
            gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.width_, t.height_, GL_BGRA,
                              GL_UNSIGNED_INT_8_8_8_8_REV, t.pixels_.data());
        }
        gl_.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        t.uploadedGeneration_ = t.generation_;
    }
    if (!ownLock)
        t.mutex_.unlock();

    // GL keeps sampling state per texture object: give this one stage 0's.
    const auto& st = state_.stage[0];
    const GLint minFilter = GlFilter(st[static_cast<int>(StageState::MinFilter)]);
    const GLint magFilter = GlFilter(st[static_cast<int>(StageState::MagFilter)]);
    const GLint wrapS = GlWrap(st[static_cast<int>(StageState::AddressU)]);
    const GLint wrapT = GlWrap(st[static_cast<int>(StageState::AddressV)]);
    // The last values sent are kept in the texture and not in the device's shadow, since GL stores
    // them per texture object. Two textures drawn in turn under the same stage settings thus cost
    // no parameter calls after their first use.
    if (t.glMinFilter_ != minFilter) {
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
        t.glMinFilter_ = minFilter;
    }
    if (t.glMagFilter_ != magFilter) {
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
        t.glMagFilter_ = magFilter;
    }
    if (t.glWrapS_ != wrapS) {
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
        t.glWrapS_ = wrapS;
    }
    if (t.glWrapT_ != wrapT) {
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
        t.glWrapT_ = wrapT;
    }
}

// Works out from stage 0 how the texture and the vertex colour are mixed. The whole choice is
// packed into one key, so that an unchanged environment is recognised with a single comparison.
void GfxDevice::SyncTexture()
{
    const auto& st = state_.stage[0];
    auto get = [&st](StageState s) { return st[static_cast<int>(s)]; };
    const std::uint32_t colorOp = get(StageState::ColorOp);
    Texture* texture = state_.texture[0].get();
    // Without a texture (or with stage 0 disabled) the vertex colour passes
    // through unchanged, in colour and alpha.
    const bool texturing =
        texture != nullptr && colorOp != static_cast<std::uint32_t>(TextureOp::Disable);
    if (!gl_state_.valid || texturing != gl_state_.texturing) {
        SetEnabled(gl_, GL_TEXTURE_2D, texturing);
        gl_state_.texturing = texturing;
    }
    // Disabling GL_TEXTURE_2D is enough to pass the vertex colour through, so the texture is
    // neither bound nor uploaded.
    if (!texturing)
        return;
    BindTexture(*texture);

    const std::uint32_t alphaOp = get(StageState::AlphaOp);
    const std::uint32_t c1 = get(StageState::ColorArg1), c2 = get(StageState::ColorArg2);
    const std::uint32_t a1 = get(StageState::AlphaArg1), a2 = get(StageState::AlphaArg2);
    const auto modulate = static_cast<std::uint32_t>(TextureOp::Modulate);
    const auto tex = static_cast<std::uint32_t>(TextureArg::Texture);
    // At stage 0 both Diffuse and Current mean the vertex colour, so any argument other than
    // Texture counts as colour here.
    auto isColour = [](std::uint32_t a) {
        return a != static_cast<std::uint32_t>(TextureArg::Texture);
    };
    std::uint64_t key;
    // Multiplication does not depend on order, so texture x colour and colour x texture both
    // qualify. Colour and alpha must both pass, because GL_MODULATE multiplies all four channels.
    if (colorOp == modulate && alphaOp == modulate &&
        ((c1 == tex && isColour(c2)) || (c2 == tex && isColour(c1))) &&
        ((a1 == tex && isColour(a2)) || (a2 == tex && isColour(a1))))
        key = kModulateKey;
    else
        key = 2 | (std::uint64_t{colorOp} << 8) | (std::uint64_t{c1} << 16) |
              (std::uint64_t{c2} << 24) | (std::uint64_t{alphaOp} << 32) |
              (std::uint64_t{a1} << 40) | (std::uint64_t{a2} << 48);
    // The environment belongs to the texture unit and not to the texture, so the key stays good
    // when another texture is bound. Combiner keys have bit 1 set and each op or argument in its
    // own byte from bit 8 up, so none of them can equal kModulateKey.
    if (gl_state_.valid && key == gl_state_.texEnvKey)
        return;
    gl_state_.texEnvKey = key;
    if (key == kModulateKey) {
        gl_.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        return;
    }
    gl_.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    // One combiner per channel group: modulate two sources or select one.
    auto combine = [this](GLenum combineName, GLenum src0, GLenum src1, GLenum operand0,
                          GLenum operand1, GLint operandValue, std::uint32_t op, std::uint32_t arg1,
                          std::uint32_t arg2) {
        // The starting values replace the result with the first argument, which serves SelectArg1
        // and any op not named below. Disable takes the vertex colour instead; only the alpha
        // group can get here with it, since a disabled colour op has already returned above.
        GLint mode = GL_REPLACE;
        GLint first = GlSource(arg1);
        if (op == static_cast<std::uint32_t>(TextureOp::Modulate))
            mode = GL_MODULATE;
        else if (op == static_cast<std::uint32_t>(TextureOp::SelectArg2))
            first = GlSource(arg2);
        else if (op == static_cast<std::uint32_t>(TextureOp::Disable))
            first = GL_PRIMARY_COLOR;
        gl_.TexEnvi(GL_TEXTURE_ENV, combineName, mode);
        gl_.TexEnvi(GL_TEXTURE_ENV, src0, first);
        // GL_REPLACE ignores the second source. It is set in every case, so that a modulate never
        // works with one left from an earlier setup.
        gl_.TexEnvi(GL_TEXTURE_ENV, src1, GlSource(arg2));
        gl_.TexEnvi(GL_TEXTURE_ENV, operand0, operandValue);
        gl_.TexEnvi(GL_TEXTURE_ENV, operand1, operandValue);
    };
    combine(GL_COMBINE_RGB, GL_SOURCE0_RGB, GL_SOURCE1_RGB, GL_OPERAND0_RGB, GL_OPERAND1_RGB,
            GL_SRC_COLOR, colorOp, c1, c2);
    combine(GL_COMBINE_ALPHA, GL_SOURCE0_ALPHA, GL_SOURCE1_ALPHA, GL_OPERAND0_ALPHA,
            GL_OPERAND1_ALPHA, GL_SRC_ALPHA, alphaOp, a1, a2);
}

// Brings GL in line with the recorded states before a draw. Each group is translated to its GL
// value first and compared after that, so two recorded values with the same GL meaning cause no
// call.
void GfxDevice::SyncState(PrimitiveType type)
{
    GlShadow& s = gl_state_;
    const bool all = !s.valid;
    auto rs = [this](RenderState r) { return state_.render[static_cast<int>(r)]; };
    SyncDepthAttachment();

    // Without a depth surface there is nothing to test against.
    const bool depthTest = rs(RenderState::ZEnable) != 0 && depth_ != nullptr;
    if (all || depthTest != s.depthTest) {
        SetEnabled(gl_, GL_DEPTH_TEST, depthTest);
        s.depthTest = depthTest;
    }
    const bool depthMask = rs(RenderState::ZWriteEnable) != 0;
    // GL writes no depth while the depth test is off, so this mask has an effect only when the
    // test above is enabled.
    if (all || depthMask != s.depthMask) {
        gl_.DepthMask(depthMask ? GL_TRUE : GL_FALSE);
        s.depthMask = depthMask;
    }
    const GLenum depthFunc = GlCompareFunc(rs(RenderState::ZFunc));
    if (all || depthFunc != s.depthFunc) {
        gl_.DepthFunc(depthFunc);
        s.depthFunc = depthFunc;
    }
    const bool alphaTest = rs(RenderState::AlphaTestEnable) != 0;
    if (all || alphaTest != s.alphaTest) {
        SetEnabled(gl_, GL_ALPHA_TEST, alphaTest);
        s.alphaTest = alphaTest;
    }
    const GLenum alphaFunc = GlCompareFunc(rs(RenderState::AlphaFunc));
    // Only the low 8 bits count, scaled to GL's 0..1 range: 0x180 becomes 0x80, that is 128 / 255,
    // or about 0.502.
    const std::uint32_t alphaRef = rs(RenderState::AlphaRef) & 0xFF;
    if (all || alphaFunc != s.alphaFunc || alphaRef != s.alphaRef) {
        gl_.AlphaFunc(alphaFunc, alphaRef / 255.0f);
        s.alphaFunc = alphaFunc;
        s.alphaRef = alphaRef;
    }
    const bool blend = rs(RenderState::AlphaBlendEnable) != 0;
    if (all || blend != s.blend) {
        SetEnabled(gl_, GL_BLEND, blend);
        s.blend = blend;
    }
    const GLenum src = GlBlendFactor(rs(RenderState::SrcBlend));
    const GLenum dst = GlBlendFactor(rs(RenderState::DestBlend));
    if (all || src != s.srcBlend || dst != s.dstBlend) {
        gl_.BlendFunc(src, dst);
        s.srcBlend = src;
        s.dstBlend = dst;
    }
    const GLenum equation = GlBlendEquation(rs(RenderState::BlendOp));
    if (all || equation != s.blendEquation) {
        gl_.BlendEquation(equation);
        s.blendEquation = equation;
    }
    const bool dither = rs(RenderState::DitherEnable) != 0;
    if (all || dither != s.dither) {
        SetEnabled(gl_, GL_DITHER, dither);
        s.dither = dither;
    }
    // Bits outside the four channels are dropped before the comparison, so they cannot cause a
    // needless call.
    const std::uint32_t colorMask = rs(RenderState::ColorWriteEnable) & kColorWriteAll;
    if (all || colorMask != s.colorMask) {
        gl_.ColorMask((colorMask & kColorWriteRed) != 0, (colorMask & kColorWriteGreen) != 0,
                      (colorMask & kColorWriteBlue) != 0, (colorMask & kColorWriteAlpha) != 0);
        s.colorMask = colorMask;
    }
    // Point sprites are switched on only around point draws: on Mesa, point
    // sprites left enabled with coordinate replacement break the texture
    // coordinates of triangles.
    const bool points = type == PrimitiveType::PointList;
    const bool pointSprite = points && rs(RenderState::PointSpriteEnable) != 0;
    if (all || pointSprite != s.pointSprite) {
        SetEnabled(gl_, GL_POINT_SPRITE, pointSprite);
        s.pointSprite = pointSprite;
    }
    if (points) {
        // The size is recorded as the bit pattern of a float. The negated test also catches NaN,
        // which fails every comparison, and GL rejects sizes of 0 or less; all of these become 1.
        float size = BitsFloat(rs(RenderState::PointSize));
        if (!(size >= 1.0f))
            size = 1.0f;
        if (all || size != s.pointSize) {
            gl_.PointSize(size);
            s.pointSize = size;
        }
    }
    SyncScissor();
    SyncTexture();
    s.valid = true;
}

// Points GL at vertices in client memory, with `base` as vertex 0. The position is read from the
// first 12 bytes; the optional parts start at byte 16, so bytes 12 to 15 are not used. GL reads
// the memory during the draw call, so it must stay valid until that returns.
void GfxDevice::SetArrays(std::uint32_t fvf, const std::uint8_t* base, unsigned stride)
{
    gl_.VertexPointer(3, GL_FLOAT, static_cast<GLsizei>(stride), base);
    const bool colors = (fvf & kFvfDiffuse) != 0;
    if (colors != gl_state_.colorArray || !gl_state_.valid) {
        if (colors)
            gl_.EnableClientState(GL_COLOR_ARRAY);
        else
            gl_.DisableClientState(GL_COLOR_ARRAY);
        gl_state_.colorArray = colors;
    }
    // The colour is a 32-bit ARGB word, which lies in little-endian memory as B, G, R, A, hence
    // GL_BGRA with bytes.
    if (colors)
        gl_.ColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(stride), base + 16);
    else
        gl_.Color4f(1, 1, 1, 1); // a format without colour draws white
    const bool texCoords = (fvf & kFvfTex1) != 0;
    if (texCoords != gl_state_.texCoordArray || !gl_state_.valid) {
        if (texCoords)
            gl_.EnableClientState(GL_TEXTURE_COORD_ARRAY);
        else
            gl_.DisableClientState(GL_TEXTURE_COORD_ARRAY);
        gl_state_.texCoordArray = texCoords;
    }
    // Texture coordinates follow the colour when there is one: at byte 20 with it, at byte 16
    // without.
    if (texCoords)
        gl_.TexCoordPointer(2, GL_FLOAT, static_cast<GLsizei>(stride),
                            base + 16 + (colors ? 4 : 0));
}

// Checks everything before touching GL, then syncs the state, sets the arrays and draws. The
// checks come before the test for a lost device, so a wrong call fails in the same way whether or
// not the device is lost.
GfxResult GfxDevice::DrawPrimitive(PrimitiveType type, unsigned start, unsigned count)
{
    if (!OnMainThread("DrawPrimitive"))
        return GfxResult::InvalidCall;
    if (!inScene_)
        return Fail(GfxResult::InvalidCall, "DrawPrimitive outside BeginScene/EndScene");
    const VertexBuffer* vb = state_.stream.get();
    const std::uint32_t fvf = state_.fvf;
    if (vb == nullptr || VertexFormatSize(fvf) == 0 || state_.stride < VertexFormatSize(fvf))
        return Fail(GfxResult::InvalidCall, "DrawPrimitive without a stream or vertex format");
    if (vb->IsLocked())
        return Fail(GfxResult::InvalidCall, "DrawPrimitive from a locked vertex buffer");
    const std::size_t vertices = vb->Size() / state_.stride;
    const std::size_t needed = VerticesFor(type, count);
    // The first test keeps the subtraction from wrapping below zero. With a 2800-byte buffer and
    // stride 28 there are 100 vertices; start 90 leaves 10, so 4 triangles, which need 12, are
    // refused.
    if (start > vertices || needed > vertices - start)
        return Fail(GfxResult::InvalidCall, "DrawPrimitive reads past the vertex buffer");
    if (lost_ || count == 0)
        return GfxResult::Ok;
    SyncState(type);
    SetArrays(fvf, vb->Data(), state_.stride);
    gl_.DrawArrays(GlPrimitive(type), static_cast<GLint>(start), static_cast<GLsizei>(needed));
    return GfxResult::Ok;
}

// The vertex range given by the caller is ignored, as its unnamed parameters show; the indices
// themselves are checked instead, at a cost that grows with their number.
GfxResult GfxDevice::DrawIndexedPrimitive(PrimitiveType type, unsigned, unsigned,
                                          unsigned startIndex, unsigned count)
{
    if (!OnMainThread("DrawIndexedPrimitive"))
        return GfxResult::InvalidCall;
    if (!inScene_)
        return Fail(GfxResult::InvalidCall, "DrawIndexedPrimitive outside BeginScene/EndScene");
    const VertexBuffer* vb = state_.stream.get();
    const IndexBuffer* ib = state_.indices.get();
    const std::uint32_t fvf = state_.fvf;
    if (vb == nullptr || ib == nullptr || VertexFormatSize(fvf) == 0 ||
        state_.stride < VertexFormatSize(fvf))
        return Fail(GfxResult::InvalidCall,
                    "DrawIndexedPrimitive without a stream, indices or vertex format");
    if (vb->IsLocked() || ib->IsLocked())
        return Fail(GfxResult::InvalidCall, "DrawIndexedPrimitive from a locked buffer");
    const std::size_t needed = VerticesFor(type, count);
    if (startIndex > ib->IndexCount() || needed > ib->IndexCount() - startIndex)
        return Fail(GfxResult::InvalidCall, "DrawIndexedPrimitive reads past the index buffer");
    // GL reads the client arrays wherever the indices point: check them all.
    const std::size_t vertices = vb->Size() / state_.stride;
    const auto* indices = reinterpret_cast<const std::uint16_t*>(ib->Data()) + startIndex;
    for (std::size_t i = 0; i < needed; ++i) {
        // The index is widened before the addition. With baseVertex 100, index 5 means vertex 105,
        // so the buffer must hold at least 106 vertices.
        if (std::size_t{indices[i]} + state_.baseVertex >= vertices)
            return Fail(GfxResult::InvalidCall, "an index points past the vertex buffer");
    }
    if (lost_ || count == 0)
        return GfxResult::Ok;
    SyncState(type);
    // GL 2.1 has no base vertex: move the array pointers instead.
    SetArrays(fvf, vb->Data() + std::size_t{state_.baseVertex} * state_.stride, state_.stride);
    gl_.DrawElements(GlPrimitive(type), static_cast<GLsizei>(needed), GL_UNSIGNED_SHORT, indices);
    return GfxResult::Ok;
}

// Takes its vertices and stride from the caller and leaves the recorded stream alone. The size of
// the memory cannot be checked here: the caller must provide `stride` bytes for each vertex, so 2
// triangles at stride 28 take 168 bytes. The memory may be released once the call returns.
GfxResult GfxDevice::DrawPrimitiveUP(PrimitiveType type, unsigned count, const void* vertices,
                                     unsigned stride)
{
    if (!OnMainThread("DrawPrimitiveUP"))
        return GfxResult::InvalidCall;
    if (!inScene_)
        return Fail(GfxResult::InvalidCall, "DrawPrimitiveUP outside BeginScene/EndScene");
    const std::uint32_t fvf = state_.fvf;
    if (vertices == nullptr || VertexFormatSize(fvf) == 0 || stride < VertexFormatSize(fvf))
        return Fail(GfxResult::InvalidCall, "DrawPrimitiveUP without vertices or vertex format");
    if (lost_ || count == 0)
        return GfxResult::Ok;
    SyncState(type);
    SetArrays(fvf, static_cast<const std::uint8_t*>(vertices), stride);
    gl_.DrawArrays(GlPrimitive(type), 0, static_cast<GLsizei>(VerticesFor(type, count)));
    return GfxResult::Ok;
}

} // namespace platform
