/*
 * Copies a texture's pixels into a tightly packed array, through CopyFrom and Assign, so that
 * IsSolidAt can test single points without locking the texture again.
 */
#include "core/window/TButtonMask.h"

#include "core/render/TTexture.h"

#include <algorithm>

namespace TS50 {

bool TButtonMask::CopyFrom(const std::shared_ptr<TTexture>& texture) {
    if (!texture) return false;
    uint32_t* pixels = nullptr;
    int pitch = 0; // in pixels
    if (!texture->Lock(pixels, pitch, TTexture::kLockReadOnly)) return false;
    const int width = texture->GetWidth();
    const int height = texture->GetHeight();
    std::vector<uint32_t> copy;
    // Rows are copied one at a time because the pitch may exceed the width. A texture that locks
    // but gives no usable pixels leaves the copy empty, which clears the mask and still returns
    // true.
    if (pixels && width > 0 && height > 0 && pitch >= width) {
        copy.resize(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            const uint32_t* row = pixels + static_cast<size_t>(y) * pitch;
            std::copy(row, row + width, copy.begin() + static_cast<size_t>(y) * width);
        }
    }
    texture->Unlock();
    if (copy.empty())
        Clear();
    else
        Assign(std::move(copy), width, height);
    return true;
}

void TButtonMask::Assign(std::vector<uint32_t> pixels, int width, int height) {
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * height) {
        Clear();
        return;
    }
    m_pixels = std::move(pixels);
    m_width = width;
    m_height = height;
}

void TButtonMask::Clear() {
    m_pixels.clear();
    m_width = 0;
    m_height = 0;
}

bool TButtonMask::IsSolidAt(int x, int y) const {
    if (IsEmpty() || x < 0 || y < 0 || x >= m_width || y >= m_height) return false;
    // Alpha is ignored and one bright channel is enough: 0x00131313 has 19 in each channel and is
    // dark, 0x00140000 has red 20 and is solid.
    const uint32_t pixel = m_pixels[static_cast<size_t>(y) * m_width + x];
    return ((pixel >> 16) & 0xff) > kDarkLevel || ((pixel >> 8) & 0xff) > kDarkLevel ||
           (pixel & 0xff) > kDarkLevel;
}

} // namespace TS50
