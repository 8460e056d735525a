#pragma once

#include <cstdint>

namespace TS50 {

// The position rules shared by the in-memory file kinds (all values unsigned 32-bit).
struct TMemoryRange {
    // The position after a seek (origin 0 current, 1 start, 2 end). A position past the size,
    // including one that went below zero and wrapped, becomes the size and sets clamped.
    static uint32_t Seek(uint32_t position, uint32_t size, int32_t offset, int origin,
                         bool* clamped = nullptr) {
        uint32_t target = position;
        if (origin == 0) target = position + uint32_t(offset);
        if (origin == 1) target = uint32_t(offset);
        if (origin == 2) target = size + uint32_t(offset);
        bool past = target > size;
        if (clamped) *clamped = past;
        return past ? size : target;
    }

    // How many of n bytes can be read at the position.
    static uint32_t Clip(uint32_t position, uint32_t size, uint32_t n) {
        if (position >= size) return 0;
        return n > size - position ? size - position : n;
    }
};

} // namespace TS50
