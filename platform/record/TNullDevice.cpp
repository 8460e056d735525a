/*
 * Implements the graphics device without drawing: creation calls return objects held in memory,
 * while draws and many state setters check at most a few arguments and report success. What
 * callers can read back is kept, such as the targets, viewport, transforms and cursor position.
 * SetRenderTarget resets the viewport to the whole target, so a smaller viewport must be set after
 * it. A lost device refuses BeginScene and Present until Reset, which restores the starting
 * targets and drops the transforms.
 */
#include "platform/record/TNullDevice.h"

#include "platform/record/TMemoryCubeTexture.h"
#include "platform/record/TMemoryTexture.h"

#include <algorithm>
#include <cstring>

namespace TS50 {

namespace {

// The opaque object behind shaders, declarations and queries of the fake devices.
class TNullResource : public TGfxResource {};

bool Contains(const std::vector<uint32_t>& list, uint32_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

TNullDevice::TNullDevice(uint32_t backBufferWidth, uint32_t backBufferHeight)
    : m_formats{Gfx::FMT_A8R8G8B8, Gfx::FMT_X8R8G8B8}, m_targetFormats{Gfx::FMT_A8R8G8B8},
      m_clientWidth(static_cast<int>(backBufferWidth)), m_clientHeight(static_cast<int>(backBufferHeight)) {
    m_caps.maxPrimitiveCount = 0xFFFFF;
    m_caps.maxTextureWidth = 4096;
    m_caps.maxTextureHeight = 4096;
    m_caps.maxActiveLights = 8;
    m_backBuffer = std::make_shared<TMemorySurface>(backBufferWidth, backBufferHeight, Gfx::FMT_X8R8G8B8,
                                                    Gfx::USAGE_RENDERTARGET, Gfx::POOL_DEFAULT, false);
    m_defaultDepth = std::make_shared<TMemorySurface>(backBufferWidth, backBufferHeight, Gfx::FMT_D24S8,
                                                      Gfx::USAGE_DEPTHSTENCIL, Gfx::POOL_DEFAULT, false);
    // The target must be in place before ViewportToTarget, which takes its size.
    m_renderTarget = m_backBuffer;
    m_depth = m_defaultDepth;
    ViewportToTarget();
}

// The two lists steer the answers of CheckTextureFormat; CreateTexture goes by BytesPerPixel
// instead.
void TNullDevice::SetTextureFormats(std::vector<uint32_t> formats,
                                    std::vector<uint32_t> renderTargetFormats) {
    m_formats = std::move(formats);
    m_targetFormats = std::move(renderTargetFormats);
}

// Changes only what GetClientSize reports; the back buffer keeps its size.
void TNullDevice::SetClientSize(int width, int height) {
    m_clientWidth = width;
    m_clientHeight = height;
}

bool TNullDevice::CheckTextureFormat(uint32_t format, uint32_t usage) const {
    // Only the render target bit of usage matters. With the starting lists, FMT_X8R8G8B8 is
    // accepted for a plain texture and refused for a render target.
    return Contains((usage & Gfx::USAGE_RENDERTARGET) ? m_targetFormats : m_formats, format);
}

TGfxResult TNullDevice::BeginScene() {
    // A failure set beforehand is reported once: it is cleared before returning, so the next call
    // goes by the device's state. It comes before the loss check and opens no scene.
    if (m_beginSceneFailure != Gfx::OK) {
        const TGfxResult failure = m_beginSceneFailure;
        m_beginSceneFailure = Gfx::OK;
        return failure;
    }
    if (m_lost) return Gfx::ERR_DEVICELOST;
    if (m_inScene) return Gfx::ERR_INVALIDCALL;
    m_inScene = true;
    return Gfx::OK;
}

// m_lost is not consulted, so a scene that was open when the device was lost can still be closed.
TGfxResult TNullDevice::EndScene() {
    if (!m_inScene) return Gfx::ERR_INVALIDCALL;
    m_inScene = false;
    return Gfx::OK;
}

TGfxResult TNullDevice::Present() {
    return m_lost ? Gfx::ERR_DEVICELOST : Gfx::OK;
}

TGfxResult TNullDevice::Clear(uint32_t, uint32_t, float, uint32_t) {
    return Gfx::OK;
}
TGfxResult TNullDevice::SetRenderState(uint32_t state, uint32_t) {
    // The value is dropped, but the state number is still checked, so a number out of range fails
    // here too.
    return state < Gfx::kRenderStateCount ? Gfx::OK : Gfx::ERR_INVALIDCALL;
}
TGfxResult TNullDevice::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t) {
    return stage < Gfx::kStageCount && state < Gfx::kStageStateCount ? Gfx::OK : Gfx::ERR_INVALIDCALL;
}
TGfxResult TNullDevice::SetSamplerState(uint32_t sampler, uint32_t state, uint32_t) {
    return sampler < Gfx::kStageCount && state < Gfx::kStageStateCount ? Gfx::OK : Gfx::ERR_INVALIDCALL;
}
TGfxResult TNullDevice::SetTexture(uint32_t stage, const std::shared_ptr<TGfxBaseTexture>&) {
    return stage < Gfx::kStageCount ? Gfx::OK : Gfx::ERR_INVALIDCALL;
}

TGfxResult TNullDevice::SetTransform(uint32_t transform, const TGfxMatrix& matrix) {
    // The map takes any transform number, and a later matrix replaces the earlier one.
    m_transforms[transform] = matrix;
    return Gfx::OK;
}

TGfxResult TNullDevice::GetTransform(uint32_t transform, TGfxMatrix& matrix) const {
    auto found = m_transforms.find(transform);
    // A transform that was not set since the start or the last Reset reads as a default
    // TGfxMatrix, and the call still succeeds.
    matrix = found == m_transforms.end() ? TGfxMatrix{} : found->second;
    return Gfx::OK;
}

TGfxResult TNullDevice::SetViewport(const TGfxViewport& viewport) {
    TGfxSurfaceDesc desc;
    m_renderTarget->GetDesc(desc);
    // The viewport must lie inside the current target: on one 640 wide, x 320 leaves room for a
    // width of 320. A refused viewport leaves the old one in force.
    if (viewport.x + viewport.width > desc.width || viewport.y + viewport.height > desc.height)
        return Gfx::ERR_INVALIDCALL;
    m_viewport = viewport;
    return Gfx::OK;
}

TGfxResult TNullDevice::GetViewport(TGfxViewport& viewport) const {
    viewport = m_viewport;
    return Gfx::OK;
}

TGfxResult TNullDevice::SetScissorRect(const TGfxRect&) {
    return Gfx::OK;
}
TGfxResult TNullDevice::LightEnable(uint32_t, bool) {
    return Gfx::OK;
}
TGfxResult TNullDevice::SetLight(uint32_t, const TGfxLight&) {
    return Gfx::OK;
}
TGfxResult TNullDevice::SetMaterial(const TGfxMaterial&) {
    return Gfx::OK;
}
TGfxResult TNullDevice::SetFVF(uint32_t) {
    return Gfx::OK;
}

// The elements are not examined. Each call makes a separate object, so declarations alive together
// differ by address.
TGfxResult TNullDevice::CreateVertexDeclaration(const TGfxVertexElement*, uint32_t,
                                                std::shared_ptr<TGfxResource>& declaration) {
    declaration = std::make_shared<TNullResource>();
    return Gfx::OK;
}

TGfxResult TNullDevice::SetVertexDeclaration(const std::shared_ptr<TGfxResource>&) {
    return Gfx::OK;
}

TGfxResult TNullDevice::CreateVertexShader(uint32_t, std::shared_ptr<TGfxResource>& shader) {
    shader = std::make_shared<TNullResource>();
    return Gfx::OK;
}

TGfxResult TNullDevice::CreatePixelShader(uint32_t, std::shared_ptr<TGfxResource>& shader) {
    shader = std::make_shared<TNullResource>();
    return Gfx::OK;
}

TGfxResult TNullDevice::SetVertexShader(const std::shared_ptr<TGfxResource>&) {
    return Gfx::OK;
}
TGfxResult TNullDevice::SetPixelShader(const std::shared_ptr<TGfxResource>&) {
    return Gfx::OK;
}
TGfxResult TNullDevice::SetVertexShaderConstantF(uint32_t, const float*, uint32_t) {
    return Gfx::OK;
}
TGfxResult TNullDevice::SetPixelShaderConstantF(uint32_t, const float*, uint32_t) {
    return Gfx::OK;
}

TGfxResult TNullDevice::DrawPrimitiveUP(uint32_t, uint32_t, const void* vertices, uint32_t) {
    // Only a null vertex pointer is refused; the vertices are not read.
    return vertices ? Gfx::OK : Gfx::ERR_INVALIDCALL;
}

TGfxResult TNullDevice::DrawIndexedPrimitiveUP(uint32_t, uint32_t, uint32_t, uint32_t,
                                               const uint16_t* indices, uint32_t indexFormat,
                                               const void* vertices, uint32_t) {
    // Both pointers must be given, and 16-bit indices are the one format accepted.
    return vertices && indices && indexFormat == Gfx::FMT_INDEX16 ? Gfx::OK : Gfx::ERR_INVALIDCALL;
}

TGfxResult TNullDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                      uint32_t format, uint32_t pool, std::shared_ptr<TGfxTexture>& texture) {
    // Cleared first, so that a failed call cannot leave the caller holding an earlier texture.
    texture.reset();
    // With the constructor's limits a side of 4096 passes and 4097 fails.
    if (width == 0 || height == 0 || width > m_caps.maxTextureWidth || height > m_caps.maxTextureHeight)
        return Gfx::ERR_INVALIDCALL;
    // A format of 0 bytes per pixel would give surfaces with no memory behind them.
    if (Gfx::BytesPerPixel(format) == 0) return Gfx::ERR_INVALIDCALL;
    // Render targets live in the default pool only; to read one, copy it with GetRenderTargetData
    // into a system memory surface.
    if ((usage & Gfx::USAGE_RENDERTARGET) && pool != Gfx::POOL_DEFAULT) return Gfx::ERR_INVALIDCALL;
    texture = std::make_shared<TMemoryTexture>(width, height, levels, usage, format, pool);
    return Gfx::OK;
}

TGfxResult TNullDevice::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                                          uint32_t pool, std::shared_ptr<TGfxCubeTexture>& texture) {
    texture.reset();
    if (edge == 0 || Gfx::BytesPerPixel(format) == 0) return Gfx::ERR_INVALIDCALL;
    texture = std::make_shared<TMemoryCubeTexture>(edge, levels, usage, format, pool);
    return Gfx::OK;
}

TGfxResult TNullDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t,
                                                  bool, std::shared_ptr<TGfxSurface>& surface) {
    surface.reset();
    if (width == 0 || height == 0 || Gfx::BytesPerPixel(format) == 0) return Gfx::ERR_INVALIDCALL;
    // The surface cannot be locked, and its usage keeps SetRenderTarget from accepting it.
    surface = std::make_shared<TMemorySurface>(width, height, format, Gfx::USAGE_DEPTHSTENCIL,
                                               Gfx::POOL_DEFAULT, false);
    return Gfx::OK;
}

TGfxResult TNullDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format,
                                                    uint32_t pool, std::shared_ptr<TGfxSurface>& surface) {
    surface.reset();
    if (width == 0 || height == 0 || Gfx::BytesPerPixel(format) == 0) return Gfx::ERR_INVALIDCALL;
    // Usage 0 means that SetRenderTarget refuses this surface. It can be locked, and when made in
    // POOL_SYSTEMMEM it can receive a GetRenderTargetData copy.
    surface = std::make_shared<TMemorySurface>(width, height, format, 0, pool, true);
    return Gfx::OK;
}

TGfxResult TNullDevice::GetBackBuffer(std::shared_ptr<TGfxSurface>& surface) {
    surface = m_backBuffer;
    return Gfx::OK;
}

TGfxResult TNullDevice::GetRenderTarget(uint32_t index, std::shared_ptr<TGfxSurface>& surface) {
    surface.reset();
    // There is a single render target, number 0.
    if (index != 0) return Gfx::ERR_NOTAVAILABLE;
    surface = m_renderTarget;
    return Gfx::OK;
}

TGfxResult TNullDevice::SetRenderTarget(uint32_t index, const std::shared_ptr<TGfxSurface>& surface) {
    // Target 0 can be replaced but not removed. SetViewport and ViewportToTarget rely on this, as
    // they use m_renderTarget without a null check.
    if (index != 0 || !surface) return Gfx::ERR_INVALIDCALL;
    TGfxSurfaceDesc desc;
    surface->GetDesc(desc);
    if (!(desc.usage & Gfx::USAGE_RENDERTARGET)) return Gfx::ERR_INVALIDCALL;
    m_renderTarget = surface;
    ViewportToTarget();
    return Gfx::OK;
}

TGfxResult TNullDevice::GetDepthStencilSurface(std::shared_ptr<TGfxSurface>& surface) {
    surface = m_depth;
    // After a null depth surface was set, the caller gets null together with ERR_NOTAVAILABLE.
    return m_depth ? Gfx::OK : Gfx::ERR_NOTAVAILABLE;
}

TGfxResult TNullDevice::SetDepthStencilSurface(const std::shared_ptr<TGfxSurface>& surface) {
    // Null is accepted and means no depth surface; Reset brings the default one back.
    m_depth = surface;
    return Gfx::OK;
}

TGfxResult TNullDevice::GetRenderTargetData(const std::shared_ptr<TGfxSurface>& source,
                                            const std::shared_ptr<TGfxSurface>& destination) {
    // The copy needs direct access to the pixels, so both must be memory surfaces. A null argument
    // also ends in the refusal below, since dynamic_cast of null gives null.
    auto* from = dynamic_cast<TMemorySurface*>(source.get());
    auto* to = dynamic_cast<TMemorySurface*>(destination.get());
    if (!from || !to) return Gfx::ERR_INVALIDCALL;
    const TGfxSurfaceDesc& a = from->Desc();
    const TGfxSurfaceDesc& b = to->Desc();
    // Bytes are copied without scaling or conversion, hence the demand for equal size and format.
    if (!(a.usage & Gfx::USAGE_RENDERTARGET) || a.width != b.width || a.height != b.height ||
        a.format != b.format || b.pool != Gfx::POOL_SYSTEMMEM)
        return Gfx::ERR_INVALIDCALL;
    // While the destination is locked, its bits are in the caller's hands and must not change.
    if (to->IsLocked()) return Gfx::ERR_INVALIDCALL;
    // Equal width and format mean equal pitch, so one copy covers all rows: 640x480 at 4 bytes per
    // pixel is 2560 * 480 = 1228800 bytes.
    std::memcpy(to->Bits(), from->Bits(), static_cast<size_t>(from->Pitch()) * a.height);
    return Gfx::OK;
}

TGfxResult TNullDevice::SetCursorProperties(uint32_t, uint32_t, const std::shared_ptr<TGfxSurface>& image) {
    return image ? Gfx::OK : Gfx::ERR_INVALIDCALL;
}

void TNullDevice::SetCursorPosition(int x, int y) {
    // The position is kept as given, without clamping to the client size.
    m_cursorX = x;
    m_cursorY = y;
}

void TNullDevice::GetCursorPosition(int& x, int& y) const {
    x = m_cursorX;
    y = m_cursorY;
}

void TNullDevice::GetClientSize(int& width, int& height) const {
    width = m_clientWidth;
    height = m_clientHeight;
}

TGfxResult TNullDevice::CreateQuery(uint32_t, std::shared_ptr<TGfxResource>& query) {
    // Queries are not available: the caller gets null and an error, and the two query calls below
    // refuse whatever they are given.
    query.reset();
    return Gfx::ERR_NOTAVAILABLE;
}

TGfxResult TNullDevice::IssueQueryEnd(const std::shared_ptr<TGfxResource>&) {
    return Gfx::ERR_INVALIDCALL;
}

TGfxResult TNullDevice::GetQueryData(const std::shared_ptr<TGfxResource>&, void*, uint32_t, bool) {
    return Gfx::ERR_INVALIDCALL;
}

// Surfaces and textures made earlier stay usable, as their owners hold the memory. The cursor
// position, client size, format lists and a pending BeginScene failure are kept as well.
TGfxResult TNullDevice::Reset() {
    m_lost = false;
    m_inScene = false;
    m_renderTarget = m_backBuffer;
    m_depth = m_defaultDepth;
    m_transforms.clear();
    // Must come after the target is restored, or the viewport would get the size of the old
    // target.
    ViewportToTarget();
    return Gfx::OK;
}

void TNullDevice::ViewportToTarget() {
    TGfxSurfaceDesc desc;
    m_renderTarget->GetDesc(desc);
    // Covers the whole target with the full depth range from 0 to 1.
    m_viewport = TGfxViewport{0, 0, desc.width, desc.height, 0.0f, 1.0f};
}

} // namespace TS50
