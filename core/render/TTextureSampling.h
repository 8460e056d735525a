#pragma once

namespace TS50 {

// How a texture is read between its texels; the numbers are those effects store. kFilterUnknown is
// the filter of an effect read without one, and of a state record not applied yet.
enum TTextureFilter : int { kFilterUnknown = -1, kFilterPoint = 0, kFilterLinear = 1 };

// What a texture coordinate outside 0..1 reads; the numbers are those effects store. kAddressUnknown
// as kFilterUnknown.
enum TTextureAddress : int { kAddressUnknown = -1, kAddressClamp = 0, kAddressWrap = 1, kAddressMirror = 2 };

} // namespace TS50
