// The string's UTF-8 operations on arbitrary bytes, chained on one value so that its cached count
// and position carry from edit to edit. The input is a start text and then operations: an
// operation byte, a byte for an index or flags, and texts (each a length byte and its bytes).
// After every operation the counts must agree with a walk of the bytes from the start, and
// every character read (by index, by search, by substring) must be the one the walk finds there.
// A copy taken along the way must keep its text whatever happens to the value it came from.
#include "core/base/str.h"
#include "fuzz/support/FuzzCost.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace TS50;

namespace {

class TInput {
public:
    TInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    // A text of up to 15 bytes (a zero byte ends it early, as it ends any str).
    str Text() {
        size_t n = Byte() % 16;
        if (n > m_size - m_at) n = m_size - m_at;
        const str text(reinterpret_cast<const char*>(m_data + m_at), static_cast<int>(n));
        m_at += n;
        return text;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The characters of a text as a walk from its first byte finds them.
struct TWalk {
    std::vector<unsigned> codePoints;
    std::vector<int> offsets; // of each character, and the end
    explicit TWalk(const char* text) {
        int at = 0;
        for (; text[at]; at += Utf8SequenceBytes(text + at)) {
            offsets.push_back(at);
            codePoints.push_back(Utf8Decode(text + at));
        }
        offsets.push_back(at);
    }
    int Length() const { return static_cast<int>(codePoints.size()); }
};

void Require(bool condition) {
    if (!condition) std::abort();
}

// The index a character read resolves to, as the string resolves it (negative from the end).
int Resolve(int index, int length) {
    return index >= 0 ? index : std::max(0, index + length);
}

// Counts, then one read at the index (with the cache as the edits left it).
void CheckAt(const str& s, int index) {
    const TWalk walk(s.CStr());
    Require(s.ByteLength() == static_cast<int>(std::strlen(s.CStr())));
    Require(s.Length() == walk.Length());
    const int at = Resolve(index, walk.Length());
    Require(s.CharAt(index) == (at < walk.Length() ? walk.codePoints[at] : 0u));
}

// Every character, from the end backwards and then forwards.
void CheckAll(const str& s) {
    const TWalk walk(s.CStr());
    Require(s.Length() == walk.Length());
    for (int i = walk.Length() - 1; i >= 0; --i)
        Require(s.CharAt(i) == walk.codePoints[i]);
    for (int i = 0; i < walk.Length(); ++i)
        Require(s.CharAt(i) == walk.codePoints[i]);
}

// A substring must hold exactly the bytes of its characters in the walk.
void CheckSubstr(const str& s, int start, int count) {
    const TWalk walk(s.CStr());
    const str part = s.Substr(start, count);
    const int from = Resolve(start, walk.Length());
    if (from >= walk.Length() || count == 0) {
        Require(part.ByteLength() == 0);
        return;
    }
    const int to = count < 0 || count > walk.Length() - from ? walk.Length() : from + count;
    const std::string expected(s.CStr() + walk.offsets[from], s.CStr() + walk.offsets[to]);
    Require(expected == part.CStr());
    Require(part.Length() == TWalk(part.CStr()).Length());
}

} // namespace

int FuzzOneInput(const uint8_t* data, size_t size) {
    TInput input(data, size);
    str s = input.Text();
    str kept;
    std::string keptBytes;
    for (int steps = 0; input.More() && steps < 64; ++steps) {
        const uint8_t operation = input.Byte();
        const uint8_t argument = input.Byte();
        const int index = static_cast<int8_t>(argument);
        const str::TFlags flags = argument & (str::kIgnoreCase | str::kAll | str::kBackwards |
                                              str::kIndexAfterMatch | str::kAnchored);
        switch (operation % 14) {
        case 0:
            s.Insert(index, input.Text());
            break;
        case 1:
            s.Erase(index, static_cast<int8_t>(input.Byte()));
            break;
        case 2:
            s += input.Text();
            break;
        case 3: {
            const unsigned high = input.Byte(), low = input.Byte();
            const unsigned codePoint = (unsigned(argument) << 16 | high << 8 | low) % 0x110100;
            s += codePoint;
            break;
        }
        case 4: {
            const str needle = input.Text();
            const str replacement = input.Text();
            s.Replace(needle, replacement, flags, index % 4 == 0 ? str::kDefaultStart : index / 4);
            break;
        }
        case 5: {
            const int count = static_cast<int8_t>(input.Byte());
            CheckSubstr(s, index, count);
            s = s.Substr(index, count);
            break;
        }
        case 6:
            s.ToLower();
            break;
        case 7:
            CheckAll(s);
            break;
        case 8: {
            // A search from the cached position against one in a fresh copy of the bytes.
            const str needle = input.Text();
            const int start = static_cast<int8_t>(input.Byte());
            const str fresh(s.CStr(), s.ByteLength());
            Require(s.Find(needle, flags, start) == fresh.Find(needle, flags, start));
            Require(s.FindChar(needle.CharAt(0), flags, start) ==
                    fresh.FindChar(needle.CharAt(0), flags, start));
            Require(s.FindFirstOf(needle, start) == fresh.FindFirstOf(needle, start));
            Require(s.FindFirstNotOf(needle, start) == fresh.FindFirstNotOf(needle, start));
            break;
        }
        case 9:
            kept = s;
            keptBytes = s.CStr();
            break;
        case 10: {
            const str fresh(s.CStr(), s.ByteLength());
            Require(s.ToInt(index) == fresh.ToInt(index));
            Require(s.ToULong(index, 16) == fresh.ToULong(index, 16));
            const float value = s.ToFloat(index), again = fresh.ToFloat(index);
            Require(value == again || (value != value && again != again));
            (void)s.Compare(input.Text(), flags);
            break;
        }
        case 11:
            s = s + input.Text();
            break;
        case 12: {
            const str text = input.Text();
            s.Append(text.CStr(), text.ByteLength() - (argument % 3));
            break;
        }
        default:
            s = s + unsigned(argument);
            break;
        }
        CheckAt(s, static_cast<int8_t>(input.Byte()));
        Require(keptBytes == kept.CStr());
        // Replacements can grow the text fifteenfold each time: keep it small.
        if (s.ByteLength() > 4096) s.Erase(1024);
    }
    CheckAll(s);
    return 0;
}
