#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TS50 {

// Pixels packed as runs: a picture's empty and flat areas shrink to a few words, and packing and
// unpacking go about as fast as copying. Each block starts with a word: with the top bit set, the
// next word repeated (the low bits) times; otherwise that many words copied as they are.
namespace PixelRuns {

// The packed words of `count` pixels; empty when packing would not save a quarter of the size.
std::vector<uint32_t> Pack(const uint32_t* pixels, size_t count);

// True, with the pixel, when the packed words are `count` pixels all the same.
bool IsSingle(const uint32_t* words, size_t size, size_t count, uint32_t& pixel);

// Unpacks into `count` pixels; false when the words do not make exactly that many.
bool Unpack(const uint32_t* words, size_t size, uint32_t* pixels, size_t count);

} // namespace PixelRuns
} // namespace TS50
