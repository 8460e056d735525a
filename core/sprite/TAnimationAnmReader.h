#pragma once

#include "core/base/str.h"

#include <cstddef>
#include <cstdint>

namespace TS50 {

class TAnimatedTexture;

// Reads the old binary animation format (".anm", versions 0, 1 and 2; little-endian) into an
// animated texture's record: names, the sheet image, the frames and the old script. It has no
// timelines: without a script chunk the texture gets the default timeline "main". Every count is
// checked against the bytes that are left, so a damaged file is refused (with a line in the trace
// log) and the record is left as it was.
class TAnimationAnmReader {
public:
    explicit TAnimationAnmReader(TAnimatedTexture& texture) : m_texture(texture) {}

    bool Read(const uint8_t* bytes, size_t size);

private:
    size_t Left() const { return m_size - m_at; }
    bool Tag(const char* tag);
    bool Int(int32_t& value);
    bool Float(float& value);
    bool String(str& value);
    bool Fail(const char* why);

    TAnimatedTexture& m_texture;
    const uint8_t* m_bytes = nullptr;
    size_t m_size = 0;
    size_t m_at = 0;
};

} // namespace TS50
