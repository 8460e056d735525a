#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace TS50 {

// GL names whose owners were destroyed, possibly on another thread. A context belongs to the main
// thread, so the device deletes them there, at its next call that touches GL.
class TGlGarbage {
public:
    void AddTexture(uint32_t name) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_textures.push_back(name);
    }
    void AddRenderbuffer(uint32_t name) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_renderbuffers.push_back(name);
    }
    // Hands the collected names over and forgets them.
    void Take(std::vector<uint32_t>& textures, std::vector<uint32_t>& renderbuffers) {
        std::lock_guard<std::mutex> lock(m_mutex);
        textures.swap(m_textures);
        renderbuffers.swap(m_renderbuffers);
        m_textures.clear();
        m_renderbuffers.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<uint32_t> m_textures;
    std::vector<uint32_t> m_renderbuffers;
};

} // namespace TS50
