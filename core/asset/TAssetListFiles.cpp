#include "core/asset/TAssetListFiles.h"

#include "core/asset/AssetOptions.h"

#include <cstring>
#include <iterator>

namespace TS50 {

namespace {

bool HasPrefix(const str& text, const str& prefix) {
    const int length = prefix.ByteLength();
    return text.ByteLength() >= length && std::memcmp(text.CStr(), prefix.CStr(), length) == 0;
}

bool HasSuffix(const str& text, const char* suffix) {
    const int length = static_cast<int>(std::strlen(suffix));
    const int at = text.ByteLength() - length;
    return at >= 0 && std::memcmp(text.CStr() + at, suffix, length) == 0;
}

// Whether a stored name is the file, with or without options. Names that begin with the file
// follow it in the set.
bool StandsFor(const str& stored, const str& file) {
    const int length = file.ByteLength();
    return HasPrefix(stored, file) && (stored.ByteLength() == length || stored.CStr()[length] == '?');
}

// Animations load their own images; ".xml" ones name them after themselves.
bool IsXmlAnimation(const str& name) {
    return HasSuffix(StripAssetOptions(name), ".xml");
}

bool IsAnimation(const str& name) {
    return IsXmlAnimation(name) || HasSuffix(StripAssetOptions(name), ".anm");
}

std::vector<str> TakeAll(std::set<str>& files) {
    std::vector<str> taken(std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
    files.clear();
    return taken;
}

} // namespace

void TAssetListFiles::SetFlags(const str& prefix, const str& options) {
    m_flags[prefix] = options;
}

str TAssetListFiles::ApplyFlags(const str& file) const {
    str result = file;
    // Every prefix sorts before the name; walking back gives the deepest first. Keys that are no
    // prefix (a sibling folder's) are passed over, so that they hide no parent folder's options.
    for (auto it = std::make_reverse_iterator(m_flags.lower_bound(file)); it != m_flags.rend(); ++it) {
        if (it->second.IsEmpty() || !HasPrefix(file, it->first)) continue;
        result += str(result.FindChar('?') >= 0 ? "," : "?");
        result += it->second;
    }
    return result;
}

void TAssetListFiles::Include(const str& file) {
    std::set<str>& target = Target();
    for (auto it = target.lower_bound(file); it != target.end() && HasPrefix(*it, file); ++it)
        if (StandsFor(*it, file)) return;
    target.insert(ApplyFlags(file));
}

void TAssetListFiles::Exclude(const str& file) {
    std::set<str>& target = Target();
    for (auto it = target.lower_bound(file); it != target.end() && HasPrefix(*it, file);) {
        if (StandsFor(*it, file))
            it = target.erase(it);
        else
            ++it;
    }
}

void TAssetListFiles::StartAtlas(const str& name) {
    ++m_atlasDepth;
    if (!name.IsEmpty() && m_atlasName.IsEmpty()) m_atlasName = name;
}

bool TAssetListFiles::EndAtlas(str& name, std::vector<str>& files) {
    if (m_atlasDepth > 0) --m_atlasDepth;
    if (m_atlasDepth > 0) return false;
    DropXmlCompanions(m_atlasFiles);
    files = TakeAll(m_atlasFiles);
    name = m_atlasName;
    m_atlasName = str();
    return true;
}

std::vector<str> TAssetListFiles::TakePending() {
    DropXmlCompanions(m_pending);
    return TakeAll(m_pending);
}

void TAssetListFiles::DropXmlCompanions(std::set<str>& files) {
    for (auto animation = files.begin(); animation != files.end(); ++animation) {
        if (!IsXmlAnimation(*animation)) continue;
        const str plain = StripAssetOptions(*animation);
        const str base = plain.Substr(0, plain.Length() - 4);
        // Names that begin with the base follow each other in the set; the animation itself is
        // among them, and is never erased.
        for (auto it = files.lower_bound(base); it != files.end() && HasPrefix(*it, base);) {
            if (it == animation || IsAnimation(*it))
                ++it;
            else
                it = files.erase(it);
        }
    }
}

} // namespace TS50
