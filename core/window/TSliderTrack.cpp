/*
 * Converts between a value from 0 to 1 and pixels along a rail, and finds the rail's thickness,
 * keeping no state.
 */
#include "core/window/TSliderTrack.h"

#include <algorithm>
#include <cstdlib>

namespace TS50 {

float TSliderTrack::Clamp(float value) {
    // Written so that a value that is not a number ends at 0.
    return value > 1.0f ? 1.0f : (value > 0.0f ? value : 0.0f);
}

int TSliderTrack::ThumbOffset(float value, int length, int thumbLength) {
    // The fraction is cut off: 0.5 with length 105 and thumb 20 gives 42.
    return static_cast<int>(value * static_cast<float>(length - thumbLength));
}

float TSliderTrack::DragValue(int moved, int travel) {
    if (travel <= 0) return 0.0f;
    return Clamp(static_cast<float>(moved) / static_cast<float>(travel));
}

int TSliderTrack::Thickness(std::initializer_list<int> railWidths, float scale, int crossOffset,
                            int thumbAcross) {
    // A picture 30 wide at scale 0.5 gives 15; a thumb 12 across at offset -6 needs 18, so 18
    // wins.
    int thickness = 0;
    for (int width : railWidths)
        thickness = std::max(thickness, static_cast<int>(scale * static_cast<float>(width)));
    return std::max(thickness, std::abs(crossOffset) + thumbAcross);
}

} // namespace TS50
