#pragma once

#include <cstddef>

namespace TS50 {

// How much freed heap the process keeps for the GL driver's next frame.
constexpr size_t kRetainedDriverBytes = size_t{64} << 20;

// A software GL driver builds each frame's command lists in heap blocks, with a copy of its whole
// pipeline state per texture change, and frees them when the frame is shown. With the C library's
// default trim threshold the freed top of the heap went back to the system every frame and the next
// frame faulted every page in again, which cost more than the drawing itself at a thousand texture
// changes a frame. This keeps up to kRetainedDriverBytes of it, in one heap for all threads.
// Process-wide; the first call sets it.
void RetainDriverFrameMemory();

} // namespace TS50
