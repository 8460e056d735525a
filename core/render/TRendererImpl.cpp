/*
 * Turns the renderer's wishes into calls on the TGfxDevice and leaves out those that would change
 * nothing. Setters write to m_pending; a draw goes through PrepareDraw, where ApplyStates compares
 * m_pending with m_applied and sends the differences, and the raw tables of render, stage and
 * sampler states then drop values already sent. Viewport, clip and colour-clear rectangles go to
 * the device at once, moved by the letterbox offset unless a render target is open. Whatever makes
 * the device's states unknown has to reset both m_applied and the raw tables, as SetDevice and the
 * reset event do. Scenes, render-target blocks and the one-shot capture share m_inRenderTarget,
 * m_screenRect and the saved surfaces, so their steps depend on order.
 */
#include "core/render/TRendererImpl.h"

#include "core/base/TEngineServices.h"
#include "core/base/TTraceLog.h"
#include "core/render/TDxTextureData.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureResolver.h"
#include "core/system/Settings.h"
#include "core/system/TLoader.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

namespace TS50 {

namespace {

constexpr const char* kSourceName = "rendererimpl";
// Marks an entry of the raw state tables as not known, so that the first real value differs from
// it and is sent.
constexpr uint32_t kCacheFill = 0xCDCDCDCDu;

// Does not own the object: the constructor registers it here and the destructor takes it out
// again.
std::atomic<TRendererImpl*> gInstance{nullptr};

// A colour channel in 0..1 as a byte: truncated, and clamped first so that out-of-range and
// non-finite values never become bytes by wrapping.
uint32_t ChannelByte(float value) {
    // Written as a negated comparison because NaN fails every comparison and so ends here as 0.
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 255;
    // The fraction is cut off, not rounded: 0.5 gives 127.5 and so 127.
    return static_cast<uint32_t>(value * 255.0f);
}

// Vectors are rows here (translation sits in row 3), so the left factor acts first:
// Multiply(world, view) applies world and then view.
TGfxMatrix Multiply(const TGfxMatrix& a, const TGfxMatrix& b) {
    TGfxMatrix out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[r][k] * b.m[k][c];
            out.m[r][c] = sum;
        }
    }
    return out;
}

TGfxMatrix Transpose(const TGfxMatrix& a) {
    TGfxMatrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = a.m[c][r];
    return out;
}

// The inverse by Gauss-Jordan elimination; identity when the matrix is singular.
TGfxMatrix Inverse(const TGfxMatrix& a) {
    // The left half starts as the matrix and the right half as the identity; the row steps that
    // turn the left half into the identity turn the right half into the inverse. Doubles keep the
    // rounding of the steps out of the float result.
    double work[4][8];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            work[r][c] = a.m[r][c];
            work[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    }
    for (int col = 0; col < 4; ++col) {
        // Takes the row with the largest value in this column as pivot, so that the division below
        // does not magnify rounding errors.
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(work[r][col]) > std::fabs(work[pivot][col])) pivot = r;
        if (std::fabs(work[pivot][col]) < 1e-12) return TGfxMatrix{};
        if (pivot != col)
            for (int c = 0; c < 8; ++c)
                std::swap(work[pivot][c], work[col][c]);
        const double scale = 1.0 / work[col][col];
        for (int c = 0; c < 8; ++c)
            work[col][c] *= scale;
        // Clears the column in the rows above the pivot as well as below, which is why no back
        // substitution follows.
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            const double factor = work[r][col];
            for (int c = 0; c < 8; ++c)
                work[r][c] -= factor * work[col][c];
        }
    }
    TGfxMatrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = static_cast<float>(work[r][c + 4]);
    return out;
}

// The left-handed off-centre orthographic projection.
TGfxMatrix OrthoOffCenter(float l, float r, float b, float t, float zn, float zf) {
    // Only six elements are set; the others, m[3][3] = 1 among them, come from the default
    // identity. With l = 0.5 and r = 800.5, m[0][0] is 0.0025 and m[3][0] is -1.00125, so x = 0.5
    // maps to -1 and x = 800.5 to 1.
    TGfxMatrix m;
    m.m[0][0] = 2.0f / (r - l);
    m.m[1][1] = 2.0f / (t - b);
    m.m[2][2] = 1.0f / (zf - zn);
    m.m[3][0] = (l + r) / (l - r);
    m.m[3][1] = (t + b) / (b - t);
    m.m[3][2] = zn / (zn - zf);
    return m;
}

// Halves go towards positive infinity: 2.5 becomes 3 and -2.5 becomes -2.
int RoundHalfUp(float value) {
    return static_cast<int>(std::floor(value + 0.5f));
}

// Any mode other than wrap and mirror is sent as clamp.
uint32_t AddressValue(TTextureAddress mode) {
    if (mode == TTextureAddress::kAddressWrap) return Gfx::TADDRESS_WRAP;
    if (mode == TTextureAddress::kAddressMirror) return Gfx::TADDRESS_MIRROR;
    return Gfx::TADDRESS_CLAMP;
}

bool SameMaterial(const TGfxMaterial& a, const TGfxMaterial& b) {
    // Reads 17 floats in a row from diffuse.r on, so TGfxMaterial has to keep diffuse first and
    // the floats after it without gaps. A NaN never equals itself, so a material that holds one
    // counts as changed.
    const float* x = &a.diffuse.r;
    const float* y = &b.diffuse.r;
    for (int i = 0; i < 17; ++i)
        if (x[i] != y[i]) return false;
    return true;
}

// The unit vector from a cube's centre through texel (i, j) of a face, in the device's face order.
void CubeDirection(uint32_t face, float s, float t, float& x, float& y, float& z) {
    // s and t run from -1 to 1 across the face, and the face's own axis is fixed at 1 or -1. The
    // length is therefore at least 1 and the division below never meets zero.
    switch (face) {
    case Gfx::CUBE_POSX:
        x = 1.0f, y = -t, z = -s;
        break;
    case Gfx::CUBE_NEGX:
        x = -1.0f, y = -t, z = s;
        break;
    case Gfx::CUBE_POSY:
        x = s, y = 1.0f, z = t;
        break;
    case Gfx::CUBE_NEGY:
        x = s, y = -1.0f, z = -t;
        break;
    case Gfx::CUBE_POSZ:
        x = s, y = -t, z = 1.0f;
        break;
    // Takes the negative Z face, and any other number as well.
    default:
        x = -s, y = -t, z = -1.0f;
        break;
    }
    const float length = std::sqrt(x * x + y * y + z * z);
    x /= length;
    y /= length;
    z /= length;
}

uint32_t NormalByte(float v) {
    // Maps -1..1 to 0..253 with the fraction cut off: -1 gives 0, 0 gives 126 and 1 gives 253.
    return static_cast<uint32_t>((v + 1.0f) * 126.5f);
}

} // namespace

// --- Statics ---

uint32_t TRendererImpl::VertexStride(VertexKind kind) {
    // The bytes of one vertex, which must agree with VertexFormat. 24 is position 12, colour 4 and
    // texture coordinates 8; 28 has a fourth position value; 32 is position 12, normal 12 and
    // texture coordinates 8. A kind not named here counts as lit.
    switch (kind) {
    case kColorVertex:
    case k2dVertex:
        return 24;
    case kScreenVertex:
        return 28;
    default:
        return 32;
    }
}

uint32_t TRendererImpl::VertexFormat(VertexKind kind) {
    // Has to change together with VertexStride: the device reads the fields by this format and
    // steps from vertex to vertex by that stride.
    switch (kind) {
    case kColorVertex:
    case k2dVertex:
        return Gfx::FVF_XYZ | Gfx::FVF_DIFFUSE | Gfx::FVF_TEX1;
    case kScreenVertex:
        return Gfx::FVF_XYZRHW | Gfx::FVF_DIFFUSE | Gfx::FVF_TEX1;
    default:
        return Gfx::FVF_XYZ | Gfx::FVF_NORMAL | Gfx::FVF_TEX1;
    }
}

int TRendererImpl::PrimitiveCount(uint32_t type, int count) {
    // How many primitives a number of points makes; left-over points of a list are dropped. Six
    // points give 2 triangles as a list and 4 as a strip or fan. Too few points for a strip or fan
    // give zero or less (one point gives -1), which the draw methods take as nothing to draw.
    switch (type) {
    case Gfx::PT_LINELIST:
        return count / 2;
    case Gfx::PT_LINESTRIP:
        return count - 1;
    case Gfx::PT_TRIANGLELIST:
        return count / 3;
    case Gfx::PT_TRIANGLESTRIP:
    case Gfx::PT_TRIANGLEFAN:
        return count - 2;
    default:
        return count;
    }
}

uint32_t TRendererImpl::PackColor(float r, float g, float b, float a) {
    // Alpha goes in the top byte, then red, green and blue: (1, 0.5, 0, 1) becomes 0xFFFF7F00.
    return ChannelByte(a) << 24 | ChannelByte(r) << 16 | ChannelByte(g) << 8 | ChannelByte(b);
}

namespace {

// The pixel owner of a surface texture is its storage; a proxy is its own key and shows the storage
// of its source; any other texture binds nothing.
TTextureBinding BindingOf(const std::shared_ptr<TTexture>& texture) {
    // From here on each early return hands back a binding that has a key but no device texture, so
    // callers must check device before they use it.
    TTextureBinding binding;
    binding.key = texture;
    std::shared_ptr<TTexture> owner = texture;
    if (texture->IsA(&TProxyTexture::GetTypeTag))
        owner = static_cast<TProxyTexture*>(texture.get())->GetSource();
    if (!owner || !owner->IsA(&TSurfaceTexture::GetTypeTag)) return binding;
    auto* surface = static_cast<TSurfaceTexture*>(owner.get());
    auto* storage = dynamic_cast<TDxTextureData*>(&surface->GetData());
    if (!storage) return binding;
    // The aliasing constructor makes a key that compares by the storage's address and yet holds
    // the texture alive. While a key is kept, as in m_applied.boundStorage, the storage cannot be
    // freed and its address taken by another one.
    if (owner == texture) binding.key = std::shared_ptr<const void>(texture, storage);
    binding.device = storage->GetDeviceTexture();
    // Negative sizes become 0 first, as the cast to unsigned would make them huge.
    binding.width = static_cast<uint32_t>(std::max(surface->GetWidth(), 0));
    binding.height = static_cast<uint32_t>(std::max(surface->GetHeight(), 0));
    binding.renderTarget = surface->IsRenderTarget();
    return binding;
}

} // namespace

TTextureBinding TRendererImpl::ResolveTexture(const std::shared_ptr<TTexture>& texture) {
    // A null texture gives an empty binding. Otherwise a bound resolver decides, and BindingOf is
    // used when there is none.
    if (!texture) return TTextureBinding{};
    TTextureResolver* resolver = TEngineServices::Get().textureResolver.Peek();
    return resolver ? resolver->Resolve(texture) : BindingOf(texture);
}

TRendererImpl* TRendererImpl::PeekInstance() {
    // Null before a back end is constructed and after the registered one is destroyed.
    return gInstance.load();
}

// --- Life ---

TRendererImpl::TRendererImpl(std::shared_ptr<TGfxDevice> device) : m_device(std::move(device)) {
    // An atomic copy of the raw pointer, which IsDeviceAvailable reads in place of the shared
    // pointer. It must change whenever m_device does.
    m_deviceShared.store(m_device.get());
    gInstance.store(this);
    ResetDeviceCaches();
}

TRendererImpl::~TRendererImpl() {
    m_resourceQuery.reset();
    // A loader this object has paused would otherwise stay suspended with nobody left to resume
    // it.
    if (m_loaderPaused) {
        m_loaderPaused = false;
        ResumeLoader();
    }
    m_savedTarget.reset();
    TRendererImpl* self = this;
    // Clears the registration only if it still names this object, so a back end constructed later
    // stays registered. The local copy is needed because a failed exchange overwrites its first
    // argument.
    gInstance.compare_exchange_strong(self, nullptr);
}

void TRendererImpl::SetDevice(std::shared_ptr<TGfxDevice> device) {
    // Read before the move on the next line, which leaves the parameter empty.
    m_deviceShared.store(device.get());
    m_device = std::move(device);
    m_deviceLost = false;
    // A different device knows none of the states sent before. Both records are forgotten so that
    // the next draw sends its states again from m_pending, which is kept.
    m_applied.Reset();
    ResetDeviceCaches();
    // A wait for a load ends when no device is left to run its texture work.
    if (TLoader* loader = TLoader::PeekInstance()) loader->WakeWaiters();
}

bool TRendererImpl::IsDeviceAvailable() const {
    // Needs both a device and no recorded loss. Both values are atomics, so the question takes no
    // lock.
    return m_deviceShared.load() != nullptr && !m_deviceLost.load();
}

// Answers false without a device. The capabilities are asked anew at each call, so the answer
// follows a change of device.
bool TRendererImpl::RequiresSquareTextures() const {
    if (!m_device) return false;
    TGfxCaps caps;
    m_device->GetCaps(caps);
    return (caps.textureCaps & Gfx::PTEXTURECAPS_SQUAREONLY) != 0;
}

bool TRendererImpl::RequiresPow2Textures() const {
    if (!m_device) return false;
    TGfxCaps caps;
    m_device->GetCaps(caps);
    return (caps.textureCaps & Gfx::PTEXTURECAPS_POW2) != 0;
}

// Zero without a device. The device's count is unsigned and is cut to the largest int: 0xFFFFFFFF
// comes back as 0x7FFFFFFF, not as -1.
int TRendererImpl::GetMaxPrimitiveCount() const {
    if (!m_device) return 0;
    TGfxCaps caps;
    m_device->GetCaps(caps);
    return static_cast<int>(std::min<uint32_t>(caps.maxPrimitiveCount, 0x7FFFFFFF));
}

// Keeps its result in answer: 2 means not settled yet, 0 that the description contains the text, 1
// that it does not. Without a device or a description it returns false and leaves the 2, so that a
// later call asks again.
bool TRendererImpl::AdapterContains(int& answer, const char* text) {
    if (answer != 2) return answer == 0;
    if (!m_device) return false;
    const std::string description = m_device->GetAdapterDescription();
    if (description.empty()) return false;
    answer = description.find(text) != std::string::npos ? 0 : 1;
    return answer == 0;
}

bool TRendererImpl::IsMirage3Adapter() {
    return AdapterContains(m_mirage3, "Mirage 3");
}
bool TRendererImpl::IsRadeon9600XtAdapter() {
    return AdapterContains(m_radeon9600Xt, "Radeon 9600 XT");
}

// Only stores the offset; the device sees it at the next viewport or clip call.
void TRendererImpl::SetLetterboxOffset(int x, int y) {
    m_letterboxX = x;
    m_letterboxY = y;
}

// Only stores the scale; it takes part when ApplyViewport next runs.
void TRendererImpl::SetViewportScale(bool on, float factor) {
    m_viewportScaleOn = on;
    m_viewportScale = factor;
}

// The site number tells the calls apart in the trace log. Single calls have small fixed numbers,
// while the state setters add the state or table index to 100, 400 or 1000.
void TRendererImpl::LogError(TGfxResult result, int site) const {
    TraceDxError(static_cast<unsigned>(result), kSourceName, site);
}

// --- Raw state tables ---

void TRendererImpl::ResetDeviceCaches() {
    // Makes the next setting of each state go to the device. Resetting the tables alone does not
    // make ApplyStates run its steps again; for that m_applied has to be reset too.
    std::fill(std::begin(m_renderStates), std::end(m_renderStates), kCacheFill);
    std::fill(std::begin(m_stageStates), std::end(m_stageStates), kCacheFill);
    std::fill(std::begin(m_samplerStates), std::end(m_samplerStates), kCacheFill);
}

// Sends a render state unless the table says the device has it, in which case the answer is OK
// without a call. Needs a device as soon as the value differs; callers check for one.
TGfxResult TRendererImpl::TrySetRS(uint32_t state, uint32_t value) {
    if (state >= Gfx::kRenderStateCount) return Gfx::ERR_INVALIDCALL;
    if (m_renderStates[state] == value) return Gfx::OK;
    // Recorded before the device answers, so a value it refuses is logged once and not again at
    // each draw.
    m_renderStates[state] = value;
    const TGfxResult result = m_device->SetRenderState(state, value);
    if (Gfx::Failed(result)) LogError(result, 100 + static_cast<int>(state));
    return result;
}

void TRendererImpl::SetRS(uint32_t state, uint32_t value) {
    TrySetRS(state, value);
}

void TRendererImpl::SetTSS(uint32_t stage, uint32_t state, uint32_t value) {
    // The table is flat, one row of kStageStateCount entries for each stage.
    const uint32_t index = stage * Gfx::kStageStateCount + state;
    // The range checks stand before the table lookup, so that an index out of range is never read.
    if (stage >= Gfx::kStageCount || state >= Gfx::kStageStateCount || m_stageStates[index] == value) return;
    m_stageStates[index] = value;
    const TGfxResult result = m_device->SetTextureStageState(stage, state, value);
    if (Gfx::Failed(result)) LogError(result, 400 + static_cast<int>(index));
}

void TRendererImpl::SetSS(uint32_t sampler, uint32_t state, uint32_t value) {
    // Same layout as the stage table: the sampler picks the row, and rows are kStageStateCount
    // long.
    const uint32_t index = sampler * Gfx::kStageStateCount + state;
    if (sampler >= Gfx::kStageCount || state >= Gfx::kStageStateCount || m_samplerStates[index] == value)
        return;
    m_samplerStates[index] = value;
    const TGfxResult result = m_device->SetSamplerState(sampler, state, value);
    if (Gfx::Failed(result)) LogError(result, 1000 + static_cast<int>(index));
}

// --- Pending setters ---

void TRendererImpl::SetAddressMode(TTextureAddress u, TTextureAddress v, int stage) {
    // This setter and those after it only write to m_pending; the device hears of it when the next
    // draw runs ApplyStates. A stage out of range is ignored.
    if (stage < 0 || stage >= TRenderStateCache::kStages) return;
    m_pending.addressU[stage] = u;
    m_pending.addressV[stage] = v;
}

void TRendererImpl::SetTexture(const std::shared_ptr<TTexture>& texture) {
    m_pending.texture = texture;
    // A null texture is a choice too: it makes ApplyStageTexture unbind stage 0, so the record
    // counts as known either way.
    m_pending.textureUnknown = false;
}

// The texture that DrawShadingPath binds to stage 2.
void TRendererImpl::SetShadingTexture(const std::shared_ptr<TTexture>& texture) {
    m_pending.shadingTexture = texture;
    m_pending.shadingTextureUnknown = false;
}

void TRendererImpl::SetAmbientColor(float r, float g, float b, float a) {
    m_pending.ambient[0] = r;
    m_pending.ambient[1] = g;
    m_pending.ambient[2] = b;
    m_pending.ambient[3] = a;
}

void TRendererImpl::SetLight(int index, const TLight& light) {
    if (index < 0) return;
    // The list grows to reach the index: light 2 in an empty list makes three entries, the first
    // two with default values. ApplyLights walks the whole list, so those are looked at as well.
    if (m_pending.lights.size() < static_cast<size_t>(index) + 1) m_pending.lights.resize(index + 1);
    m_pending.lights[index] = light;
}

// --- Applying states ---

// Each step sends what differs between the pending and the applied record and makes them agree.
void TRendererImpl::ApplyStates() {
    // Without a usable device nothing is sent and nothing is marked as applied, so the differences
    // wait for a later draw.
    if (!IsDeviceAvailable()) return;
    // Alpha write and the blend switch only change the factors the blend mode step sends: they come
    // first, so that the blend mode below is sent again when either changed.
    ApplyBlendInputs();
    ApplyAmbient();
    // Stage 0's operations depend on the texture, the shade mode and the blend mode: a change in any
    // of them sets the stage up again, after all three are applied.
    bool restage = ApplyStageTexture();
    // The compound assignment evaluates its right side every time, so each step runs even when an
    // earlier one has already asked for the stage setup.
    restage |= ApplyShadeMode();
    restage |= ApplyPendingBlendMode();
    ApplyAlphaTest();
    ApplyFilter();
    ApplyCullMode();
    ApplyAddressModes();
    if (restage) StageZeroSetup();
    ApplyDepth();
    // A light the device cannot enable leaves the rest (the material) for the next draw.
    if (!ApplyLights()) return;
    ApplyMaterial();
}

void TRendererImpl::ApplyBlendInputs() {
    if (m_pending.alphaWrite != m_applied.alphaWrite) {
        m_applied.alphaWrite = m_pending.alphaWrite;
        // kBlendNone stands for no mode sent: any other pending mode now differs, and
        // ApplyPendingBlendMode sends its factors again.
        m_applied.blendMode = TBlendMode::kBlendNone;
    }
    if (m_pending.blendSwitch != m_applied.blendSwitch) {
        m_applied.blendSwitch = m_pending.blendSwitch;
        m_applied.blendMode = TBlendMode::kBlendNone;
    }
}

// Compares the floats, not the packed colour. A change too small to alter a byte, such as 0.5 to
// 0.501 (both 127), gets as far as SetRS and is dropped there.
void TRendererImpl::ApplyAmbient() {
    if (std::equal(std::begin(m_pending.ambient), std::end(m_pending.ambient), std::begin(m_applied.ambient)))
        return;
    std::copy(std::begin(m_pending.ambient), std::end(m_pending.ambient), std::begin(m_applied.ambient));
    SetRS(Gfx::RS_AMBIENT,
          PackColor(m_applied.ambient[0], m_applied.ambient[1], m_applied.ambient[2], m_applied.ambient[3]));
}

// Returns whether stage 0 has to be set up again, which is the case for a new texture even if the
// device texture behind it stays bound.
bool TRendererImpl::ApplyStageTexture() {
    if (m_pending.SameTexture(m_applied)) return false;
    m_applied.texture = m_pending.texture;
    m_applied.textureUnknown = false;
    // With no texture the stage is unbound and the empty storage counts as known, so the next
    // texture is compared against nothing bound.
    if (!m_pending.texture) {
        m_applied.boundStorage.reset();
        m_applied.boundStorageUnknown = false;
        const TGfxResult result = m_device->SetTexture(0, nullptr);
        if (Gfx::Failed(result)) LogError(result, 2);
        return true;
    }
    // Textures that show the same pixel owner share the device texture: it is bound only when the
    // owner changes.
    const TTextureBinding binding = ResolveTexture(m_pending.texture);
    // An empty key cannot show that two textures are the same, so it leads to a bind each time.
    if (m_applied.boundStorageUnknown || binding.key != m_applied.boundStorage || !binding.key) {
        m_applied.boundStorage = binding.key;
        m_applied.boundStorageUnknown = false;
        const TGfxResult result = m_device->SetTexture(0, binding.device);
        if (Gfx::Failed(result)) LogError(result, 1);
    }
    return true;
}

// Only modes 1 and 2 are device shade states. The others are just recorded here, and PrepareDraw
// acts on them at each lit draw.
bool TRendererImpl::ApplyShadeMode() {
    if (m_pending.shadeMode == m_applied.shadeMode) return false;
    TGfxResult result = Gfx::OK;
    if (m_pending.shadeMode == 1) result = TrySetRS(Gfx::RS_SHADEMODE, Gfx::SHADE_FLAT);
    if (m_pending.shadeMode == 2) result = TrySetRS(Gfx::RS_SHADEMODE, Gfx::SHADE_GOURAUD);
    if (Gfx::Failed(result)) return false;
    m_applied.shadeMode = m_pending.shadeMode;
    return true;
}

// ApplyBlendMode reads the alpha write and blend switches from m_applied, so ApplyBlendInputs has
// to run earlier.
bool TRendererImpl::ApplyPendingBlendMode() {
    if (m_pending.blendMode == m_applied.blendMode) return false;
    ApplyBlendMode(m_pending.blendMode);
    m_applied.blendMode = m_pending.blendMode;
    return true;
}

// Zero turns the test off. Any other value is the lowest alpha that still draws: with 128 a pixel
// of alpha 127 is dropped and one of 128 kept.
void TRendererImpl::ApplyAlphaTest() {
    if (m_pending.alphaTest == m_applied.alphaTest) return;
    m_applied.alphaTest = m_pending.alphaTest;
    if (m_applied.alphaTest == 0) {
        SetRS(Gfx::RS_ALPHATESTENABLE, 0);
        return;
    }
    SetRS(Gfx::RS_ALPHATESTENABLE, 1);
    SetRS(Gfx::RS_ALPHAREF, static_cast<uint32_t>(m_applied.alphaTest));
    SetRS(Gfx::RS_ALPHAFUNC, Gfx::CMP_GREATEREQUAL);
}

void TRendererImpl::ApplyFilter() {
    if (m_pending.filter == m_applied.filter) return;
    m_applied.filter = m_pending.filter;
    // A filter that is neither point nor linear is recorded, but the device keeps the filters it
    // had.
    if (m_applied.filter != TTextureFilter::kFilterPoint && m_applied.filter != TTextureFilter::kFilterLinear)
        return;
    const uint32_t value =
        m_applied.filter == TTextureFilter::kFilterPoint ? Gfx::TEXF_POINT : Gfx::TEXF_LINEAR;
    SetSS(0, Gfx::SAMP_MINFILTER, value);
    SetSS(0, Gfx::SAMP_MAGFILTER, value);
    SetSS(0, Gfx::SAMP_MIPFILTER, value);
}

void TRendererImpl::ApplyCullMode() {
    if (m_pending.cullMode == m_applied.cullMode) return;
    const uint32_t value = m_pending.cullMode == kCullClockwise          ? Gfx::CULL_CW
                           : m_pending.cullMode == kCullCounterClockwise ? Gfx::CULL_CCW
                                                                         : Gfx::CULL_NONE;
    // Marked as applied only when the device took it, so the pending mode still differs after a
    // refusal.
    if (Gfx::Succeeded(TrySetRS(Gfx::RS_CULLMODE, value))) m_applied.cullMode = m_pending.cullMode;
}

void TRendererImpl::ApplyAddressModes() {
    // Each direction is compared by itself, so a change in u alone sends nothing for v.
    for (uint32_t stage = 0; stage < TRenderStateCache::kStages; ++stage) {
        if (m_pending.addressU[stage] != m_applied.addressU[stage]) {
            SetSS(stage, Gfx::SAMP_ADDRESSU, AddressValue(m_pending.addressU[stage]));
            m_applied.addressU[stage] = m_pending.addressU[stage];
        }
        if (m_pending.addressV[stage] != m_applied.addressV[stage]) {
            SetSS(stage, Gfx::SAMP_ADDRESSV, AddressValue(m_pending.addressV[stage]));
            m_applied.addressV[stage] = m_pending.addressV[stage];
        }
    }
}

void TRendererImpl::ApplyDepth() {
    if (m_pending.depthTest == m_applied.depthTest && m_pending.depthWrite == m_applied.depthWrite) return;
    m_applied.depthTest = m_pending.depthTest;
    m_applied.depthWrite = m_pending.depthWrite;
    // Only kSwitchOn counts as on; any other value, also one that was never set, is off. With the
    // test off and writing on, the buffer is enabled, written and compared with ALWAYS, so each
    // pixel drawn stores its depth.
    const bool test = m_applied.depthTest == kSwitchOn;
    const bool write = m_applied.depthWrite == kSwitchOn;
    // Writing depth needs the depth buffer on; without the test the comparison always passes.
    SetRS(Gfx::RS_ZENABLE, test || write ? 1 : 0);
    SetRS(Gfx::RS_ZWRITEENABLE, write ? 1 : 0);
    SetRS(Gfx::RS_ZFUNC, test ? Gfx::CMP_LESSEQUAL : Gfx::CMP_ALWAYS);
}

// Sends the lights that changed. False means that the device refused to enable one; the lights
// after it are then not looked at in this draw.
bool TRendererImpl::ApplyLights() {
    // Lights never applied are unknown (an ambient alpha no light has), so that they are sent.
    while (m_applied.lights.size() < m_pending.lights.size()) {
        TLight unknown;
        unknown.ambient.a = -1.0f;
        m_applied.lights.push_back(unknown);
    }
    for (size_t i = 0; i < m_pending.lights.size(); ++i) {
        if (m_pending.lights[i] == m_applied.lights[i]) continue;
        m_applied.lights[i] = m_pending.lights[i];
        const uint32_t index = static_cast<uint32_t>(i);
        // A light that is off has only its switch sent. Turning it on later makes the records
        // differ again, and its full values go out then.
        if (!m_applied.lights[i].enabled) {
            m_device->LightEnable(index, false);
            continue;
        }
        TGfxResult result = m_device->LightEnable(index, true);
        if (Gfx::Failed(result)) {
            LogError(result, 3);
            return false;
        }
        result = m_device->SetLight(index, m_applied.lights[i].ToDevice());
        if (Gfx::Failed(result)) {
            LogError(result, 4);
            // A light that is enabled but whose values were refused would shine with whatever the
            // device held for that index, so it is turned off; the loop goes on with the others.
            m_device->LightEnable(index, false);
        }
    }
    return true;
}

void TRendererImpl::ApplyMaterial() {
    if (SameMaterial(m_pending.material, m_applied.material)) return;
    m_applied.material = m_pending.material;
    const TGfxResult result = m_device->SetMaterial(m_applied.material);
    if (Gfx::Failed(result)) LogError(result, 5);
}

void TRendererImpl::ApplyBlendMode(TBlendMode mode) {
    const bool alphaWrite = m_applied.alphaWrite == kSwitchOn;
    const bool blendSwitch = m_applied.blendSwitch == kSwitchOn;
    // Factors for the target's alpha. With alpha write on, the source alpha replaces it (times
    // one, plus target times zero); with it off, the target's alpha stays. For source 0.25 over
    // target 0.75 the result is 0.25 or 0.75.
    const uint32_t srcAlpha = alphaWrite ? Gfx::BLEND_ONE : Gfx::BLEND_ZERO;
    const uint32_t destAlpha = alphaWrite ? Gfx::BLEND_ZERO : Gfx::BLEND_ONE;

    SetRS(Gfx::RS_SRCBLENDALPHA, srcAlpha);
    SetRS(Gfx::RS_DESTBLENDALPHA, destAlpha);
    if (!blendSwitch) {
        SetRS(Gfx::RS_SEPARATEALPHABLENDENABLE, 1);
        SetRS(Gfx::RS_SRCBLENDALPHA, srcAlpha);
        SetRS(Gfx::RS_DESTBLENDALPHA, destAlpha);
        SetRS(Gfx::RS_SRCBLEND, Gfx::BLEND_ZERO);
        SetRS(Gfx::RS_DESTBLEND, Gfx::BLEND_ONE);
        SetRS(Gfx::RS_ALPHABLENDENABLE, 1);
    }

    // Common part of the modes that use one pair of factors. With separate alpha blending off, the
    // device applies the colour factors to alpha as well, so srcAlpha and destAlpha have no effect
    // in these modes.
    auto plain = [this](uint32_t src, uint32_t dest) {
        SetRS(Gfx::RS_SEPARATEALPHABLENDENABLE, 0);
        SetRS(Gfx::RS_ALPHABLENDENABLE, 1);
        SetRS(Gfx::RS_SRCBLEND, src);
        SetRS(Gfx::RS_DESTBLEND, dest);
    };

    switch (mode) {
    case TBlendMode::kBlendAlpha:
        // Source times its alpha plus target times the rest: colour 1.0 with alpha 0.25 over 0.2
        // gives 0.25 + 0.15 = 0.4.
        plain(Gfx::BLEND_SRCALPHA, Gfx::BLEND_INVSRCALPHA);
        break;
    case TBlendMode::kBlendOpaque:
        SetRS(Gfx::RS_SEPARATEALPHABLENDENABLE, 0);
        SetRS(Gfx::RS_ALPHABLENDENABLE, 0);
        break;
    case TBlendMode::kBlendAdditive:
        // The target is kept whole and the source added by its alpha: 1.0 with alpha 0.25 over 0.2
        // gives 0.45.
        plain(Gfx::BLEND_SRCALPHA, Gfx::BLEND_ONE);
        break;
    case TBlendMode::kBlendInverseMultiply:
        // Darkens the target by the source colour: source 0.25 over target 0.8 leaves 0.8 * 0.75 =
        // 0.6.
        plain(Gfx::BLEND_ZERO, Gfx::BLEND_INVSRCCOLOR);
        break;
    case TBlendMode::kBlendMultiply:
        // The source colour acts as a factor on the target: 0.25 over 0.8 leaves 0.2.
        plain(Gfx::BLEND_ZERO, Gfx::BLEND_SRCCOLOR);
        break;
    case TBlendMode::kBlendReplace:
        // The colour comes out as in the opaque mode, but blending stays enabled because only then
        // do the alpha factors work and let the target's alpha be kept.
        SetRS(Gfx::RS_SEPARATEALPHABLENDENABLE, 1);
        SetRS(Gfx::RS_ALPHABLENDENABLE, 1);
        SetRS(Gfx::RS_SRCBLEND, Gfx::BLEND_ONE);
        SetRS(Gfx::RS_DESTBLEND, Gfx::BLEND_ZERO);
        SetRS(Gfx::RS_SRCBLENDALPHA, srcAlpha);
        SetRS(Gfx::RS_DESTBLENDALPHA, destAlpha);
        break;
    case TBlendMode::kBlendAdaptive:
        // Two named adapters get a plain addition in place of separate alpha factors.
        if (IsMirage3Adapter() || IsRadeon9600XtAdapter()) {
            plain(Gfx::BLEND_ONE, Gfx::BLEND_ONE);
        } else {
            SetRS(Gfx::RS_SEPARATEALPHABLENDENABLE, 1);
            SetRS(Gfx::RS_ALPHABLENDENABLE, 1);
            SetRS(Gfx::RS_SRCBLEND, blendSwitch ? Gfx::BLEND_SRCALPHA : Gfx::BLEND_ZERO);
            SetRS(Gfx::RS_DESTBLEND, blendSwitch ? Gfx::BLEND_INVSRCALPHA : Gfx::BLEND_ONE);
            SetRS(Gfx::RS_SRCBLENDALPHA, srcAlpha);
            // The target's alpha is kept whole here, so with alpha write on the source alpha is
            // added to it: 0.25 onto 0.5 gives 0.75. With alpha write off it stays 0.5.
            SetRS(Gfx::RS_DESTBLENDALPHA, Gfx::BLEND_ONE);
        }
        break;
    default:
        // ApplyPendingBlendMode still records the mode, so the message comes when the mode changes
        // and not with each draw.
        TraceLog(str::Printf("Unknown blendMode %x", static_cast<unsigned>(mode)));
        break;
    }
}

// Sets how stage 0 combines texture and vertex colour: the colour is always texture times the
// current value, which at stage 0 is the diffuse colour, and the alpha rule depends on the blend
// mode. Reads the applied blend mode, so it must follow ApplyPendingBlendMode.
void TRendererImpl::StageZeroSetup() {
    SetRS(Gfx::RS_TEXTUREFACTOR, 0xFFFFFFFFu);
    SetTSS(0, Gfx::TSS_COLORARG1, Gfx::TA_TEXTURE);
    SetTSS(0, Gfx::TSS_COLORARG2, Gfx::TA_CURRENT);
    SetTSS(0, Gfx::TSS_COLOROP, Gfx::TOP_MODULATE);
    const TBlendMode mode = m_applied.blendMode;
    if (mode == TBlendMode::kBlendOpaque || mode == TBlendMode::kBlendInverseMultiply) {
        // The texture factor was set to all ones above, so these modes output an alpha of 1
        // whatever the texture holds.
        SetTSS(0, Gfx::TSS_ALPHAARG1, Gfx::TA_TFACTOR);
        SetTSS(0, Gfx::TSS_ALPHAOP, Gfx::TOP_SELECTARG1);
    } else if (mode == TBlendMode::kBlendReplace) {
        // Takes the texture's alpha alone; the vertex colour's alpha does not weaken it.
        SetTSS(0, Gfx::TSS_ALPHAARG1, Gfx::TA_TEXTURE);
        SetTSS(0, Gfx::TSS_ALPHAOP, Gfx::TOP_SELECTARG1);
    } else {
        SetTSS(0, Gfx::TSS_ALPHAARG1, Gfx::TA_TEXTURE);
        SetTSS(0, Gfx::TSS_ALPHAOP, Gfx::TOP_MODULATE);
    }
}

// --- Drawing ---

void TRendererImpl::SetVertexFormat(VertexKind kind) {
    // DrawShadingPath leaves its shaders on the device. Without clearing them the next
    // fixed-function draw would still run through them.
    m_device->SetPixelShader(nullptr);
    m_device->SetVertexShader(nullptr);
    const TGfxResult result = m_device->SetFVF(VertexFormat(kind));
    if (Gfx::Failed(result)) LogError(result, 6);
}

// Brings the device up to date for one draw and returns the primitive count for the points or
// indices given. The states are sent even when that count turns out to be zero or less. Each call
// is paired with AfterDraw.
int TRendererImpl::PrepareDraw(VertexKind kind, uint32_t type, int count) {
    ApplyStates();
    if (kind == kColorVertex || kind == k2dVertex || kind == kScreenVertex) {
        // These kinds carry their own colour and have no normal, so lighting has nothing to work
        // with.
        SetRS(Gfx::RS_LIGHTING, 0);
        SetVertexFormat(kind);
    } else {
        SetRS(Gfx::RS_LIGHTING, 1);
        const int shade = m_applied.shadeMode;
        if (shade == 3) {
            DrawShadingPath();
        } else {
            // Mode 3 has been handled above. Modes -1, 1 and 2 draw with the fill mode as it
            // stands, the others as wireframe.
            if (shade != -1 && shade != 1 && shade != 2) SetRS(Gfx::RS_FILLMODE, Gfx::FILL_WIREFRAME);
            SetVertexFormat(kLitVertex);
        }
    }
    return PrimitiveCount(type, count);
}

// Puts back the fill mode that PrepareDraw changed for shade mode 4, so that later draws are solid
// again. The draw methods call it even when there was nothing to draw, as PrepareDraw has run by
// then.
void TRendererImpl::AfterDraw() {
    if (m_applied.shadeMode == 4) {
        SetRS(Gfx::RS_FILLMODE, Gfx::FILL_SOLID);
        SetRS(Gfx::RS_ANTIALIASEDLINEENABLE, 0);
    }
}

void TRendererImpl::DrawPrimitives(uint32_t type, VertexKind kind, const void* vertices, int count) {
    if (!IsDeviceAvailable() || !vertices) return;
    const int primitives = PrepareDraw(kind, type, count);
    if (primitives > 0) {
        const TGfxResult result =
            m_device->DrawPrimitiveUP(type, static_cast<uint32_t>(primitives), vertices, VertexStride(kind));
        // Running out of video memory gets a readable message in the log in place of a site
        // number.
        if (result == Gfx::ERR_OUTOFVIDEOMEMORY)
            TraceLog("DrawVertices out of video memory");
        else if (Gfx::Failed(result))
            LogError(result, 7);
    }
    AfterDraw();
}

void TRendererImpl::DrawIndexedPrimitives(uint32_t type, VertexKind kind, const void* vertices, int count,
                                          const uint16_t* indices, int indexCount) {
    if (!IsDeviceAvailable() || !vertices || !indices) return;
    // The primitives come from the number of indices, while count only tells the device how many
    // vertices the indices may refer to: a quad with 4 vertices and 6 indices is 2 triangles.
    const int primitives = PrepareDraw(kind, type, indexCount);
    if (primitives > 0) {
        const TGfxResult result = m_device->DrawIndexedPrimitiveUP(
            type, 0, static_cast<uint32_t>(std::max(count, 0)), static_cast<uint32_t>(primitives), indices,
            Gfx::FMT_INDEX16, vertices, VertexStride(kind));
        if (Gfx::Failed(result)) LogError(result, 8);
    }
    AfterDraw();
}

void TRendererImpl::DrawQuads(VertexKind kind, const void* vertices, int quadCount) {
    if (!IsDeviceAvailable() || !vertices) return;
    // Six points a quad is the triangle-list equivalent: 3 quads count as 18 points and 6
    // triangles. The result only decides whether to draw; the device is given the number of quads.
    const int primitives = PrepareDraw(kind, Gfx::PT_TRIANGLELIST, quadCount * 6);
    if (primitives > 0) {
        const TGfxResult result =
            m_device->DrawQuadsUP(static_cast<uint32_t>(quadCount), vertices, VertexStride(kind));
        if (Gfx::Failed(result)) LogError(result, 8);
    }
    AfterDraw();
}

// Sets up a lit draw of shade mode 3 through shaders in place of the fixed stages. Vertex
// constants 0 to 3 hold the combined matrix, 4 to 6 the inverse world matrix and 7 to 8 the light
// direction; pixel constants 2 and 3 hold the material and light colours. The cube goes to stage
// 0, the shading texture to stage 2 and the ordinary texture to stage 3.
void TRendererImpl::DrawShadingPath() {
    std::shared_ptr<TGfxResource> pixelShader;
    std::shared_ptr<TGfxResource> vertexShader;
    TGfxResult result = m_device->CreatePixelShader(Gfx::SHADER_TOON_PIXEL, pixelShader);
    if (Gfx::Failed(result)) LogError(result, 9);
    result = m_device->CreateVertexShader(Gfx::SHADER_TOON_VERTEX, vertexShader);
    if (Gfx::Failed(result)) LogError(result, 10);
    m_device->SetPixelShader(pixelShader);
    m_device->SetVertexShader(vertexShader);
    const uint32_t filter =
        m_pending.filter == TTextureFilter::kFilterLinear ? Gfx::TEXF_LINEAR : Gfx::TEXF_POINT;
    SetSS(0, Gfx::SAMP_MINFILTER, filter);
    SetSS(0, Gfx::SAMP_MAGFILTER, filter);
    SetSS(0, Gfx::SAMP_MIPFILTER, filter);

    TGfxMatrix world;
    TGfxMatrix view;
    TGfxMatrix projection;
    // The matrices are read back from the device because SetTransform passes them on and keeps no
    // copy here.
    m_device->GetTransform(Gfx::TS_WORLD, world);
    m_device->GetTransform(Gfx::TS_VIEW, view);
    m_device->GetTransform(Gfx::TS_PROJECTION, projection);
    // Positions are row vectors, so the order is world, view, projection. After the transpose each
    // constant register holds one column of the product.
    const TGfxMatrix wvp = Transpose(Multiply(Multiply(world, view), projection));
    m_device->SetVertexShaderConstantF(0, &wvp.m[0][0], 4);
    const TGfxMatrix inverseWorld = Inverse(world);
    // Three registers take rows 0 to 2 of the inverse; the translation row is left out.
    m_device->SetVertexShaderConstantF(4, &inverseWorld.m[0][0], 3);

    // Two registers that both receive the first light's direction, reversed so that it points
    // towards the light. With no lights, direction and colour stay zero.
    float lightDirection[8] = {};
    float lightColor[4] = {};
    if (!m_pending.lights.empty()) {
        const TLight& light = m_pending.lights[0];
        const float direction[4] = {-light.direction.x, -light.direction.y, -light.direction.z, 1.0f};
        std::copy(direction, direction + 4, lightDirection);
        std::copy(direction, direction + 4, lightDirection + 4);
        lightColor[0] = light.diffuse.r;
        lightColor[1] = light.diffuse.g;
        lightColor[2] = light.diffuse.b;
        lightColor[3] = light.diffuse.a;
    }
    m_device->SetVertexShaderConstantF(7, lightDirection, 2);
    const TGfxColorValue& diffuse = m_pending.material.diffuse;
    // The alpha is a fixed 0.4; the material's own alpha is not used here.
    const float materialColor[4] = {diffuse.r, diffuse.g, diffuse.b, 0.4f};
    m_device->SetPixelShaderConstantF(2, materialColor, 1);
    m_device->SetPixelShaderConstantF(3, lightColor, 1);

    // The offsets 0, 12 and 24 describe the 32-byte lit vertex and have to follow VertexStride and
    // VertexFormat if that layout changes.
    const TGfxVertexElement elements[3] = {{0, 0, Gfx::DECLTYPE_FLOAT3, Gfx::DECLUSAGE_POSITION},
                                           {0, 12, Gfx::DECLTYPE_FLOAT3, Gfx::DECLUSAGE_NORMAL},
                                           {0, 24, Gfx::DECLTYPE_FLOAT2, Gfx::DECLUSAGE_TEXCOORD}};
    std::shared_ptr<TGfxResource> declaration;
    result = m_device->CreateVertexDeclaration(elements, 3, declaration);
    if (Gfx::Failed(result)) LogError(result, 11);
    m_device->SetVertexDeclaration(declaration);

    SetTSS(3, Gfx::TSS_COLORARG1, Gfx::TA_CURRENT);
    SetTSS(3, Gfx::TSS_COLOROP, Gfx::TOP_MODULATE);
    SetTSS(3, Gfx::TSS_COLORARG2, Gfx::TA_TEXTURE);
    SetTSS(3, Gfx::TSS_ALPHAARG1, Gfx::TA_TEXTURE);
    SetTSS(3, Gfx::TSS_ALPHAOP, Gfx::TOP_SELECTARG1);
    SetSS(3, Gfx::SAMP_ADDRESSU, Gfx::TADDRESS_WRAP);
    SetSS(3, Gfx::SAMP_ADDRESSV, Gfx::TADDRESS_WRAP);
    SetSS(3, Gfx::SAMP_MINFILTER, Gfx::TEXF_LINEAR);
    SetSS(3, Gfx::SAMP_MAGFILTER, Gfx::TEXF_LINEAR);
    SetSS(3, Gfx::SAMP_MIPFILTER, Gfx::TEXF_LINEAR);

    // An empty texture or shading texture is skipped, and its stage keeps what was bound before.
    if (m_pending.texture) m_device->SetTexture(3, ResolveTexture(m_pending.texture).device);
    if (m_pending.shadingTexture) m_device->SetTexture(2, ResolveTexture(m_pending.shadingTexture).device);
    m_device->SetTexture(0, m_normalizeCube);

    // Stage 0 now holds the cube: the next ordinary draw must bind its texture again, even when
    // that texture did not change.
    m_applied.boundStorage.reset();
    m_applied.boundStorageUnknown = true;
    m_applied.textureUnknown = true;
    m_applied.texture.reset();
}

// --- Scenes ---

bool TRendererImpl::BeginScene() {
    if (!m_device || m_deviceLost) return false;
    const TGfxResult result = m_device->BeginScene();
    if (Gfx::Succeeded(result)) return true;
    // The loss is remembered, so draws and scenes are refused until SetDevice or a created or
    // reset-done event clears it.
    if (result == Gfx::ERR_DEVICELOST) {
        TraceLog("TRenderer::BeginDraw: D3DERR_DEVICELOST on BeginScene");
        m_deviceLost = true;
        return false;
    }
    LogError(result, 12);
    return false;
}

void TRendererImpl::EndScene() {
    if (!m_device) return;
    const TGfxResult result = m_device->EndScene();
    if (Gfx::Failed(result)) LogError(result, 13);
    // The capture copies the screen's frame; a render-target block's scene does not serve it.
    if (!m_capture || m_inRenderTarget) return;
    // The capture is read once the scene has ended, when the frame's drawing is complete. If the
    // texture has no device texture yet, the request stays and the next frame's end tries again.
    const TTextureBinding binding = ResolveTexture(m_capture);
    if (!binding.device) {
        TraceLog("Error getting the DX surface for a capture texture!");
        return;
    }
    // True means the request is over, not that pixels arrived; false keeps it for the next frame.
    if (CaptureBackBuffer(binding.device, binding.width, binding.height)) m_capture.reset();
}

// Copies the back buffer into target by way of a system-memory surface and a buffer of width times
// height pixels. Returns false where another frame may succeed, and true when the job is done or
// is given up.
bool TRendererImpl::CaptureBackBuffer(const std::shared_ptr<TGfxTexture>& target, uint32_t width,
                                      uint32_t height) {
    if (!m_device || !target) return false;
    std::shared_ptr<TGfxSurface> backBuffer;
    TGfxResult result = m_device->GetBackBuffer(backBuffer);
    if (Gfx::Failed(result) || !backBuffer) {
        LogError(result, 14);
        TraceLog("Failed to get a back buffer surface from DirectX");
        return true;
    }
    TGfxSurfaceDesc desc;
    backBuffer->GetDesc(desc);
    std::shared_ptr<TGfxSurface> copy;
    // GetRenderTargetData needs a system-memory surface with the size and format of its source,
    // hence the description taken from the back buffer.
    result = m_device->CreateOffscreenPlainSurface(desc.width, desc.height, desc.format, Gfx::POOL_SYSTEMMEM,
                                                   copy);
    if (Gfx::Failed(result) || !copy) {
        LogError(result, 15);
        return false;
    }
    result = m_device->GetRenderTargetData(backBuffer, copy);
    backBuffer.reset();
    if (Gfx::Failed(result)) {
        LogError(result, 16);
        return false;
    }

    // The logical screen starts at the letterbox offset; pixels beyond the back buffer stay zero.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0);
    TGfxLockedRect locked;
    result = copy->LockRect(locked, nullptr, Gfx::LOCK_READONLY);
    if (Gfx::Failed(result)) {
        LogError(result, 17);
        return true;
    }
    // Other pixel sizes are not converted: the buffer stays zero and is still written to the
    // target.
    if (Gfx::BytesPerPixel(desc.format) == 4) {
        // The top byte of this format has no defined content, so it is set to full alpha when
        // copied.
        const bool opaque = desc.format == Gfx::FMT_X8R8G8B8;
        const int offsetX = m_letterboxX;
        const int offsetY = m_letterboxY;
        for (uint32_t y = 0; y < height; ++y) {
            // Widened to 64 bits so that a negative offset gives a negative row, which the next
            // line skips, and does not wrap round. With an offset of 60, row 0 of the capture
            // reads row 60 of the back buffer.
            const int64_t sourceY = static_cast<int64_t>(y) + offsetY;
            if (sourceY < 0 || sourceY >= desc.height) continue;
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.bits) +
                                                                sourceY * locked.pitch);
            for (uint32_t x = 0; x < width; ++x) {
                const int64_t sourceX = static_cast<int64_t>(x) + offsetX;
                if (sourceX < 0 || sourceX >= desc.width) continue;
                pixels[static_cast<size_t>(y) * width + x] = row[sourceX] | (opaque ? 0xFF000000u : 0u);
            }
        }
    }
    copy->UnlockRect();
    copy.reset();

    TGfxSurfaceDesc targetDesc;
    target->GetLevelDesc(0, targetDesc);
    if (Gfx::BytesPerPixel(targetDesc.format) != 4) {
        TraceLog(str::Printf("ExtractSurface Encountered unknown format: %d",
                             static_cast<int>(targetDesc.format)));
        return true;
    }
    result = target->LockRect(0, locked, nullptr, 0);
    if (Gfx::Failed(result)) {
        LogError(result, 18);
        return true;
    }
    // The texture's level may be smaller or larger than the buffer; only the part common to both
    // is written.
    const uint32_t rows = std::min(height, targetDesc.height);
    const uint32_t columns = std::min(width, targetDesc.width);
    for (uint32_t y = 0; y < rows; ++y) {
        // Rows are copied one by one because the pitch, in bytes, may be larger than the width
        // times four.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) +
                                                static_cast<size_t>(y) * locked.pitch);
        std::memcpy(row, &pixels[static_cast<size_t>(y) * width], columns * sizeof(uint32_t));
    }
    target->UnlockRect(0);
    return true;
}

// Redirects drawing into a texture and starts a scene there. The surfaces are fetched before any
// member is changed, so the early refusals leave nothing to undo; after that point a failure goes
// through RestoreScreenTarget.
bool TRendererImpl::BeginRenderTarget(const std::shared_ptr<TTexture>& texture) {
    const TTextureBinding binding = ResolveTexture(texture);
    if (!binding.device || !binding.renderTarget) return false;
    if (!m_device) {
        TraceLog("BeginRenderTarget called with no D3D device active.");
        return false;
    }
    // There is one set of saved values, so a second block inside the first would overwrite the way
    // back to the screen.
    if (m_inRenderTarget) return false;
    std::shared_ptr<TGfxSurface> previous;
    TGfxResult result = m_device->GetRenderTarget(0, previous);
    if (Gfx::Failed(result) || !previous) {
        LogError(result, 19);
        return false;
    }
    std::shared_ptr<TGfxSurface> surface;
    result = binding.device->GetSurfaceLevel(0, surface);
    if (Gfx::Failed(result) || !surface) {
        LogError(result, 20);
        return false;
    }
    m_savedTarget = previous;
    // Must be set before the viewport calls below, because ApplyViewport leaves out the letterbox
    // offset by this flag.
    m_inRenderTarget = true;
    m_savedScreenRect = m_screenRect;
    // The logical screen is now the texture, so viewport, clip and projection are measured against
    // its size until the block ends.
    m_screenRect = TGfxRect{0, 0, static_cast<int32_t>(binding.width), static_cast<int32_t>(binding.height)};
    const TGfxRect full = m_screenRect;
    // When hooks are bound, their owner keeps the earlier viewport and returns it through pop;
    // otherwise it is kept in m_savedViewport.
    if (m_viewportHooks.push) {
        m_viewportHooks.push(full);
    } else {
        m_savedViewport = m_viewportRect;
        SetViewportRect(full.left, full.top, full.right, full.bottom);
    }

    TGfxSurfaceDesc desc;
    surface->GetDesc(desc);
    const bool multisampled = m_multisample == 2 || m_multisample == 4 || m_multisample == 6;
    // A depth buffer must be at least as large as the target and match its multisampling. A
    // surface larger than the texture's own size, say 512x256 for 300x200, or a multisampled
    // screen therefore gets a depth buffer of its own.
    if (desc.width > binding.width || desc.height > binding.height || multisampled) {
        std::shared_ptr<TGfxSurface> depth;
        m_device->GetDepthStencilSurface(m_savedDepth);
        m_device->CreateDepthStencilSurface(desc.width, desc.height, Gfx::FMT_D16, 0, true, depth);
        if (!depth)
            m_device->CreateDepthStencilSurface(desc.width, desc.height, Gfx::FMT_D32, 0, true, depth);
        if (depth) {
            m_device->SetDepthStencilSurface(depth);
        } else {
            // Nothing was replaced, and an empty m_savedDepth tells RestoreScreenTarget to leave
            // the depth buffer alone.
            m_savedDepth.reset();
        }
    }

    result = m_device->SetRenderTarget(0, surface);
    if (Gfx::Failed(result)) LogError(result, 21);
    // Setting a render target makes the device reset its viewport to the whole surface, so the
    // block's viewport is sent once more.
    if (m_viewportHooks.set) {
        m_viewportHooks.set(full);
    } else {
        SetViewportRect(full.left, full.top, full.right, full.bottom);
    }
    surface.reset();

    if (Gfx::Succeeded(result) && BeginScene()) return true;
    // The block did not start: the device goes back to the screen's target as it was.
    RestoreScreenTarget();
    return false;
}

// Undoes what BeginRenderTarget changed, both at the end of a block and when one fails to start.
// An empty m_savedDepth or m_savedTarget means that part has nothing to put back.
void TRendererImpl::RestoreScreenTarget() {
    if (m_savedDepth) {
        m_device->SetDepthStencilSurface(m_savedDepth);
        m_savedDepth.reset();
    }
    if (m_savedTarget) {
        const TGfxResult result = m_device->SetRenderTarget(0, m_savedTarget);
        if (Gfx::Failed(result)) LogError(result, 22);
        m_savedTarget.reset();
    }
    // The screen rectangle and the flag come before the viewport, so that it is clamped to the
    // screen and gets the letterbox offset again.
    m_screenRect = m_savedScreenRect;
    m_inRenderTarget = false;
    if (m_viewportHooks.pop) {
        m_viewportHooks.pop();
    } else {
        SetViewportRect(m_savedViewport.left, m_savedViewport.top, m_savedViewport.right,
                        m_savedViewport.bottom);
    }
}

void TRendererImpl::EndRenderTarget() {
    if (!m_device) {
        TraceLog("EndRenderTarget called with no D3D device active.");
        return;
    }
    if (!m_inRenderTarget) return;
    // Runs while m_inRenderTarget is still set, which keeps a waiting capture for the screen's own
    // frame.
    EndScene();
    RestoreScreenTarget();
}

// Specular light and clipping are turned off for 2D, and Begin3dStates turns both on again.
// Without a device it still answers true.
bool TRendererImpl::Begin2dStates() {
    if (m_device) {
        SetRS(Gfx::RS_SPECULARENABLE, 0);
        SetRS(Gfx::RS_CLIPPING, 0);
    }
    return true;
}

bool TRendererImpl::Begin3dStates() {
    if (m_device) {
        SetRS(Gfx::RS_SPECULARENABLE, 1);
        SetRS(Gfx::RS_CLIPPING, 1);
    }
    return true;
}

// --- Rectangles and transforms ---

void TRendererImpl::SetScreenSize(int width, int height) {
    // Comes first because the viewport is clamped against this rectangle.
    m_screenRect = TGfxRect{0, 0, width, height};
    SetViewportRect(0, 0, width, height);
}

// Keeps the rectangle as asked, not as clamped, since SetOrthoProjection works out from it what
// lies off the screen. If the device refuses the viewport, the previous rectangle comes back;
// without a device nothing changes.
bool TRendererImpl::SetViewportRect(int left, int top, int right, int bottom) {
    if (!m_device) return false;
    const TGfxRect previous = m_viewportRect;
    m_viewportRect = TGfxRect{left, top, right, bottom};
    if (ApplyViewport(m_viewportRect)) return true;
    m_viewportRect = previous;
    return false;
}

// Turns a logical rectangle into a device viewport in a fixed order: cut to the screen, move by
// the letterbox offset, then scale. The scale therefore applies to the offset as well.
bool TRendererImpl::ApplyViewport(const TGfxRect& rect) {
    const int width = m_screenRect.right - m_screenRect.left;
    const int height = m_screenRect.bottom - m_screenRect.top;
    // The left edge stays on the last pixel at most: on a screen 800 wide, 900 to 950 becomes one
    // pixel at 799. At the other side, -10 to 100 becomes 0 to 100.
    const int left = std::clamp(rect.left, 0, std::max(width - 1, 0));
    const int top = std::clamp(rect.top, 0, std::max(height - 1, 0));
    const int right = std::min(rect.right, width);
    const int bottom = std::min(rect.bottom, height);
    int x = left;
    int y = top;
    // A rectangle whose right edge lies left of its left edge gets width 0, not a negative one.
    int w = std::max(right, left) - left;
    int h = std::max(bottom, top) - top;
    if (!m_inRenderTarget) {
        x += m_letterboxX;
        y += m_letterboxY;
    }
    if (m_viewportScaleOn) {
        const float f = m_viewportScale;
        x = RoundHalfUp(x * f);
        y = RoundHalfUp(y * f);
        w = RoundHalfUp(w * f);
        h = RoundHalfUp(h * f);
        if (f != 0.0f) {
            int clientWidth = 0;
            int clientHeight = 0;
            m_device->GetClientSize(clientWidth, clientHeight);
            // Position and size are rounded up separately and may together pass the edge. At a
            // scale of 0.5, x 101 becomes 51 and width 699 becomes 350, which ends at 401; in a
            // client area 800 wide the limit is 400, so the width is cut to 349.
            if (clientWidth * f <= static_cast<float>(x + w)) w = RoundHalfUp(clientWidth * f) - x;
            if (clientHeight * f <= static_cast<float>(y + h)) h = RoundHalfUp(clientHeight * f) - y;
        }
    }
    TGfxViewport viewport;
    viewport.x = static_cast<uint32_t>(std::max(x, 0));
    viewport.y = static_cast<uint32_t>(std::max(y, 0));
    viewport.width = static_cast<uint32_t>(std::max(w, 0));
    viewport.height = static_cast<uint32_t>(std::max(h, 0));
    const TGfxResult result = m_device->SetViewport(viewport);
    if (Gfx::Failed(result)) LogError(result, 23);
    return Gfx::Succeeded(result);
}

// The rectangle is remembered even without a device. The scissor rectangle is moved to device
// pixels, while the rectangle itself stays logical.
void TRendererImpl::SetClipRect(const TGfxRect& rect) {
    m_clipRect = rect;
    if (!m_device) return;
    TGfxRect scissor = rect;
    if (!m_inRenderTarget) {
        scissor.left += m_letterboxX;
        scissor.right += m_letterboxX;
        scissor.top += m_letterboxY;
        scissor.bottom += m_letterboxY;
    }
    const TGfxResult result = m_device->SetScissorRect(scissor);
    if (Gfx::Failed(result)) LogError(result, 24);
    const TGfxRect& s = m_screenRect;
    // Compared in logical pixels, as m_screenRect has no letterbox offset. A clip that covers the
    // whole screen needs no scissor test; one that cuts a single edge turns it on.
    const bool inside =
        rect.left > s.left || rect.top > s.top || rect.right < s.right || rect.bottom < s.bottom;
    SetRS(Gfx::RS_SCISSORTESTENABLE, inside ? 1 : 0);
}

void TRendererImpl::ClearDepth(float z) {
    if (!m_device) return;
    TGfxViewport kept;
    m_device->GetViewport(kept);
    // Clear reaches only the current viewport, so it is widened to the screen size for the call
    // and put back afterwards. Starting from a copy keeps the viewport's other fields.
    TGfxViewport whole = kept;
    whole.x = 0;
    whole.y = 0;
    whole.width = static_cast<uint32_t>(std::max(m_screenRect.right - m_screenRect.left, 0));
    whole.height = static_cast<uint32_t>(std::max(m_screenRect.bottom - m_screenRect.top, 0));
    TGfxResult result = m_device->SetViewport(whole);
    if (Gfx::Failed(result)) LogError(result, 25);
    result = m_device->Clear(Gfx::CLEAR_ZBUFFER, 0, z, 0);
    if (Gfx::Failed(result)) LogError(result, 26);
    m_device->SetViewport(kept);
}

// Fills by clearing through a temporary viewport, so no vertices, textures or blend states take
// part. With alpha false the target's alpha is left as it is.
void TRendererImpl::ClearRect(const TGfxRect& rect, uint32_t color, bool alpha) {
    if (!IsDeviceAvailable()) return;
    TGfxViewport kept;
    m_device->GetViewport(kept);
    const int dx = m_inRenderTarget ? 0 : m_letterboxX;
    const int dy = m_inRenderTarget ? 0 : m_letterboxY;
    // The device's viewport is in device pixels, so the rectangle is moved by the offset before
    // the two are intersected. With an offset of 100 and a viewport from 100 on, logical 0 to 50
    // clears 100 to 150.
    const int left = std::max(rect.left + dx, static_cast<int>(kept.x));
    const int top = std::max(rect.top + dy, static_cast<int>(kept.y));
    const int right = std::min(rect.right + dx, static_cast<int>(kept.x + kept.width));
    const int bottom = std::min(rect.bottom + dy, static_cast<int>(kept.y + kept.height));
    if (right <= left || bottom <= top) return;
    TGfxViewport area = kept;
    area.x = static_cast<uint32_t>(left);
    area.y = static_cast<uint32_t>(top);
    area.width = static_cast<uint32_t>(right - left);
    area.height = static_cast<uint32_t>(bottom - top);
    TGfxResult result = m_device->SetViewport(area);
    if (Gfx::Failed(result)) LogError(result, 32);
    // The mask leaves out alpha for this clear. Afterwards all four channels are enabled again,
    // which later draws rely on.
    if (!alpha) SetRS(Gfx::RS_COLORWRITEENABLE, 0x7);
    result = m_device->Clear(Gfx::CLEAR_TARGET, color, 1.0f, 0);
    if (Gfx::Failed(result)) LogError(result, 33);
    if (!alpha) SetRS(Gfx::RS_COLORWRITEENABLE, 0xF);
    m_device->SetViewport(kept);
}

// Makes one logical unit one pixel, measured from the left and top of the viewport as asked, with
// y growing downwards. It uses the viewport of this moment, so it has to be called again after a
// change.
void TRendererImpl::SetOrthoProjection(float nearZ, float farZ) {
    const TGfxRect& v = m_viewportRect;
    const TGfxRect& s = m_screenRect;
    // The part cut off by the screen edge is skipped, so that the picture does not shift or
    // stretch. For a viewport from -10 to 100, cutLeft is 10 and w is 110: the 100 visible pixels
    // show logical x from 10 to 110.
    const float cutLeft = v.left < s.left ? static_cast<float>(s.left - v.left) : 0.0f;
    const float cutTop = v.top < s.top ? static_cast<float>(s.top - v.top) : 0.0f;
    const float w = static_cast<float>(v.right > s.right ? s.right - v.left : v.right - v.left);
    const float h = static_cast<float>(v.bottom > s.bottom ? s.bottom - v.top : v.bottom - v.top);
    // The half pixel lines up texel centres with pixel centres, which Direct3D 9 places half a
    // pixel apart. A width of 800 spans 0.5 to 800.5.
    SetTransform(Gfx::TS_PROJECTION,
                 OrthoOffCenter(cutLeft + 0.5f, w + 0.5f, h + 0.5f, cutTop + 0.5f, nearZ, farZ));
}

void TRendererImpl::SetTransform(uint32_t kind, const TGfxMatrix& matrix) {
    if (!m_device) return;
    const TGfxResult result = m_device->SetTransform(kind, matrix);
    if (Gfx::Failed(result)) LogError(result, 27);
}

// False without a device, with the matrix left untouched.
bool TRendererImpl::GetTransform(uint32_t kind, TGfxMatrix& matrix) const {
    if (!m_device) return false;
    return Gfx::Succeeded(m_device->GetTransform(kind, matrix));
}

// --- Cursor and mouse ---

void TRendererImpl::SetCursorImage(const std::shared_ptr<TTexture>& texture, int hotX, int hotY) {
    if (!texture || !m_device) return;
    const TTextureBinding binding = ResolveTexture(texture);
    if (!binding.device) {
        TraceLog("ERROR setting cursor: Cursor surface null.");
        return;
    }
    std::shared_ptr<TGfxSurface> surface;
    TGfxResult result = binding.device->GetSurfaceLevel(0, surface);
    if (Gfx::Failed(result) || !surface) {
        TraceLog("ERROR setting cursor: GetSurfaceLevel failed.");
        LogError(result, 28);
        return;
    }
    // A negative hot spot is moved to 0, because the device takes unsigned values.
    result = m_device->SetCursorProperties(static_cast<uint32_t>(std::max(hotX, 0)),
                                           static_cast<uint32_t>(std::max(hotY, 0)), surface);
    if (Gfx::Failed(result)) LogError(result, 29);
}

void TRendererImpl::GetMousePosition(int& x, int& y) const {
    x = 0;
    y = 0;
    if (!m_device) return;
    m_device->GetCursorPosition(x, y);
    // Positions are returned in logical pixels, so over the left or top letterbox border they are
    // negative.
    if (!m_inRenderTarget) {
        x -= m_letterboxX;
        y -= m_letterboxY;
    }
}

void TRendererImpl::SetCursorPosition(int& x, int& y) {
    // An x of -1 moves nothing and only asks. In both cases x and y return the position read back
    // from the device.
    if (x != -1 && m_device) m_device->SetCursorPosition(x, y);
    GetMousePosition(x, y);
}

// --- Options ---

str TRendererImpl::GetOption(const str& key) const {
    if (key == str("gfxnull")) {
        // A missing device and a null device both count as drawing to nothing; with a real one,
        // the shutdown setting decides.
        if (!m_device || m_device->IsNull()) return "1";
        return GetSetting(Setting::kShutdown) == str("1") ? "1" : "0";
    }
    return str("");
}

void TRendererImpl::SetOption(const str& key, const str& value) {
    // The one key handled here only writes a line to the trace log; other keys have no effect.
    if (key == str("failure")) TraceLog(str::Printf("DirectX Failure: %s", value.CStr()));
}

// --- Resource statistics ---

void TRendererImpl::CreateResourceQuery(bool on) {
    if (!on) {
        m_resourceQuery.reset();
        return;
    }
    // A query that exists is kept, so turning it on twice creates one object.
    if (m_resourceQuery || !m_device) return;
    m_device->CreateQuery(Gfx::QUERY_RESOURCEMANAGER, m_resourceQuery);
    if (!m_resourceQuery)
        TraceLog("Error creating D3DQUERYTYPE_RESOURCEMANAGER query: This requires that you're running the "
                 "debug DX libs.");
}

// Writes the device's figures on texture memory to the trace log. Does nothing until
// CreateResourceQuery has made a query, and writes nothing when the answer fails or does not come
// within the bound.
void TRendererImpl::LogResourceStats() {
    if (!m_resourceQuery || !m_device) return;
    m_device->IssueQueryEnd(m_resourceQuery);
    uint32_t record[88] = {}; // eight resource kinds of eleven values (352 bytes)
    TGfxResult result = Gfx::NOT_READY;
    // The answer normally comes at once; a bound keeps a device that never answers from hanging us.
    for (int attempt = 0; attempt < 100000 && result == Gfx::NOT_READY; ++attempt)
        result = m_device->GetQueryData(m_resourceQuery, record, sizeof(record), true);
    if (Gfx::Failed(result) || result == Gfx::NOT_READY) return;
    // Skips three records of eleven values, so t[0] to t[10] are record[33] to record[43].
    const uint32_t* t = record + 3 * 11; // the texture kind's record
    str text;
    text += "This frame:\n";
    text += str::Printf("Thrashing                           %9s\n", t[0] ? "true" : "false");
    text += str::Printf("Approx bytes downloaded by DX       %9d\n", static_cast<int>(t[1]));
    text += str::Printf("Number of objects evicted           %9d\n", static_cast<int>(t[2]));
    text += str::Printf("Number of objects created in VRAM   %9d\n", static_cast<int>(t[3]));
    text += str::Printf("Priority of last object evicted     %9d\n", static_cast<int>(t[4]));
    text += str::Printf("Number of objects on device         %9d\n", static_cast<int>(t[5]));
    text += str::Printf("Number of objects on device in VRAM %9d\n", static_cast<int>(t[6]));
    text += "Persistent data:\n";
    text += str::Printf("Number of objects in video memory   %9d\n", static_cast<int>(t[7]));
    text += str::Printf("Number of bytes in video memory     %9d\n", static_cast<int>(t[8]));
    text += str::Printf("Total managed objects               %9d\n", static_cast<int>(t[9]));
    text += str::Printf("Total bytes of managed objects      %9d\n", static_cast<int>(t[10]));
    TraceLog(text);
}

// --- Device life ---

void TRendererImpl::SuspendLoader() {
    TLoader* loader = TLoader::PeekInstance();
    // Suspends only a loader that is running, as ResumeLoader resumes only one that is not, so
    // neither call is made twice in a row.
    if (loader && loader->IsEnabled()) loader->Suspend();
}

void TRendererImpl::ResumeLoader() {
    TLoader* loader = TLoader::PeekInstance();
    if (loader && !loader->IsEnabled()) loader->Resume();
}

// Follows the device through loss and reset; the expected order is lost, reset begin, reset done.
// A loss pauses the loader and drops device objects, reset begin resumes it and forgets the
// states, and reset done allows drawing again.
void TRendererImpl::OnDeviceEvent(int event) {
    if (event == kDeviceResetBegin && m_loaderPaused) {
        m_loaderPaused = false;
        ResumeLoader();
    }
    if (m_lastDeviceEvent == kDeviceResetBegin && event == kDeviceResetDone && !m_normalizeCube)
        BuildNormalizationCube();
    if (event == kDeviceDestroyed) m_resourceQuery.reset();
    // A device can report the same loss many times; only the first report in a row does this work.
    if (event == kDeviceLost && m_lastDeviceEvent != kDeviceLost) {
        m_resourceQuery.reset();
        if (!m_loaderPaused) {
            SuspendLoader();
            // Remembers that the pause was made here, so reset begin and the destructor resume
            // only what this object has paused.
            m_loaderPaused = true;
        }
    }
    // Set after the checks above, which compare the new event with the one before it.
    m_lastDeviceEvent = event;
    if (event == kDeviceResetBegin) {
        SetViewportRect(0, 0, m_screenRect.right - m_screenRect.left, m_screenRect.bottom - m_screenRect.top);
        if (m_device) {
            // The applied record is about to be forgotten, so the lights are turned off by index
            // here. ApplyLights sends the enabled ones again at the next draw.
            for (size_t i = 0; i < m_pending.lights.size(); ++i)
                m_device->LightEnable(static_cast<uint32_t>(i), false);
        }
        // A reset puts the device's states back to their defaults, so both records must go;
        // otherwise states that look unchanged would not be sent.
        m_applied.Reset();
        ResetDeviceCaches();
    }
    // A created or freshly reset device can be drawn with again.
    if (event == kDeviceResetDone || event == kDeviceCreated) m_deviceLost = false;
    if (event != kDeviceResetDone && event != kDeviceResetBegin) {
        m_savedTarget.reset();
        // The cube is lost with the device, and the empty pointer is what lets a later reset-done
        // event build it again.
        if (event == kDeviceDestroyed || event == kDeviceLost) m_normalizeCube.reset();
    }
}

// Runs the real order of events on a device that is only told to be lost. The caller's release
// runs before Reset, so that resources which would block it can be let go, and restore runs
// between reset begin and reset done. When Reset fails, restore is not called and no reset event
// follows.
void TRendererImpl::SimulateDeviceLoss(const std::function<void()>& release,
                                       const std::function<void()>& restore) {
    if (!m_device) return;
    m_device->SimulateLoss();
    OnDeviceEvent(kDeviceLost);
    if (release) release();
    const TGfxResult result = m_device->Reset();
    if (Gfx::Failed(result)) {
        LogError(result, 30);
        return;
    }
    OnDeviceEvent(kDeviceResetBegin);
    if (restore) restore();
    OnDeviceEvent(kDeviceResetDone);
}

// Fills a cube texture whose texels hold the unit vector of their own direction, so that a shader
// can look up a normalised vector. DrawShadingPath binds it to stage 0.
void TRendererImpl::BuildNormalizationCube() {
    if (!m_device) return;
    uint32_t format = Gfx::FMT_X8R8G8B8;
    // Falls back to the format with alpha if the device does not offer the one without; the texels
    // are written with full alpha, so both hold the same values.
    if (!m_device->CheckTextureFormat(format, 0)) format = Gfx::FMT_A8R8G8B8;
    constexpr uint32_t kEdge = 128;
    const TGfxResult result =
        m_device->CreateCubeTexture(kEdge, 1, 0, format, Gfx::POOL_MANAGED, m_normalizeCube);
    if (Gfx::Failed(result)) LogError(result, 31);
    if (!m_normalizeCube) return;
    for (uint32_t face = 0; face < 6; ++face) {
        TGfxLockedRect locked;
        const TGfxResult lock = m_normalizeCube->LockRect(face, 0, locked, nullptr, 0);
        if (Gfx::Failed(lock)) {
            LogError(lock, 32);
            // A face that cannot be locked is left out and the others are still filled.
            continue;
        }
        for (uint32_t j = 0; j < kEdge; ++j) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) +
                                                    static_cast<size_t>(j) * locked.pitch);
            for (uint32_t i = 0; i < kEdge; ++i) {
                // Uses the texel's centre, so the values stay just inside the face: i = 0 gives
                // -0.99609375 and i = 127 gives 0.99609375.
                const float s = (i + 0.5f) / kEdge * 2.0f - 1.0f;
                const float t = (j + 0.5f) / kEdge * 2.0f - 1.0f;
                float x, y, z;
                CubeDirection(face, s, t, x, y, z);
                // Packs x, y and z as red, green and blue; a direction straight along +X has 253
                // in red and 126, or just beside it, in the other two.
                row[i] = 0xFF000000u | NormalByte(x) << 16 | NormalByte(y) << 8 | NormalByte(z);
            }
        }
        const TGfxResult unlock = m_normalizeCube->UnlockRect(face, 0);
        if (Gfx::Failed(unlock)) LogError(unlock, 33);
    }
}

} // namespace TS50
