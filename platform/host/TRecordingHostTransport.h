#pragma once

#include "core/online/THostTransport.h"

#include <string>
#include <vector>

namespace TS50 {

// A host transport that keeps every message, for tests: the page as the game would reach it.
class TRecordingHostTransport : public THostTransport {
public:
    struct TPost {
        uint32_t message;
        uint32_t first;
        uint32_t second;
        bool operator==(const TPost&) const = default;
    };

    void Post(uint32_t message, uint32_t first, uint32_t second) override;

    const std::vector<TPost>& Posts() const { return m_posts; }
    // The texts the posts spell, each up to its terminating zero.
    std::vector<std::string> Texts() const;
    void Clear() { m_posts.clear(); }

private:
    std::vector<TPost> m_posts;
};

} // namespace TS50
