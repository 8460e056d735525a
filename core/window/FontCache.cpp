/*
 * Makes vector fonts on demand and keeps them in a map that owns them, under one mutex. A face not
 * yet in the map is tried as a file, then as the fallback file, then as the built-in image. The
 * result is stored under the requested face, so the files are not tried again until the map is
 * cleared.
 */
#include "core/window/FontCache.h"

#include "core/base/TTraceLog.h"
#include "core/files/TFile.h"
#include "core/window/BuiltinFont.h"

namespace TS50 {

std::vector<uint8_t> FontCache::BuiltinImage() {
    const uint8_t* image = GetBuiltinFontImage();
    return std::vector<uint8_t>(image, image + GetBuiltinFontSize());
}

bool FontCache::ReadFile(const str& path, std::vector<uint8_t>& bytes) {
    TFile file;
    if (!file.Open(path, kFileRead)) return false;
    bytes.resize(file.GetLength());
    const uint32_t got = bytes.empty() ? 0 : file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // A short read keeps just the bytes that arrived. An empty file still counts as read, so
    // GetFont does not go on to the fallback.
    bytes.resize(got);
    return true;
}

TVecFont* FontCache::GetFont(const str& face) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string key = face.CStr();
    auto found = m_fonts.find(key);
    if (found != m_fonts.end()) return found->second.get();

    std::unique_ptr<TVecFont> font;
    std::vector<uint8_t> bytes;
    // Follows the file tried last, so the log below names that one.
    str source = face;
    if (key == kDefaultFace) {
        font = std::make_unique<TVecFont>(BuiltinImage());
    } else if (ReadFile(face, bytes) || (source = kFallbackFile, ReadFile(source, bytes))) {
        font = std::make_unique<TVecFont>(std::move(bytes));
    } else {
        font = std::make_unique<TVecFont>(BuiltinImage());
    }
    if (!font->IsValid())
        TraceLog(str::Format("Bad font file %s (%s): it has no glyphs", source, font->GetError().c_str()));
    return (m_fonts[key] = std::move(font)).get();
}

// GetFont takes the mutex itself, and std::mutex is not recursive, so this must not hold it.
bool FontCache::HasGlyph(const str& face, unsigned code, bool allowFallback) {
    TVecFont* font = GetFont(face);
    if (font && font->FindGlyph(code) >= 0) return true;
    if (!allowFallback) return false;
    TVecFont* fallback = GetFont(kFallbackFile);
    return fallback && fallback->FindGlyph(code) >= 0;
}

void FontCache::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fonts.clear();
}

} // namespace TS50
