/*
 * Keeps its pixels in a vector that tests can read directly, with one 32-bit value per pixel, row
 * after row. Lock hands out that memory, while drawing, copying and saving do nothing. The two
 * counters let a test check that locks and unlocks balance.
 */
#pragma once

// A texture over plain memory, for drawing text into pixels without a graphics device.
#include "core/render/TTexture.h"

#include <cstdint>
#include <vector>

namespace textfonts {

class TPixelTexture : public TS50::TTexture {
public:
    TPixelTexture(int width, int height, uint32_t fill = 0)
        : width(width), height(height), pixels(static_cast<size_t>(width) * height, fill) {}

    void Draw(const TS50::TDrawState&) override {}
    void CopyTo(int, int, const TS50::TRect*, const std::shared_ptr<TS50::TTexture>&) override {}
    bool Lock(uint32_t*& out, int& pitch, TS50::TLockMode) override {
        // A refused lock leaves the outputs untouched and is not counted, so no Unlock is due for
        // it.
        if (refuseLock) return false;
        out = pixels.data();
        // The pitch is counted in pixels, not bytes, matching the uint32_t pointer.
        pitch = width;
        ++locks;
        return true;
    }
    void Unlock() override { ++unlocks; }
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }
    TS50::str GetSourceName() override { return "pixels"; }
    bool IsSlow() override { return false; }
    bool IsRenderTarget() override { return false; }
    bool HasAlpha() override { return true; }
    void Clear() override { std::fill(pixels.begin(), pixels.end(), 0u); }
    bool Save(const TS50::str&, float) override { return false; }
    bool GetUVRect(TS50::TUVRect&, bool&) override { return false; }

    int width, height;
    std::vector<uint32_t> pixels;
    bool refuseLock = false;
    int locks = 0, unlocks = 0;
};

} // namespace textfonts
