/*
 * Meters the memory that repeated copies of a picture may take, and remembers which names had no
 * picture. A thread-local pointer holds the charge in force; each scope swaps its own in and puts
 * the outer one back, so scopes must end in reverse order on the thread that opened them. One
 * mutex guards the counters and both sets.
 */
#include "core/render/TTextureCharge.h"

#include "core/base/TTraceLog.h"

#include <string>
#include <utility>

namespace TS50 {

namespace {
thread_local std::shared_ptr<TTextureCharge> tCurrent;
} // namespace

TTextureCharge::TTextureCharge(const str& owner, size_t allowance) : m_owner(owner), m_left(allowance) {}

TTextureCharge::~TTextureCharge() {
    // With 11 refusals, 8 had a line of their own and this one reports the other 3.
    if (m_refused > kMostLoggedRefusals)
        TraceLog(str::Printf("%s: %zu more textures were not loaded", m_owner.CStr(),
                             m_refused - kMostLoggedRefusals));
}

bool TTextureCharge::Take(const str& texture, const str& pictureFile, size_t bytes) {
    std::string picture = pictureFile.CStr();
    // Without a '?' find gives npos and the whole name stays.
    picture = picture.substr(0, picture.find('?'));
    size_t left = 0, refused = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The first texture of a picture passes whatever its size, and m_left is not touched.
        if (m_decoded.insert(picture).second) return true;
        if (bytes <= m_left) {
            m_left -= bytes;
            return true;
        }
        // Copied under the lock, so the line logged after its release shows the figures of this
        // refusal.
        left = m_left;
        refused = ++m_refused;
    }
    if (refused <= kMostLoggedRefusals)
        TraceLog(
            str::Printf("%s: texture %s not loaded: another copy of %s would take %zu bytes, where %zu are "
                        "left to the file",
                        m_owner.CStr(), texture.CStr(), picture.c_str(), bytes, left));
    return false;
}

size_t TTextureCharge::GetLeft() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_left;
}

bool TTextureCharge::IsKnownMissing(const str& name) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_missing.count(name.CStr()) != 0;
}

void TTextureCharge::NoteMissing(const str& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_missing.insert(name.CStr());
}

TTextureCharge::TScope::TScope(std::shared_ptr<TTextureCharge> charge) : m_outer(std::move(tCurrent)) {
    tCurrent = std::move(charge);
}

TTextureCharge::TScope::~TScope() {
    tCurrent = std::move(m_outer);
}

std::shared_ptr<TTextureCharge> TTextureCharge::Current() {
    return tCurrent;
}

} // namespace TS50
