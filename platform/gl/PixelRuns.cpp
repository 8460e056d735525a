/*
 * Packs 32-bit pixels into run blocks and copy blocks and expands them again. Pack moves forward
 * once, asking RunLength at each place which kind of block to start; Unpack follows the headers,
 * checking each length against what is left of both buffers; IsSingle recognises a one-colour
 * picture from its header alone.
 */
#include "platform/gl/PixelRuns.h"

#include <algorithm>

namespace TS50::PixelRuns {

namespace {
constexpr uint32_t kRun = 0x80000000u;
constexpr size_t kLongest = kRun - 1;
// Shorter runs cost as much as they save.
constexpr size_t kShortestRun = 3;

// Needs from < count; the result is at least 1.
size_t RunLength(const uint32_t* pixels, size_t from, size_t count) {
    size_t end = from + 1;
    while (end < count && pixels[end] == pixels[from] && end - from < kLongest)
        ++end;
    return end - from;
}
} // namespace

std::vector<uint32_t> Pack(const uint32_t* pixels, size_t count) {
    // 100 pixels may take 75 words. Below 4 pixels the limit is 0, so the result is empty.
    const size_t limit = count / 4 * 3;
    std::vector<uint32_t> words;
    words.reserve(std::min<size_t>(limit, 1024));
    size_t at = 0;
    while (at < count) {
        const size_t run = RunLength(pixels, at, count);
        if (run >= kShortestRun) {
            words.push_back(kRun | static_cast<uint32_t>(run));
            words.push_back(pixels[at]);
            at += run;
        } else {
            // Copied words, up to where a run worth its own block starts.
            size_t end = at + run;
            while (end < count && end - at < kLongest) {
                // Looking only kShortestRun pixels ahead keeps the search short; the outer loop
                // measures the whole run afterwards.
                const size_t next = RunLength(pixels, end, std::min(count, end + kShortestRun));
                if (next >= kShortestRun) break;
                end += next;
            }
            // A step of two can pass kLongest by one, which would reach into the header's top bit.
            end = std::min(end, at + kLongest);
            words.push_back(static_cast<uint32_t>(end - at));
            words.insert(words.end(), pixels + at, pixels + end);
            at = end;
        }
        if (words.size() > limit) return {};
    }
    words.shrink_to_fit();
    return words;
}

bool IsSingle(const uint32_t* words, size_t size, size_t count, uint32_t& pixel) {
    if (size != 2 || !(words[0] & kRun) || (words[0] & ~kRun) != count) return false;
    pixel = words[1];
    return true;
}

bool Unpack(const uint32_t* words, size_t size, uint32_t* pixels, size_t count) {
    size_t in = 0;
    size_t out = 0;
    while (in < size) {
        const uint32_t head = words[in++];
        const size_t length = head & ~kRun;
        // Compared with the room left, not added to out, so that a huge length cannot wrap round.
        if (length > count - out) return false;
        if (head & kRun) {
            if (in == size) return false;
            std::fill_n(pixels + out, length, words[in++]);
        } else {
            if (length > size - in) return false;
            std::copy_n(words + in, length, pixels + out);
            in += length;
        }
        out += length;
    }
    return out == count;
}

} // namespace TS50::PixelRuns
