#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace TS50 {

class TTexture;

// A copy of a button's mask picture, row by row, for hit tests: dark pixels are holes.
// (Kept apart from the button: the texture and window headers cannot meet in one file.)
class TButtonMask {
public:
    // A pixel whose red, green and blue are all at most this is transparent.
    static constexpr uint32_t kDarkLevel = 19;

    // Copies the texture's pixels; false (and the old copy kept) when it cannot be read.
    bool CopyFrom(const std::shared_ptr<TTexture>& texture);
    // Pixels are 32-bit colours (blue in the low byte), width x height of them.
    void Assign(std::vector<uint32_t> pixels, int width, int height);
    void Clear();

    bool IsEmpty() const { return m_width <= 0 || m_height <= 0 || m_pixels.empty(); }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // Whether the mask pixel is inside the picture and not dark.
    bool IsSolidAt(int x, int y) const;

private:
    std::vector<uint32_t> m_pixels;
    int m_width = 0;
    int m_height = 0;
};

} // namespace TS50
