#pragma once

namespace TS50 {

// One rectangle for the packer: where it was placed and whether it may or did turn. The atlas
// derives its image records from it.
class TImageInfo {
public:
    TImageInfo() = default;
    TImageInfo(int width, int height, bool noRotate = false)
        : left(0), top(0), right(width), bottom(height), noRotate(noRotate) {}
    virtual ~TImageInfo() = default;

    int GetWidth() const { return right - left; }
    int GetHeight() const { return bottom - top; }

    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool rotated = false;  // placed a quarter turn from its own orientation
    bool noRotate = false; // must keep its orientation
};

} // namespace TS50
