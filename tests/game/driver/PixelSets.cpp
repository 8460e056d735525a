/*
 * Turns sets of pixel indices into bounding boxes and compares two sets in one ordered pass over
 * both, which makes ascending order a precondition of the comparisons.
 */
#include "tests/game/driver/PixelSets.h"

#include <algorithm>
#include <iterator>

namespace PixelSets {

PlayerEye::Sight BoxOf(const PlayerEye::Pixels& pixels) {
    PlayerEye::Sight box;
    if (pixels.empty()) return box;
    box.pixels = static_cast<int>(pixels.size());
    // Starts past every pixel, so that the first one sets both.
    box.left = PlayerEye::kWidth, box.top = PlayerEye::kHeight;
    for (const int i : pixels) {
        const int x = i % PlayerEye::kWidth, y = i / PlayerEye::kWidth;
        // Right and bottom lie one past the last pixel: a lone pixel at (5,3) gives (5,3)-(6,4),
        // and right minus left is the width.
        box.left = std::min(box.left, x), box.right = std::max(box.right, x + 1);
        box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y + 1);
    }
    return box;
}

std::string Box(const PlayerEye::Sight& s) {
    return "(" + std::to_string(s.left) + "," + std::to_string(s.top) + ")-(" + std::to_string(s.right) +
           "," + std::to_string(s.bottom) + ")";
}

PlayerEye::Pixels Common(const PlayerEye::Pixels& a, const PlayerEye::Pixels& b) {
    PlayerEye::Pixels common;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(common));
    return common;
}

PlayerEye::Pixels Apart(const PlayerEye::Pixels& a, const PlayerEye::Pixels& b) {
    PlayerEye::Pixels apart;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(apart));
    return apart;
}

} // namespace PixelSets
