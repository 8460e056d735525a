#pragma once

#include "core/base/str.h"

#include <cstdint>

namespace TS50 {

// A short XML description of the player's machine for usage metrics: the graphics device's
// capabilities, then selected facts of a diagnostics report "user:dxdiag.xml" when one is there.
// Asked for through settings: "getspecs" stores the description in "specs"; "collectspecs" = folder
// has the platform write a diagnostics report into that folder.
class THardwareReport {
public:
    // The device's capability answers; what a device does not answer stays 0.
    struct TCaps {
        uint32_t maxTextureWidth = 0;
        uint32_t maxTextureHeight = 0;
        uint32_t pixelShaderVersion = 0;
        uint32_t vertexShaderVersion = 0;
        uint32_t maxSimultaneousTextures = 0;
        uint32_t maxPrimitiveCount = 0;
        uint32_t stretchRectFilterCaps = 0;
        uint32_t textureAddressCaps = 0;
        uint32_t primitiveMiscCaps = 0;
        uint32_t rasterCaps = 0;
        uint32_t devCaps = 0;
        uint32_t fvfCaps = 0;
    };
    // The capabilities come from the render subsystem and the report from the system report,
    // both through the engine's services (core/base/TEngineServices).

    // The description: the capabilities (or "NoDX9" without a device), then the report's facts.
    static str Build(const str& reportPath = "user:dxdiag.xml");
    // Acts on "getspecs" and "collectspecs"; false for every other key.
    static bool HandleSetting(const str& key, const str& value);
};

} // namespace TS50
