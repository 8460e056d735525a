#pragma once

#include <memory>

namespace TS50 {

class KEntityDisplay;

// The entity under a point in a subtree: the children first, top layer first and, within a
// layer, the last added first, each searched the same way; then the entity itself when it is
// visible and its picture takes the point (a negative threshold tests the picture's rectangle,
// otherwise the pixel's alpha must reach it). A hidden entity's children can still be hit;
// entities without a picture never are. Empty when nothing is hit or the entity is gone.
std::shared_ptr<KEntityDisplay> HitTestChildren(float x, float y, int threshold,
                                                std::weak_ptr<KEntityDisplay> entity);

} // namespace TS50
