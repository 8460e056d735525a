#pragma once

#include "core/base/str.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <set>

namespace TS50 {

// What the pictures of the textures one file names may take as they decode. A reader of a file that
// names textures (the .z3d reader) makes a charge with what is left of the file's allowance and opens
// a scope on its thread while it builds; every surface texture made from a file name in the scope
// carries the charge to its first load. The first texture of a picture file decodes for nothing (the
// picture's own reader bounds what it decodes); each further one of the same picture (the file under
// other "?" options, each of which holds a decoded copy) takes the decoded size from what is left,
// and does not load when too little is: its load fails with a trace-log line, the first
// kMostLoggedRefusals of a charge, the rest counted in one line when the charge goes. A name whose
// picture is not found is looked for once in the scope.
class TTextureCharge {
public:
    static constexpr size_t kMostLoggedRefusals = 8;

    // owner names the file in the log lines.
    TTextureCharge(const str& owner, size_t allowance);
    ~TTextureCharge();
    TTextureCharge(const TTextureCharge&) = delete;
    TTextureCharge& operator=(const TTextureCharge&) = delete;

    // The load of a texture of a picture file (its "?" options aside) decoded to that many bytes:
    // true when it may go on. Any thread.
    bool Take(const str& texture, const str& pictureFile, size_t bytes);
    size_t GetLeft() const;
    // Names whose picture was looked for in the scope and not found: the file's build looks for each
    // only once, however often the file names it.
    bool IsKnownMissing(const str& name) const;
    void NoteMissing(const str& name);

    // The charge of the textures made on this thread while it lives.
    class TScope {
    public:
        explicit TScope(std::shared_ptr<TTextureCharge> charge);
        ~TScope();
        TScope(const TScope&) = delete;
        TScope& operator=(const TScope&) = delete;

    private:
        std::shared_ptr<TTextureCharge> m_outer;
    };
    // The charge of the innermost scope on this thread; null outside every scope.
    static std::shared_ptr<TTextureCharge> Current();

private:
    const str m_owner;
    mutable std::mutex m_mutex;
    size_t m_left;
    std::set<std::string> m_decoded;
    std::set<std::string> m_missing;
    size_t m_refused = 0;
};

} // namespace TS50
