#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/base/str.h"
#include "core/window/TVecFont.h"

namespace TS50 {

// The fonts by face name, loaded on first use and kept until Clear. "__DEFAULT" is the
// built-in face; any other face is a ".mvec" file of that name, else "fonts/default.mvec",
// else the built-in face. A face for which no font could be made is remembered as none.
class FontCache {
public:
    static constexpr const char* kDefaultFace = "__DEFAULT";
    static constexpr const char* kFallbackFile = "fonts/default.mvec";

    FontCache() = default;
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The font of the face, or null; valid until Clear.
    TVecFont* GetFont(const str& face);
    // Whether the face's font has the code, or with fallback whether "fonts/default.mvec" has it.
    bool HasGlyph(const str& face, unsigned code, bool allowFallback);
    void Clear();

private:
    static bool ReadFile(const str& path, std::vector<uint8_t>& bytes);
    static std::vector<uint8_t> BuiltinImage();

    std::mutex m_mutex;
    // Keyed by the face's bytes: faces are file names and must not meet the collation rules.
    std::map<std::string, std::unique_ptr<TVecFont>> m_fonts;
};

} // namespace TS50
