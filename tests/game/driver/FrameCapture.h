#pragma once

#include <memory>
#include <string>

namespace TS50 {
class TTexture;
}

// One frame captured through the renderer's own capture path into a PNG file.
class FrameCapture {
public:
    // Asks the renderer to copy the next frame; false when it refuses.
    bool Start(int width, int height);
    // True once the frame is in (and written to the path); `written` says whether that worked.
    bool Poll(const std::string& path, bool& written);
    bool IsRunning() const { return m_texture != nullptr; }

private:
    std::shared_ptr<TS50::TTexture> m_texture;
};
