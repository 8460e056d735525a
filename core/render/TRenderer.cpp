/*
 * Turns the engine's drawing calls into work for the back end. A frame opens with BeginDraw or
 * BeginRenderTarget, then Begin2d or Begin3d, and closes in reverse; the renderer mutex is held
 * from a successful opening to its matching end. Vertex draws run through the passes of the
 * current effect and usually land in the draw cache, which is flushed before a matrix, clip
 * rectangle, viewport, effect or pixel owner changes under the queued geometry. Flags in
 * TRendererState remember which 2D defaults the back end already has, so that Begin2d sends just
 * the missing ones.
 */
#include "core/render/TRenderer.h"

#include "core/base/TColor.h"
#include "core/base/TEngineServices.h"
#include "core/base/TTraceLog.h"
#include "core/render/QuadVertices.h"
#include "core/render/T2dEffect.h"
#include "core/render/TDrawCache.h"
#include "core/render/TDrawScope.h"
#include "core/render/TDrawState.h"
#include "core/render/TDxTextureData.h"
#include "core/render/TGfxDevice.h"
#include "core/render/TOverlayTextSource.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TRendererState.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTexture.h"
#include "core/render/TTextureTracker.h"
#include "core/render/TexturePixelOwner.h"
#include "core/system/Settings.h"
#include "core/system/TLoader.h"
#include "core/system/TPlatform.h"
#include "core/system/TTimeSource.h"

#include <algorithm>
#include <cmath>

namespace TS50 {

namespace {

constexpr uint32_t kTriangleFan = 6;

TRenderer* gRenderer = nullptr;

// Row and column keep their places, so nothing is transposed on the way to the back end or back.
TGfxMatrix ToGfx(const TMat4& m) {
    TGfxMatrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = m[r][c];
    return out;
}

TMat4 FromGfx(const TGfxMatrix& m) {
    TMat4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = m.m[r][c];
    return out;
}

TRect FromGfx(const TGfxRect& r) {
    return TRect(r.left, r.top, r.right, r.bottom);
}
TGfxRect ToGfx(const TRect& r) {
    return TGfxRect{r.left, r.top, r.right, r.bottom};
}

uint32_t PlatformTime() {
    TPlatform* platform = TPlatform::PeekInstance();
    return platform ? platform->GetTime() : TTimeSource::Now();
}

// Gives red, green, blue and alpha in x, y, z and w, each from 0 to 1: 0x80FF0000 becomes (1, 0,
// 0, 0.502).
TVec4 UnpackColor(uint32_t argb) {
    return TVec4(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                 (argb >> 24) / 255.0f);
}

} // namespace

// --- Life ---

TRenderer* TRenderer::GetInstance() {
    // gRenderer stays null until the constructor returns, so nothing the constructor runs may call
    // GetInstance: it would start constructing a second renderer.
    if (!gRenderer) {
        gRenderer = new TRenderer();
        // While it lives the renderer is the textures' host, their resolver on the back end and
        // the loader's host: a load that a frame waits for fills its texture under the renderer
        // mutex, which the wait gives up.
        TEngineServices& services = TEngineServices::Get();
        services.textureHost.Bind(gRenderer);
        services.textureResolver.Bind(gRenderer);
        services.loaderHost.Bind(gRenderer);
    }
    return gRenderer;
}

TRenderer* TRenderer::PeekInstance() {
    return gRenderer;
}

void TRenderer::DestroyInstance() {
    if (!gRenderer) return;
    // The tracker is cleared and the services are unbound, in the reverse order of binding, while
    // the renderer still exists, so they do not reach a deleted host. A second call returns at the
    // check above.
    TTextureTracker::GetInstance().Clear();
    TEngineServices& services = TEngineServices::Get();
    services.loaderHost.Unbind(gRenderer);
    services.textureResolver.Unbind(gRenderer);
    services.textureHost.Unbind(gRenderer);
    delete gRenderer;
    gRenderer = nullptr;
}

TRenderer::TRenderer() {
    m_state = std::make_unique<TRendererState>();
    m_impl = std::make_unique<TRendererImpl>();
    // The draw cache is handed references to both objects, so both must exist before it is made.
    m_state->drawCache = std::make_unique<TDrawCache>(*m_state, *m_impl);
    m_state->effect2d = Create2dEffect();
    // Render-target blocks save and restore the viewport on the front end's stack.
    TRendererImpl::TViewportHooks hooks;
    hooks.push = [this](const TGfxRect& rect) { PushViewport(FromGfx(rect)); };
    hooks.set = [this](const TGfxRect& rect) { SetViewport(FromGfx(rect)); };
    hooks.pop = [this]() { PopViewport(); };
    m_impl->SetViewportHooks(std::move(hooks));
}

TRenderer::~TRenderer() {
    // The hooks hold a bare this and work on m_state, so they are emptied before anything they use
    // is torn down.
    m_impl->SetViewportHooks(TRendererImpl::TViewportHooks{});
    // The draw cache refers to the back end: it goes first, then the back end, then the rest.
    m_state->drawCache.reset();
    m_impl.reset();
    m_state.reset();
}

void TRenderer::OnDeviceEvent(int event) {
    m_impl->OnDeviceEvent(event);
    // Runs whatever the event was. Forgetting too much costs one repeated send at the next
    // Begin2d, while forgetting too little would leave the device without states the flags claim
    // it has.
    ForgetDeviceStates();
}

void TRenderer::SimulateDeviceLoss(const std::function<void()>& release,
                                   const std::function<void()>& restore) {
    m_impl->SimulateDeviceLoss(release, restore);
    ForgetDeviceStates();
}

TTextureBinding TRenderer::Resolve(const std::shared_ptr<TTexture>& texture) {
    return GetTextureBinding(texture);
}

bool TRenderer::IsDeviceAbsent() {
    return m_impl->GetOption("gfxnull") == str("1");
}

// A new or reset device has none of the 2D states or default matrices the front end sent before.
void TRenderer::ForgetDeviceStates() {
    TRendererState& s = *m_state;
    s.states2dSent = false;
    s.projectionDefault = false;
    s.viewDefault = false;
    s.worldDefault = false;
}

TDrawCache& TRenderer::GetDrawCache() {
    return *m_state->drawCache;
}

void TRenderer::Flush() {
    m_state->drawCache->Flush();
}

// --- Scopes ---

bool TRenderer::BeginDraw() {
    TRendererState& s = *m_state;
    if (s.drawingFrame || s.drawingTarget) {
        TraceLog("BeginDraw called inside a BeginDraw or BeginRenderTarget block");
        return false;
    }
    TTextureTracker::GetInstance().BeginFrame();
    s.mutex.Lock(-1);
    const bool drawing = m_impl->BeginScene();
    s.drawingFrame = drawing;
    // On success the mutex stays locked after the return and EndDraw releases it. On failure it is
    // given back here, and an EndDraw that follows anyway just traces and returns.
    if (!drawing) s.mutex.Unlock();
    return drawing;
}

void TRenderer::EndDraw() {
    TRendererState& s = *m_state;
    if (!s.drawingFrame || s.drawingTarget) {
        TraceLog("EndDraw called outside of a BeginDraw block");
        return;
    }
    // The order matters. Queued geometry must reach the scene first, the statistics close before
    // the overlay prints them, and the overlay needs drawingFrame still set, because Begin2d
    // refuses to run outside a frame. EndFrame comes after the mutex is released.
    Flush();
    EndFrameStatistics();
    if (s.overlayOn) DrawOverlay();
    m_impl->EndScene();
    s.capture = m_impl->GetCaptureTexture();
    s.drawingFrame = false;
    s.mutex.Unlock();
    m_impl->EndFrame();
}

bool TRenderer::BeginRenderTarget(const std::shared_ptr<TTexture>& texture) {
    TRendererState& s = *m_state;
    Flush();
    if (s.drawingFrame || s.drawingTarget) return false;
    s.mutex.Lock(-1);
    // Set before the back end is called, so that code it runs meanwhile, such as the viewport
    // hooks, already sees a target and not the screen.
    s.drawingTarget = true;
    const bool drawing = m_impl->BeginRenderTarget(texture);
    s.drawingTarget = drawing;
    // Both flags are set in a target block. BeginDraw and EndDraw therefore refuse to run inside
    // it, and EndRenderTarget is the call that closes it.
    s.drawingFrame = drawing;
    if (!drawing) s.mutex.Unlock();
    ClearDepth(1.0f);
    return drawing;
}

void TRenderer::EndRenderTarget() {
    TRendererState& s = *m_state;
    if (!s.drawingTarget) {
        TraceLog("EndRenderTarget called outside of a BeginRenderTarget block");
        return;
    }
    // Geometry still in the cache belongs to this target and must be drawn before the back end
    // leaves it.
    Flush();
    m_impl->EndRenderTarget();
    s.drawingFrame = false;
    s.drawingTarget = false;
    s.mutex.Unlock();
}

bool TRenderer::Begin2d() {
    TRendererState& s = *m_state;
    if (s.in2d) {
        TraceLog("Begin2d called when already in Begin2d state");
        return false;
    }
    if (s.in3d) {
        TraceLog("Begin2d called when already in Begin3d state");
        return false;
    }
    if (!IsDrawing()) {
        TraceLog("ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!");
        return false;
    }
    // Must come before in2d is set, since SetEffect ignores calls inside a 2D block. The settings
    // that follow are made afresh each time, so changes from an earlier block do not carry over.
    SetEffect(s.effect2d);
    T2dEffect& effect = *s.effect2d;
    effect.SetBlendSwitch(true);
    effect.SetAlphaWrite(true);
    effect.SetAddressMode(TBasicEffect::kAddressClamp, TBasicEffect::kAddressClamp);
    effect.RenderModeSet(TEffect::kBlendAlpha);
    effect.SetFilter(TBasicEffect::kFilterLinear);
    effect.SetDepthTest(false);
    effect.SetDepthWrite(false);
    effect.SetCullMode(TEffect::kCullNone);

    if (!s.viewDefault) {
        SetViewMatrix(TMat4());
        // SetViewMatrix clears this flag itself, so it has to be set after the call. The world
        // matrix and the projection below follow the same rule.
        s.viewDefault = true;
    }
    if (!s.worldDefault) {
        SetWorldMatrix(TMat4());
        s.worldDefault = true;
    }
    // The flag outlives End2d, so 2D blocks in a row send these states once. Begin3d and device
    // events clear it.
    if (!s.states2dSent) {
        m_impl->Begin2dStates();
        s.states2dSent = true;
    }
    s.in2d = s.states2dSent;
    if (!s.projectionDefault) {
        SetOrthoProjection(0.0f, 1.0f);
        s.projectionDefault = true;
    }
    return s.in2d;
}

void TRenderer::End2d() {
    TRendererState& s = *m_state;
    if (!s.in2d) {
        TraceLog("End2d called when not in Begin2d state");
        return;
    }
    if (!IsDrawing()) TraceLog("ERROR: Calling End2d after EndDraw or EndRenderTarget!");
    m_impl->End2dStates();
    // A false flag means the block changed the matrix, so the default goes back. The setter leaves
    // the flag false, and the next Begin2d sends the default once more. A changed projection is
    // not put back here but by that Begin2d.
    if (!s.viewDefault) SetViewMatrix(TMat4());
    if (!s.worldDefault) SetWorldMatrix(TMat4());
    s.in2d = false;
}

bool TRenderer::Begin3d() {
    TRendererState& s = *m_state;
    if (s.in2d) {
        TraceLog("Begin3d called when already in Begin2d state");
        return false;
    }
    if (s.in3d) {
        TraceLog("Begin3d called when already in Begin3d state");
        return false;
    }
    if (!IsDrawing()) {
        TraceLog("ERROR: Calling Begin3d outside of a BeginDraw or BeginRenderTarget block!");
        return false;
    }
    // The 3D states replace the 2D ones, so the next Begin2d has to send its own again. The three
    // setters below clear the default flags too. Callers set their matrices after Begin3d, as it
    // overwrites earlier ones.
    s.states2dSent = false;
    SetViewMatrix(TMat4());
    SetWorldMatrix(TMat4());
    SetProjectionMatrix(TMat4());
    s.in3d = m_impl->Begin3dStates();
    return s.in3d;
}

void TRenderer::End3d() {
    TRendererState& s = *m_state;
    if (!s.in3d) {
        TraceLog("End3d called when not in Begin3d state");
        return;
    }
    if (!IsDrawing()) TraceLog("Calling End3d after EndDraw or EndRenderTarget!");
    m_impl->End3dStates();
    // World and view go back to the default matrix. The projection stays as the block left it, but
    // its flag is false, so the next Begin2d replaces it.
    SetWorldMatrix(TMat4());
    SetViewMatrix(TMat4());
    s.in3d = false;
}

bool TRenderer::IsDrawing() {
    return m_state->drawingFrame || m_state->drawingTarget;
}
bool TRenderer::IsTargetScreen() {
    // Also true outside any frame: just an open render-target block makes it false.
    return !m_state->drawingTarget;
}
bool TRenderer::IsIn2d() {
    return m_state->in2d;
}
bool TRenderer::IsIn3d() {
    return m_state->in3d;
}

// --- Transforms ---

void TRenderer::SetWorldMatrix(const TMat4& matrix) {
    // Vertices already queued were meant for the old matrix, so they are drawn first. The flag is
    // cleared even when the new matrix equals the default, and the same holds for the other matrix
    // setters.
    Flush();
    m_state->worldDefault = false;
    m_impl->SetTransform(Gfx::TS_WORLD, ToGfx(matrix));
}

void TRenderer::SetViewMatrix(const TMat4& matrix) {
    Flush();
    m_state->viewDefault = false;
    m_impl->SetTransform(Gfx::TS_VIEW, ToGfx(matrix));
}

void TRenderer::SetProjectionMatrix(const TMat4& matrix) {
    Flush();
    m_state->projectionDefault = false;
    m_impl->SetTransform(Gfx::TS_PROJECTION, ToGfx(matrix));
}

void TRenderer::SetOrthoProjection(float nearZ, float farZ) {
    Flush();
    m_state->projectionDefault = false;
    m_impl->SetOrthoProjection(nearZ, farZ);
}

void TRenderer::GetWorldMatrix(TMat4& matrix) {
    TGfxMatrix m;
    // If the back end has no matrix to give, the caller's value stays as it was, so
    // CopyWorldMatrix then returns a default TMat4.
    if (m_impl->GetTransform(Gfx::TS_WORLD, m)) matrix = FromGfx(m);
}

void TRenderer::GetViewMatrix(TMat4& matrix) {
    TGfxMatrix m;
    if (m_impl->GetTransform(Gfx::TS_VIEW, m)) matrix = FromGfx(m);
}

void TRenderer::GetProjectionMatrix(TMat4& matrix) {
    TGfxMatrix m;
    if (m_impl->GetTransform(Gfx::TS_PROJECTION, m)) matrix = FromGfx(m);
}

TMat4 TRenderer::CopyWorldMatrix() {
    TMat4 matrix;
    GetWorldMatrix(matrix);
    return matrix;
}

TMat4 TRenderer::CopyViewMatrix() {
    TMat4 matrix;
    GetViewMatrix(matrix);
    return matrix;
}

TMat4 TRenderer::CopyProjectionMatrix() {
    TMat4 matrix;
    GetProjectionMatrix(matrix);
    return matrix;
}

void TRenderer::ClearDepth(float z) {
    Flush();
    m_impl->ClearDepth(z);
}

// --- Clip and viewport stacks ---

void TRenderer::PushClipRect(const TRect& rect) {
    // The new rectangle replaces the one below it as the active clip; the two are not intersected.
    // A caller who wants a nested clip must intersect them before pushing.
    Flush();
    m_state->clipStack.push_back(rect);
    m_impl->SetClipRect(ToGfx(rect));
}

void TRenderer::PopClipRect() {
    std::vector<TRect>& stack = m_state->clipStack;
    // The bottom entry stays, because there would be nothing to go back to. A pop with one entry
    // or none is ignored.
    if (stack.size() < 2) return;
    Flush();
    stack.pop_back();
    m_impl->SetClipRect(ToGfx(stack.back()));
}

void TRenderer::ReplaceTopClipRect(const TRect& rect) {
    std::vector<TRect>& stack = m_state->clipStack;
    if (stack.empty()) {
        PushClipRect(rect);
        return;
    }
    Flush();
    stack.back() = rect;
    m_impl->SetClipRect(ToGfx(rect));
}

TRect TRenderer::GetClipRect() {
    const std::vector<TRect>& stack = m_state->clipStack;
    return stack.empty() ? TRect() : stack.back();
}

void TRenderer::SetViewport(const TRect& rect) {
    std::vector<TRect>& stack = m_state->viewportStack;
    bool changed = false;
    if (stack.empty()) {
        stack.push_back(rect);
        changed = true;
    } else if (!(stack.back() == rect)) {
        stack.back() = rect;
        changed = true;
    }
    // The flush comes before the back end gets the new rectangle, so queued vertices keep the old
    // one. The projection flag is dropped so that the next Begin2d sends the projection for the
    // new viewport. An unchanged rectangle skips both, but is still passed on below.
    if (changed) {
        m_state->projectionDefault = false;
        Flush();
    }
    m_impl->SetViewportRect(rect.left, rect.top, rect.right, rect.bottom);
}

void TRenderer::PushViewport(const TRect& rect) {
    // The pushed copy is a slot for SetViewport to overwrite: with A current, the stack [A]
    // becomes [A, A] and then [A, B]. If B equals A, SetViewport sees no change and does not
    // flush.
    m_state->viewportStack.push_back(GetViewport());
    SetViewport(rect);
}

void TRenderer::PopViewport() {
    std::vector<TRect>& stack = m_state->viewportStack;
    if (stack.size() < 2) return;
    // Setting comes before popping so that SetViewport can compare the two rectangles: [A, B]
    // becomes [A, A], with a flush if they differ, and then [A]. Popping first would compare A
    // with itself and skip the flush.
    SetViewport(stack[stack.size() - 2]);
    stack.pop_back();
}

TRect TRenderer::GetViewport() {
    return FromGfx(m_impl->GetViewportRect());
}

// --- Effects ---

void TRenderer::SetEffect(const std::shared_ptr<TEffect>& effect) {
    // Inside a 2D block the request is dropped without a trace, since the block draws with the
    // effect Begin2d chose. Elsewhere a change of effect flushes first, so queued vertices are
    // drawn under the old one.
    if (m_state->in2d) return;
    if (effect != m_state->currentEffect) {
        Flush();
        m_state->currentEffect = effect;
    }
}

std::shared_ptr<TEffect> TRenderer::GetCurrentEffect() {
    return m_state->currentEffect;
}
std::shared_ptr<T2dEffect> TRenderer::Get2dEffect() {
    return m_state->effect2d;
}

TVec4 TRenderer::GetAmbientColor() {
    const float* a = m_state->scene.ambient;
    return TVec4(a[0], a[1], a[2], a[3]);
}

// --- Options ---

void TRenderer::SetOption(const str& key, const str& value) {
    // The keys handled here are not passed on, and GetOption asks the back end alone, so it does
    // not read them back from this state. Width and height set the bounds FillRect clips to and
    // the size a capture texture must have; initcache ignores its value.
    if (key == str("fps")) {
        m_state->fpsLine = value.ToInt() != 0;
    } else if (key == str("initcache")) {
        m_state->drawCache->Init();
    } else if (key == str("width")) {
        m_state->screenWidth = value.ToInt();
    } else if (key == str("height")) {
        m_state->screenHeight = value.ToInt();
    } else {
        m_impl->SetOption(key, value);
    }
}

str TRenderer::GetOption(const str& key) {
    return m_impl->GetOption(key);
}

// --- Drawing ---

void TRenderer::DrawVertices(uint32_t type, const TVertexSet& vertices) {
    if (!m_state->in2d && !m_state->in3d) {
        TraceLog("DrawVertices called when not in Begin2d or Begin3d state");
        return;
    }
    DrawBatch(type, vertices, nullptr, 0, TBatchKind::kVertices);
}

void TRenderer::DrawIndexedVertices(uint32_t type, const TVertexSet& vertices, const uint16_t* indices,
                                    int indexCount) {
    if (!m_state->in2d && !m_state->in3d) {
        TraceLog("DrawIndexedVertices called when not in Begin2d or Begin3d state");
        return;
    }
    DrawBatch(type, vertices, indices, indexCount, TBatchKind::kIndexed);
}

void TRenderer::DrawQuads(const TVertexSet& vertices) {
    if (!m_state->in2d && !m_state->in3d) {
        TraceLog("DrawQuads called when not in Begin2d or Begin3d state");
        return;
    }
    const int count = vertices.GetCount();
    // Four vertices make a quad and six indices its two triangles: 8 vertices give 2 quads and 12
    // indices. A count that is not a multiple of four, or is above the limit of the shared index
    // table, draws nothing.
    if (count <= 0 || count % 4 != 0 || count / 4 > static_cast<int>(TGfxDevice::kMaxQuadsPerDraw)) return;
    DrawBatch(Gfx::PT_TRIANGLELIST, vertices, TGfxDevice::GetQuadIndices(), count / 4 * 6,
              TBatchKind::kQuads);
}

void TRenderer::DrawBatch(uint32_t type, const TVertexSet& vertices, const uint16_t* indices, int indexCount,
                          TBatchKind kind) {
    TRendererState& s = *m_state;
    // A local owner keeps each pass alive while the loop works on it, even if the current effect
    // is replaced meanwhile.
    std::shared_ptr<TEffect> pass = s.currentEffect;
    if (!pass) return;
    TDrawCache& cache = *s.drawCache;
    if (pass->NeedsFlush()) cache.Flush();
    for (;;) {
        // PrepareTexture may flush, and it finishes before SetTexture changes the pending record,
        // so older geometry is still drawn with its own texture. Apply comes afterwards, and its
        // result decides whether the cache takes the vertices or the effect draws them itself.
        m_impl->SetTexture(PrepareTexture(pass->GetTexture()));
        if (pass->Apply(*m_impl, s)) {
            if (kind == TBatchKind::kQuads)
                cache.AddQuads(vertices);
            else if (kind == TBatchKind::kIndexed)
                cache.AddIndexedPrimitives(type, vertices, indices, indexCount);
            else
                cache.AddPrimitives(type, vertices);
        } else {
            const bool indexed = kind != TBatchKind::kVertices;
            pass->Draw(s, type, vertices, indexed ? indices : nullptr, indexed ? indexCount : 0);
        }
        std::shared_ptr<TEffect> next = pass->GetNextPass();
        if (!next) break;
        // The next pass applies other states to the same vertices, so this pass must be drawn
        // first. After the last pass the batch stays queued and can grow with later draws.
        cache.Flush();
        pass = std::move(next);
    }
}

std::shared_ptr<TTexture> TRenderer::PrepareTexture(const std::shared_ptr<TTexture>& given) {
    TRendererState& s = *m_state;
    std::shared_ptr<TTexture> texture = given;
    if (texture && texture->GetLoadState() == kNotLoaded) texture->EnsureLoaded();
    // A texture that still reports itself slow is left out, and the draw goes on with no texture
    // instead of waiting.
    if (texture && texture->IsSlow()) texture.reset();
    // lastPrepared holds the resolved texture, not the one passed in. A texture that stands for a
    // frame of another is therefore resolved again on each draw, which lets its frame change.
    if (texture == s.lastPrepared) return texture;

    if (texture && !IsSurfaceTexture(texture.get())) {
        std::shared_ptr<TTexture> frame;
        // If a frame is found, it replaces the texture when it is a surface texture, and otherwise
        // leaves none. If no frame is found, the texture itself goes on to the last branch below.
        if (GetFrameTexture(*texture, frame)) texture = IsSurfaceTexture(frame.get()) ? frame : nullptr;
    }
    if (IsSurfaceTexture(texture.get())) {
        std::shared_ptr<const void> storage = GetPixelStorage(texture);
        // Batches are kept apart by pixel owner, not by texture object, so different textures over
        // the same pixels can share one batch.
        if (storage.get() != s.boundPixelOwner.get()) s.drawCache->Flush();
        s.boundPixelOwner = std::move(storage);
    } else {
        // There is no pixel storage to compare here, so the flush is unconditional and the texture
        // itself, or null, stands as owner.
        s.drawCache->Flush();
        s.boundPixelOwner = texture;
    }
    s.lastPrepared = texture;
    return texture;
}

void TRenderer::FillRect(const TRect& rect, const TVec4& color, const std::shared_ptr<TTexture>& texture) {
    Flush();
    if (texture && texture->IsRenderTarget()) {
        const TRect whole(0, 0, texture->GetWidth(), texture->GetHeight());
        // The target gets a viewport and clip of its own full size, so those of the screen do not
        // cut the fill. The nested call has no texture and takes the path for the current target.
        // BeginRenderTarget refuses inside an open frame, so this works just between frames.
        PushViewport(whole);
        PushClipRect(whole);
        if (BeginRenderTarget(texture)) {
            FillRect(rect, color, nullptr);
            EndRenderTarget();
        } else {
            TraceLog(
                "Attempt to draw to a render target texture with FillRect, and BeginRenderTarget() failed");
        }
        PopClipRect();
        PopViewport();
        return;
    }
    if (texture) {
        FillTexturePixels(rect, TColor(color).argb, texture);
        return;
    }

    const TRect viewport = GetViewport();
    // The rectangle is relative to the viewport and is cut to it: with the viewport at (100, 50,
    // 500, 350), (350, 0, 450, 20) moves to (450, 50, 550, 70) and ends as (450, 50, 500, 70).
    TRect r(rect.left + viewport.left, rect.top + viewport.top, rect.right + viewport.left,
            rect.bottom + viewport.top);
    r = TRect::Intersect(r, viewport);
    const TRendererState& s = *m_state;
    if (r.left > s.screenWidth || r.top > s.screenHeight || r.right < 0 || r.bottom < 0) return;
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, s.screenWidth);
    r.bottom = std::min(r.bottom, s.screenHeight);
    FillOnTarget(r.left, r.top, r.right, r.bottom, color);
    // Makes the next Begin2d send the projection again. Until then a further fill in the same 2D
    // block finds the flag false and draws a quad instead of clearing.
    m_state->projectionDefault = false;
}

void TRenderer::FillTexturePixels(const TRect& rect, uint32_t color,
                                  const std::shared_ptr<TTexture>& texture) {
    const int width = texture->GetWidth();
    const int height = texture->GetHeight();
    if (rect.left > width || rect.top > height) return;
    // A rectangle wholly left of or above the texture fills nothing (rather than wrapping round).
    if (rect.right < 0 || rect.bottom < 0) return;
    const int left = std::max(rect.left, 0);
    const int top = std::max(rect.top, 0);
    const int right = std::min(rect.right, width);
    const int bottom = std::min(rect.bottom, height);
    // Right and bottom are exclusive. This also catches what passes the tests above, such as a
    // rectangle whose left equals the width, and inverted ones.
    if (left >= right || top >= bottom) return;
    uint32_t* pixels = nullptr;
    int pitch = 0;
    if (!texture->Lock(pixels, pitch, TTexture::kLockReadWrite)) return;
    for (int y = top; y < bottom; ++y)
        std::fill(pixels + static_cast<ptrdiff_t>(y) * pitch + left,
                  pixels + static_cast<ptrdiff_t>(y) * pitch + right, color);
    texture->Unlock();
}

void TRenderer::FillOnTarget(int left, int top, int right, int bottom, const TVec4& color) {
    TRendererImpl& impl = *m_impl;
    const bool screen = IsTargetScreen();
    if (impl.IsViewportScaleOn() && screen) {
        const float f = impl.GetViewportScale();
        // Each edge is rounded by itself, so rectangles that touch before scaling still touch
        // after it. At 0.25, edges 10 and 11 become 2.5 and 2.75, both round to 3, and the empty
        // result stops at the next test.
        left = static_cast<int>(std::lround(left * f));
        top = static_cast<int>(std::lround(top * f));
        right = static_cast<int>(std::lround(right * f));
        bottom = static_cast<int>(std::lround(bottom * f));
    }
    if (left >= right || top >= bottom) return;

    // A full copy, put back at the end, so that the blend, depth and texture settings of the fill
    // do not leak into the caller's next draw.
    const TRenderStateCache saved = impl.GetPendingStates();
    bool beganFrame = false;
    if (!IsDrawing()) {
        if (!BeginDraw()) {
            impl.GetPendingStates() = saved;
            return;
        }
        // A fill outside any frame becomes a frame of its own, so the EndDraw below also counts it
        // in the statistics.
        beganFrame = true;
    }
    const bool was2d = IsIn2d();
    const bool was3d = IsIn3d();
    TMat4 world, view, projection;
    if (was3d) {
        // Read before End3d, which resets world and view. They are set again after Begin3d,
        // because that resets all three.
        world = CopyWorldMatrix();
        view = CopyViewMatrix();
        projection = CopyProjectionMatrix();
        End3d();
    }
    const bool scaleOn = impl.IsViewportScaleOn();
    const float scale = impl.GetViewportScale();
    // The edges were not scaled for a render target, so the back end must not scale them either.
    // The old factor returns after the 2D part.
    if (!screen) impl.SetViewportScale(scaleOn, 1.0f);
    const bool began2d = !was2d && Begin2d();

    // The fill replaces the pixels' colour and, with alpha writes on, gives them an opaque alpha (no
    // texture gives the stage a texel of opaque white); without, their alpha stays. On the 2D
    // plane's own transforms that is a clear of the rectangle: the same pixels without a draw, and
    // so without a program of its own in the driver.
    const TRendererState& s = *m_state;
    const bool plane = IsIn2d() && s.worldDefault && s.viewDefault && s.projectionDefault;
    if (plane && !(screen && scaleOn)) {
        const bool alpha = impl.GetPendingStates().alphaWrite == kSwitchOn;
        impl.ClearRect(TGfxRect{left, top, right, bottom}, PackVertexColor(1.0f, color.x, color.y, color.z),
                       alpha);
    } else {
        // FillRect added the viewport's origin, and the offset takes it off again: with the
        // viewport at 100, an x of 110 becomes 10.
        const TRect viewport = GetViewport();
        TVec2 corners[4] = {TVec2(left, top), TVec2(right, top), TVec2(right, bottom), TVec2(left, bottom)};
        T2dVertex vertices[4];
        BuildQuadVertices(TVec2(-viewport.left, -viewport.top), vertices, corners, TVec4(0, 0, 0, 0), TMat3(),
                          color.w, color.x, color.y, color.z);
        impl.SetTexture(nullptr);
        impl.SetBlendMode(TEffect::kBlendReplace);
        impl.SetAlphaTest(0);
        impl.SetDepthWrite(false);
        impl.SetDepthTest(false);
        // Four vertices as a fan give two triangles. They go straight to the back end, past the
        // draw cache, which FillRect has already flushed.
        impl.DrawPrimitives(kTriangleFan, TVertexSet::k2d, vertices, 4);
    }

    if (began2d) End2d();
    impl.SetViewportScale(scaleOn, scale);
    if (was3d) {
        Begin3d();
        SetViewMatrix(view);
        SetWorldMatrix(world);
        SetProjectionMatrix(projection);
    }
    if (beganFrame) EndDraw();
    // Last of all, since EndDraw may draw the overlay and change the pending states again.
    impl.GetPendingStates() = saved;
}

// --- Capture ---

void TRenderer::SetCaptureTexture(const std::shared_ptr<TTexture>& texture) {
    if (!texture) {
        m_state->capture.reset();
        m_impl->SetCaptureTexture(nullptr);
        return;
    }
    // A texture of another size or kind is ignored without a trace, and the earlier capture stays
    // in place. The cast below relies on the surface check before it.
    if (texture->GetWidth() != m_state->screenWidth || texture->GetHeight() != m_state->screenHeight) return;
    if (!IsSurfaceTexture(texture.get())) return;
    if (!dynamic_cast<TDxTextureData*>(&static_cast<TSurfaceTexture*>(texture.get())->GetData())) return;
    m_state->capture = texture;
    m_impl->SetCaptureTexture(texture);
}

std::shared_ptr<TTexture> TRenderer::GetCaptureTexture() {
    return m_impl->GetCaptureTexture();
}

// --- Frame statistics and overlay ---

bool TRenderer::ToggleDebugOverlay() {
    m_state->overlayOn = !m_state->overlayOn;
    return m_state->overlayOn;
}

void TRenderer::EndFrameStatistics() {
    const uint32_t upload = static_cast<uint32_t>(TTextureTracker::GetInstance().GetFrameUpload());
    m_state->stats.EndFrame(PlatformTime(), upload, GetSettingInt(Setting::kVirtualVram), m_state->fpsLine);
}

str TRenderer::FormatOverlayText() {
    const TFrameStatistics& stats = m_state->stats;
    const str cheat = GetSettingBool(Setting::kCheatMode) ? "CHEAT" : "";
    const int sprites = GetSettingInt(Setting::kCurrentSpriteCount);
    return str::Format(
        "Tumbleset Version %d.%d.%d.%d %s<br>%4.1f FPS<tab pos='75'>%dms<tab pos='140'>Sprites: "
        "%d<br>Mem: %dkB<tab pos='140'>AvgTexThrash: %dkB<br>MaxMem: %dkB<tab "
        "pos='140'>MaxTexThrash: %dkB<br>",
        5, 0, 11, 0, cheat, stats.GetFps(), static_cast<int>(stats.GetLastFrameMs()), sprites,
        static_cast<int>(GetTrackedMemory() / 1024), static_cast<int>(stats.GetAverageUpload() / 1024),
        static_cast<int>(GetTrackedMemoryPeak() / 1024), static_cast<int>(stats.GetMaxUpload() / 1024));
}

void TRenderer::DrawOverlay() {
    TRendererState& s = *m_state;
    // Made on first use. While no source is bound, the overlay shows just its background and tries
    // again in the next frame.
    if (!s.overlayText)
        if (TOverlayTextSource* source = TEngineServices::Get().overlayText.Peek())
            s.overlayText = source->CreateOverlayText();
    const str text = FormatOverlayText();
    TDrawScope scope(Begin2d());
    FillRect(TRect(0, 0, 320, 64), TVec4(0, 0, 0, 0));
    if (s.overlayText) {
        s.overlayText->SetText(text);
        s.overlayText->Draw(0.0f, 0.0f, 512.0f, 1.0f, 1.0f);
    }
}

// --- Texture host ---

TMutex& TRenderer::GetRendererMutex() {
    return m_state->mutex;
}
TGfxDevice* TRenderer::GetDevice() {
    return m_impl->GetDevice();
}
bool TRenderer::IsDeviceAvailable() {
    return m_impl->IsDeviceAvailable();
}
void TRenderer::SetBackEndOption(const str& key, const str& value) {
    m_impl->SetOption(key, value);
}

void TRenderer::FillTarget(const std::shared_ptr<TTexture>& target, uint32_t color) {
    if (!target) return;
    FillRect(TRect(0, 0, target->GetWidth(), target->GetHeight()), UnpackColor(color), target);
}

void TRenderer::DrawQuad(const std::shared_ptr<TTexture>& texture, const TVec2 corners[4], const TVec2 uv[2],
                         const TDrawState& state) {
    T2dVertex vertices[4];
    BuildQuadVerticesColored(vertices, corners, TVec4(uv[0].x, uv[0].y, uv[1].x, uv[1].y), state.alpha,
                             TVec3(state.color.x, state.color.y, state.color.z));
    T2dEffect& effect = *m_state->effect2d;
    effect.SetTexture(texture);
    // kBlendNone means the effect keeps its own mode. Any other mode holds for this quad alone,
    // because later draws share the effect; the texture, by contrast, stays set. DrawVertices uses
    // the current effect, so these settings count where Begin2d has made effect2d current.
    const TBlendMode savedMode = effect.GetRenderMode();
    if (state.blendMode != TBlendMode::kBlendNone) effect.RenderModeSet(state.blendMode);
    DrawVertices(kTriangleFan, TVertexSet(vertices, 4));
    if (state.blendMode != TBlendMode::kBlendNone) effect.RenderModeSet(savedMode);
}

} // namespace TS50
