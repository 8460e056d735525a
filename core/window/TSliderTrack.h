#pragma once

#include <initializer_list>

namespace TS50 {

// The arithmetic of a thumb on a rail, shared by the engine's slider (TSlider) and the menus' slider
// (KCustomSlider): values run from 0 at the rail's start (its left or top end) to 1 at its end.
class TSliderTrack {
public:
    // The value held to 0..1; one that is not a number gives 0.
    static float Clamp(float value);
    // Where the thumb starts along a rail `length` pixels long for a thumb `thumbLength` long.
    static int ThumbOffset(float value, int length, int thumbLength);
    // The value a drag gives whose grab point is `moved` pixels along a rail with `travel` pixels of
    // room, held to 0..1. A thumb that fills the rail leaves no room: the value is then 0.
    static float DragValue(int moved, int travel);
    // The slider's size across the rail: the widest rail picture at the scale (pixels, truncated),
    // but at least the thumb's size across plus its offset from the rail's middle line.
    static int Thickness(std::initializer_list<int> railWidths, float scale, int crossOffset,
                         int thumbAcross);
};

} // namespace TS50
