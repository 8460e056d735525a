// A texture and its mask picture, loaded and merged as a masked texture is, then read as a button's
// hit-test mask. The input is one byte choosing the two formats (bit 0: image JPEG, bit 1: mask
// JPEG, else PNG), four bytes with the image's length (little-endian), the image, then the mask.
#include "core/render/TTextureData.h"
#include "core/window/TButtonMask.h"
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzInputFile.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace TS50;

namespace {

// Texture storage in plain memory: what the loader uploads is kept for the mask.
class MemoryTextureData : public TTextureData {
public:
    void ReleaseDevice() override {}
    bool Restore() override { return true; }
    bool Upload(uint32_t width, uint32_t height, const uint32_t* pixels) override {
        m_pixels.assign(pixels, pixels + size_t(width) * height);
        m_width = int(width);
        m_height = int(height);
        return true;
    }
    bool Create(uint32_t, uint32_t, bool) override { return true; }
    void CopyRect(int, int, const TRect*, const std::shared_ptr<TTexture>&) override {}
    void Clear() override {}
    bool Lock(uint32_t*&, int&, TLockMode) override { return false; }
    void Unlock() override {}

    std::vector<uint32_t> m_pixels;
    int m_width = 0;
    int m_height = 0;
};

} // namespace

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    if (size < 5) return 0;
    uint32_t imageBytes = 0;
    std::memcpy(&imageBytes, data + 1, 4);
    const size_t rest = size - 5;
    if (imageBytes > rest) imageBytes = uint32_t(rest);
    FuzzInputFile image((data[0] & 1) ? "fuzz-image.jpg" : "fuzz-image.png", data + 5, imageBytes);
    FuzzInputFile mask((data[0] & 2) ? "fuzz-mask.jpg" : "fuzz-mask.png", data + 5 + imageBytes,
                       rest - imageBytes);

    MemoryTextureData texture;
    if (texture.Load(image.Name(), mask.Name())) {
        TButtonMask hits;
        hits.Assign(texture.m_pixels, texture.m_width, texture.m_height);
        for (int y = -1; y <= texture.m_height; y += 3)
            for (int x = -1; x <= texture.m_width; x += 3)
                (void)hits.IsSolidAt(x, y);
    }
    return 0;
}
