/*
 * Stores posts in arrival order and rebuilds the texts packed into their two words, low byte
 * first.
 */
#include "platform/host/TRecordingHostTransport.h"

namespace TS50 {

void TRecordingHostTransport::Post(uint32_t message, uint32_t first, uint32_t second) {
    m_posts.push_back({message, first, second});
}

std::vector<std::string> TRecordingHostTransport::Texts() const {
    std::vector<std::string> texts;
    std::string text;
    for (const TPost& post : m_posts) {
        bool ended = false;
        for (uint32_t word : {post.first, post.second})
            for (int i = 0; i < 4 && !ended; ++i) {
                const char c = static_cast<char>(word >> (8 * i));
                if (c == '\0')
                    ended = true;
                else
                    text += c;
            }
        // A text without a zero carries on into the next post; one still unfinished after the last
        // post is not returned.
        if (ended) {
            texts.push_back(text);
            text.clear();
        }
    }
    return texts;
}

} // namespace TS50
