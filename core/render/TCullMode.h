#pragma once

namespace TS50 {

// Which triangles are left out, by their winding on screen; the numbers are those effects store.
// kCullUnknown is the mode of an effect read without one, and of a state record not yet applied.
enum TCullMode : int { kCullUnknown = -1, kCullNone = 1, kCullClockwise = 2, kCullCounterClockwise = 3 };

} // namespace TS50
