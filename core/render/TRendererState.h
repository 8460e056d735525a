#pragma once

#include "core/base/TMutex.h"
#include "core/base/TRect.h"
#include "core/render/TFrameStatistics.h"
#include "core/render/TRenderStateCache.h"

#include <atomic>
#include <memory>
#include <vector>

namespace TS50 {

class T2dEffect;
class TDrawCache;
class TEffect;
class TOverlayText;
class TTexture;

// The renderer front end's state. The scope flags are atomic because texture work on the loader
// thread asks whether a frame is open.
class TRendererState {
public:
    TRendererState();
    ~TRendererState();
    TRendererState(const TRendererState&) = delete;
    TRendererState& operator=(const TRendererState&) = delete;

    TFrameStatistics stats;
    bool overlayOn = false;
    std::unique_ptr<TOverlayText> overlayText;

    // Kept by PrepareTexture: the texture it answered last and the key of the pixels bound for it.
    std::shared_ptr<TTexture> lastPrepared;
    std::shared_ptr<const void> boundPixelOwner;

    std::shared_ptr<TTexture> capture;
    std::vector<TRect> clipStack;
    std::vector<TRect> viewportStack;
    // The logical screen size (options "width" and "height").
    int screenWidth = 0;
    int screenHeight = 0;

    std::atomic<bool> in2d{false};
    std::atomic<bool> in3d{false};
    std::atomic<bool> drawingFrame{false};
    std::atomic<bool> drawingTarget{false};

    // Whether the frame statistics write their line to the trace log (option "fps").
    bool fpsLine = true;
    // Each is true only while the transform holds the value Begin2d gives it.
    bool viewDefault = false;
    bool worldDefault = false;
    bool projectionDefault = false;
    bool states2dSent = false;

    // The scene's defaults: its lights and ambient colour.
    TRenderStateCache scene;
    std::unique_ptr<TDrawCache> drawCache;
    TMutex mutex;
    std::shared_ptr<TEffect> currentEffect;
    std::shared_ptr<T2dEffect> effect2d;
};

} // namespace TS50
