/*
 * Implements a reference-counted, copy-on-write UTF-8 string whose callers index by character
 * while the storage is plain zero-terminated bytes. Each buffer carries its byte length, its
 * character count and a cached character position; -1 in either number means unknown, to be
 * counted on the next request. Writers first obtain a private buffer, edit the bytes, then bring
 * these three records into line with the new text. Readers that look up a position may also swap
 * in a private copy, because the lookup moves the cache inside the buffer. Comparison goes through
 * a process-wide collation hook that is resolved on first use.
 */
#include "core/base/str.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <strings.h>
#include <vector>

namespace TS50 {

namespace {

// Capacities include the terminator, so a buffer of this size holds up to 15 bytes of text.
constexpr int kMinCapacity = 16;

// Null bytes or a count of 0 or less gives 0, so callers may pass either without a check. For the
// bytes "ab", 0, "cd" with n = 5 the result is 2.
int BoundedLength(const char* bytes, int n) {
    if (!bytes || n <= 0) return 0;
    // The recorded byte length must match the first zero byte, so a block stops at one.
    return static_cast<int>(strnlen(bytes, static_cast<size_t>(n)));
}

// Copies n bytes into a new buffer and terminates them; the capacity is raised to n + 1 if the
// caller asked for less. The caller takes over the buffer's share and must store it or release it.
// A charCount of -1 leaves the counting to the first Length call.
TStrBuffer* NewBufferFrom(const char* bytes, int n, int capacity, int charCount) {
    TStrBuffer* buffer = TStrBuffer::Create(std::max(capacity, n + 1));
    if (n > 0) std::memcpy(buffer->data, bytes, static_cast<size_t>(n));
    buffer->data[n] = 0;
    buffer->byteLength.store(n, std::memory_order_relaxed);
    buffer->charCount.store(charCount, std::memory_order_relaxed);
    return buffer;
}

// The character count a C string buffer starts with: known for 0 and 1 bytes only.
int InitialCharCount(int n) {
    // Two bytes may be one character or two, so from there on the count is left unknown rather
    // than paid for at construction.
    return n == 0 ? 0 : (n == 1 ? 1 : -1);
}

// True when the byte at a join of two texts is a continuation byte: it may complete a lead byte
// before the join, so the characters around the join must be counted again.
bool MayMergeAt(const char* byte) {
    // Continuation bytes have the top bits 10: 0xA9 & 0xC0 is 0x80, while the lead byte 0xC3 gives
    // 0xC0. The terminator fails the test too, so asking at the end of a text is fine.
    return (static_cast<unsigned char>(*byte) & 0xC0) == 0x80;
}

// After an edit that may have merged characters: the count and the position cache are unknown.
void ForgetCounts(TStrBuffer* buffer) {
    // The cache must go together with the count: a cached index beyond the join may be off by one
    // once two pieces count as a single character.
    buffer->charCount.store(-1, std::memory_order_relaxed);
    buffer->ResetCache();
}

// The capacity a writer grows to when `needed` bytes (terminator included) do not fit: at least
// half again what it has, so that a string built by many appends is copied a logarithmic number of
// times, not once per append (which made building a long text cost the square of its length).
int GrownCapacity(int capacity, long long needed) {
    // For a capacity of 16, a need of 18 gives 24 (half again) and a need of 40 gives 40. The
    // arithmetic is in long long, so growth near INT_MAX is capped there, and a need above it
    // throws before clamp could get a lower bound greater than its upper one.
    if (needed > INT_MAX) throw std::bad_alloc();
    const long long grown = static_cast<long long>(capacity) + capacity / 2;
    return static_cast<int>(std::clamp<long long>(grown, needed, INT_MAX));
}

// Tells Append that its source lies in the buffer it is about to change or replace.
bool PointsInto(const TStrBuffer* buffer, const char* bytes) {
    return buffer && bytes >= buffer->data && bytes < buffer->data + buffer->capacity;
}

unsigned LowerAscii(unsigned c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

} // namespace

// ---- UTF-8 and character classes --------------------------------------------------------------

int Utf8CharBytes(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Writes no terminator, so 4 bytes of room are enough. Code point 0 is encoded as one zero byte
// with a return of 1, which is why the string functions rule it out before calling. U+00E9 becomes
// C3 A9: 0xC0 | 3, then 0x80 | 0x29.
int Utf8Encode(unsigned cp, char* out) {
    if (cp == 0xFEFF || cp == 0xFFFE || cp == 0xFFFF || cp > 0x10FFFF) return 0;
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

unsigned Utf8Decode(const char* bytes) {
    // Indexed by length - 1: the sum the marker bits of the lead and continuation bytes leave in
    // the shifted value. Subtracting it once replaces masking each byte. For C3 A9 the loop gives
    // (0xC3 << 6) + 0xA9 = 0x3169, and 0x3169 - 0x3080 = 0xE9.
    static const unsigned kOffsets[4] = {0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u};
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    if (p[0] < 0x80) return p[0];
    // A continuation byte cannot start a character.
    if (p[0] < 0xC0) return 0;
    const int length = Utf8CharBytes(p[0]);
    unsigned value = p[0];
    for (int i = 1; i < length; ++i) {
        // The terminator also fails this test, so a sequence cut short by the end of the text is
        // not read past it.
        if ((p[i] & 0xC0) != 0x80) return 0;
        value = (value << 6) + p[i];
    }
    return value - kOffsets[length - 1];
}

// C3 A9 gives 2, but C3 followed by "A" gives 1: the lone lead byte is stepped over by itself and
// "A" stays a separate character.
int Utf8SequenceBytes(const char* text) {
    const int bytes = Utf8CharBytes(static_cast<unsigned char>(text[0]));
    // The check stops at the terminator, which is no continuation byte.
    for (int i = 1; i < bytes; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 1;
    return bytes;
}

int Utf8CharCount(const char* text) {
    int count = 0;
    for (const char* p = text; *p; p += Utf8SequenceBytes(p))
        ++count;
    return count;
}

// The number of characters actually walked may be smaller than n; the result is then the length of
// the whole text.
int Utf8ByteCount(const char* text, int n) {
    const char* p = text;
    for (int c = 0; c < n && *p; ++c)
        p += Utf8SequenceBytes(p);
    return static_cast<int>(p - text);
}

bool IsSpaceChar(unsigned cp) {
    if (cp == 0xFEFF) return true;
    // The bound keeps the argument in the range for which isspace is defined.
    return cp < 128 && std::isspace(static_cast<int>(cp));
}

unsigned ToLowerChar(unsigned cp) {
    return cp < 128 ? static_cast<unsigned>(std::tolower(static_cast<int>(cp))) : 0;
}

bool IsDigitChar(unsigned cp) {
    return cp >= '0' && cp <= '9';
}

// ---- collation hook ---------------------------------------------------------------------------

namespace {
std::atomic<TCollateFinder> gCollateFinder{nullptr};
std::atomic<TCollateFunc> gCollateFunc{nullptr};
// Stored last after a lookup and read first with acquire, so a thread that sees true also sees the
// handler and the equality flag that belong to it.
std::atomic<bool> gCollateLookedUp{false};
std::mutex gCollateLookupMutex;

int Sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}
} // namespace

// Starts false so that the inline equality test takes the slow path through EqualText, which
// triggers the lookup that may set it.
std::atomic<bool> StrDetail::gBytewiseEquality{false};

// Discards the result of an earlier lookup, so the next comparison asks the new finder. It takes
// the same mutex as the lookup, so a lookup cannot run between these stores. A null finder means
// bytewise comparison.
void SetCollateFinder(TCollateFinder finder) {
    std::lock_guard<std::mutex> lock(gCollateLookupMutex);
    gCollateFinder.store(finder);
    gCollateFunc.store(nullptr);
    StrDetail::gBytewiseEquality.store(false, std::memory_order_release);
    gCollateLookedUp.store(false, std::memory_order_release);
}

namespace {
void LookUpCollateHandler() {
    if (!gCollateLookedUp.load(std::memory_order_acquire)) {
        // The first comparison may come from two threads at once: look up exactly once.
        std::lock_guard<std::mutex> lock(gCollateLookupMutex);
        // Checked again under the mutex: another thread may have finished the lookup while this
        // one waited. Relaxed is enough here because the mutex already orders the stores.
        if (!gCollateLookedUp.load(std::memory_order_relaxed)) {
            TCollateFinder finder = gCollateFinder.load();
            // The finder runs with the mutex held, so it must not compare strings through
            // CollateCompare or call SetCollateFinder; either would lock the same non-recursive
            // mutex again.
            const TCollateFunc found = finder ? finder() : nullptr;
            gCollateFunc.store(found);
            StrDetail::gBytewiseEquality.store(found == nullptr, std::memory_order_release);
            gCollateLookedUp.store(true, std::memory_order_release);
        }
    }
}

bool HasCollateHandler() {
    LookUpCollateHandler();
    return gCollateFunc.load(std::memory_order_acquire) != nullptr;
}
} // namespace

int CollateCompare(const char* a, const char* b, bool ignoreCase) {
    LookUpCollateHandler();
    // The handler is not given ignoreCase, and its result is returned as it is, not reduced to -1,
    // 0 or 1. Callers should therefore test only the sign.
    if (TCollateFunc collate = gCollateFunc.load(std::memory_order_acquire)) return collate(a, b);
    if (ignoreCase) return Sign(strcasecmp(a, b));
    return Sign(std::strcmp(a, b)); // strcmp compares bytes as unsigned char
}

// ---- construction and assignment --------------------------------------------------------------

str::str(const char* text) {
    // A null pointer yields an allocated empty text, so IsNull is false for it, unlike for a
    // default-constructed string.
    if (!text) {
        m_buf = NewBufferFrom("", 0, kMinCapacity, 0);
        return;
    }
    const int n = static_cast<int>(std::strlen(text));
    // The capacity fits the text exactly, as many such strings are never edited; the first append
    // has to reallocate.
    m_buf = NewBufferFrom(text, n, n + 1, InitialCharCount(n));
}

str::str(const char* bytes, int n) {
    n = BoundedLength(bytes, n);
    m_buf = NewBufferFrom(bytes, n, std::max(n + 1, kMinCapacity), -1);
}

// Zero and refused code points leave m_buf null. The count of 1 is known at once, since the
// encoder produces a single character.
str::str(unsigned codePoint) : m_buf(nullptr) {
    char encoded[4];
    const int k = codePoint == 0 ? 0 : Utf8Encode(codePoint, encoded);
    if (k == 0) return;
    m_buf = NewBufferFrom(encoded, k, std::max(k + 1, kMinCapacity), 1);
}

// Takes over the share the buffer was created with; adding a reference here would keep the buffer
// from ever being freed.
str str::FromBuffer(TStrBuffer* buffer) {
    str s;
    s.m_buf = buffer;
    return s;
}

str& str::operator=(const char* text) {
    str fresh(text); // built before the old buffer goes, so text may point into it
    *this = std::move(fresh);
    return *this;
}

// As in assignment from a C string, the new buffer is complete before the old one is released, so
// bytes may point into this string.
str& str::Assign(const char* bytes, int n) {
    str fresh(bytes, n);
    *this = std::move(fresh);
    return *this;
}

// ---- counts -----------------------------------------------------------------------------------

// Stored into a shared buffer without copying: every thread computes the same value.
int str::CountCharacters() const {
    // Reached from Length only when the stored count is negative, so m_buf is not null here.
    const int count = Utf8CharCount(m_buf->data);
    m_buf->charCount.store(count, std::memory_order_relaxed);
    return count;
}

int str::CountBytes() const {
    // Needed for buffers whose length was left at -1, as VPrintf does for long results.
    const int length = static_cast<int>(std::strlen(m_buf->data));
    m_buf->byteLength.store(length, std::memory_order_relaxed);
    return length;
}

bool str::IsAscii() const {
    for (const char* p = CStr(); *p; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80) return false;
    return true;
}

// Reallocates even if the present capacity would do, and may shrink: Reserve(0) on 100 bytes of
// text gives a capacity of 101. Any buffer pointer taken earlier is stale afterwards, so the
// editing methods reload m_buf after calling it.
void str::Reserve(int n) {
    const int bytes = ByteLength();
    // Never smaller than the text it must hold.
    const int capacity = std::max({n, kMinCapacity, bytes + 1});
    TStrBuffer* fresh = NewBufferFrom(CStr(), bytes, capacity, m_buf ? m_buf->charCount.load() : 0);
    // Released after the copy, because this may be the last share and free the bytes being copied.
    Release(m_buf);
    m_buf = fresh;
}

// Const because the text stays the same; just the buffer behind the mutable m_buf changes. The old
// buffer is read before our share goes, since the other holders may drop theirs meanwhile and make
// our Release the last one.
void str::CopyBuffer() const {
    TStrBuffer* old = m_buf; // never null here
    int bytes = old->byteLength.load(std::memory_order_relaxed);
    if (bytes < 0) bytes = static_cast<int>(std::strlen(old->data));
    const int count = old->charCount.load(std::memory_order_relaxed);
    m_buf = NewBufferFrom(old->data, bytes, bytes + 1, count);
    Release(old);
}

// A null string comes out with an empty buffer, so the result is not null. With one reference the
// buffer is already private and is edited in place.
TStrBuffer* str::MakeWritable() {
    if (!m_buf)
        m_buf = NewBufferFrom("", 0, kMinCapacity, 0);
    else if (m_buf->refs.load(std::memory_order_acquire) > 1)
        CopyBuffer();
    return m_buf;
}

// To be called before ByteOffsetOf on a reader's path. It may replace m_buf, so pointers from an
// earlier CStr call must not be used afterwards; read through the returned buffer. It returns null
// for a null string, which callers rule out beforehand.
TStrBuffer* str::PrepareForCachedRead() const {
    if (m_buf && m_buf->refs.load(std::memory_order_acquire) > 1 && !m_buf->IsOwnedByCurrentThread())
        CopyBuffer();
    return m_buf;
}

// ---- editing ----------------------------------------------------------------------------------

str operator+(const str& a, const str& b) {
    const int ba = a.ByteLength();
    const int bb = b.ByteLength();
    const int ca = a.m_buf ? a.m_buf->charCount.load(std::memory_order_relaxed) : 0;
    const int cb = b.m_buf ? b.m_buf->charCount.load(std::memory_order_relaxed) : 0;
    // If a ends in C3 and b starts with A9, each counts 1 but the joined text has one character,
    // not two. In that case, or when either count is unknown, the sum cannot be used.
    const bool known = ca >= 0 && cb >= 0 && !MayMergeAt(b.CStr());
    if (static_cast<long long>(ba) + bb >= INT_MAX) throw std::bad_alloc();
    // Creates the buffer at full size with the final character count, but with a's bytes and
    // length alone; the lines below add b, the terminator and the joint length.
    TStrBuffer* buffer =
        NewBufferFrom(a.CStr(), ba, std::max(ba + bb + 1, kMinCapacity), known ? ca + cb : -1);
    std::memcpy(buffer->data + ba, b.CStr(), static_cast<size_t>(bb));
    buffer->data[ba + bb] = 0;
    buffer->byteLength.store(ba + bb, std::memory_order_relaxed);
    return str::FromBuffer(buffer);
}

str operator+(const str& a, unsigned codePoint) {
    const int ba = a.ByteLength();
    // Room for the longest encoding, 4 bytes, and the terminator, so the append below needs no
    // second allocation.
    TStrBuffer* buffer = NewBufferFrom(a.CStr(), ba, std::max(ba + 5, kMinCapacity),
                                       a.m_buf ? a.m_buf->charCount.load(std::memory_order_relaxed) : 0);
    str result = str::FromBuffer(buffer);
    result += codePoint;
    return result;
}

str& str::operator+=(const str& other) {
    if (!other.m_buf) return *this;
    // The extra share also makes Append see a shared buffer when a string is added to itself, so
    // it writes to a copy while the source bytes stay unchanged.
    const str keep(other); // other may be this very string
    return Append(keep.CStr(), keep.ByteLength());
}

str& str::operator+=(unsigned codePoint) {
    char encoded[4];
    const int k = codePoint == 0 ? 0 : Utf8Encode(codePoint, encoded);
    if (k == 0) return *this;
    TStrBuffer* buffer = MakeWritable();
    const int bytes = ByteLength();
    // With capacity 16 and 15 bytes of text, one more byte needs 17, so the buffer grows to
    // max(24, 20) = 24.
    if (bytes + k + 1 > buffer->capacity) {
        Reserve(GrownCapacity(buffer->capacity, bytes + 5LL));
        buffer = m_buf;
    }
    std::memcpy(buffer->data + bytes, encoded, static_cast<size_t>(k));
    buffer->data[bytes + k] = 0;
    buffer->byteLength.store(bytes + k, std::memory_order_relaxed);
    // An encoded character starts with an ASCII or lead byte, so it cannot merge with what
    // precedes it: a known count rises by exactly 1 and an unknown one stays unknown.
    const int count = buffer->charCount.load(std::memory_order_relaxed);
    if (count >= 0) buffer->charCount.store(count + 1, std::memory_order_relaxed);
    return *this;
}

// Adds at most n bytes, ending early at a zero byte. Appending nothing still turns a null string
// into an empty one, because the buffer is made before the test for 0.
str& str::Append(const char* bytes, int n) {
    n = BoundedLength(bytes, n);
    // Bytes from our own buffer stay alive through a reallocation.
    const str keep = PointsInto(m_buf, bytes) ? *this : str();
    TStrBuffer* buffer = MakeWritable();
    if (n == 0) return *this;
    const int length = ByteLength();
    if (length + n + 1 > buffer->capacity) {
        Reserve(GrownCapacity(buffer->capacity, length + n + 1LL));
        buffer = m_buf;
    }
    std::memcpy(buffer->data + length, bytes, static_cast<size_t>(n));
    buffer->data[length + n] = 0;
    buffer->byteLength.store(length + n, std::memory_order_relaxed);
    // A continuation byte may complete a lead byte cut short at the old end: the cached position
    // may then name a character that is now part of the joined one, and the count is unknown.
    // Otherwise the count stays known by counting the added bytes alone, so that a text built by
    // appends is never counted again from its start.
    const int before = buffer->charCount.load(std::memory_order_relaxed);
    if (MayMergeAt(buffer->data + length))
        ForgetCounts(buffer);
    else if (before >= 0)
        buffer->charCount.store(before + Utf8CharCount(buffer->data + length), std::memory_order_relaxed);
    return *this;
}

// Negative indices count from the end, and an index at or past the end appends. Inserting "XY" at
// 1 in "abc" moves the 3 bytes of "bc" and its terminator from offset 1 to 3, then fills the gap:
// "aXYbc".
str& str::Insert(int index, const str& text) {
    const int addedBytes = text.ByteLength();
    if (addedBytes == 0) return *this;
    const int at = NormalizeIndex(index);
    if (at >= Length()) return *this += text;
    // text may be this very string; the extra share keeps its bytes intact while this string is
    // edited in another buffer.
    const str keep(text);
    TStrBuffer* buffer = MakeWritable();
    const int length = ByteLength();
    const int offset = buffer->ByteOffsetOf(at);
    if (length + addedBytes + 1 > buffer->capacity) {
        Reserve(GrownCapacity(buffer->capacity, length + addedBytes + 1LL));
        buffer = m_buf;
        // Gives the new buffer the position just looked up, which was recorded in the old one.
        buffer->SetCache(at, offset);
    }
    // memmove because source and target overlap; the + 1 carries the terminator along.
    std::memmove(buffer->data + offset + addedBytes, buffer->data + offset,
                 static_cast<size_t>(length - offset + 1));
    std::memcpy(buffer->data + offset, keep.CStr(), static_cast<size_t>(addedBytes));
    buffer->byteLength.store(length + addedBytes, std::memory_order_relaxed);
    const int count = buffer->charCount.load(std::memory_order_relaxed);
    // keep has a buffer here, since an empty or null text returned above.
    int added = keep.m_buf->charCount.load(std::memory_order_relaxed);
    if (added < 0) added = Utf8CharCount(keep.CStr()); // the added text alone, not the tail
    buffer->charCount.store(count >= 0 ? count + added : -1, std::memory_order_relaxed);
    // A cached position beyond the insertion point now has a shifted byte offset; one at or before
    // it still holds.
    if (at < buffer->CachedIndex()) buffer->ResetCache();
    // There are two joins to test: old text to inserted text, and inserted text to the tail.
    if (MayMergeAt(buffer->data + offset) || MayMergeAt(buffer->data + offset + addedBytes))
        ForgetCounts(buffer);
    return *this;
}

// A negative count, or one reaching past the end, cuts the text at start. Otherwise the tail moves
// down: erasing 2 characters at 1 in "abcdef" moves 4 bytes (with the terminator) from offset 3 to
// 1 and leaves "adef".
str& str::Erase(int start, int count) {
    const int length = Length();
    const int from = NormalizeIndex(start);
    if (from >= length || count == 0) return *this;
    TStrBuffer* buffer = MakeWritable();
    const int bytes = ByteLength();
    const int fromOffset = buffer->ByteOffsetOf(from);
    if (count < 0 || count >= length - from) {
        buffer->data[fromOffset] = 0;
        buffer->charCount.store(from, std::memory_order_relaxed);
        buffer->byteLength.store(fromOffset, std::memory_order_relaxed);
    } else {
        const int toOffset = buffer->ByteOffsetOf(from + count);
        std::memmove(buffer->data + fromOffset, buffer->data + toOffset,
                     static_cast<size_t>(bytes - toOffset + 1));
        buffer->charCount.store(length - count, std::memory_order_relaxed);
        buffer->byteLength.store(bytes - (toOffset - fromOffset), std::memory_order_relaxed);
        // Removing the middle can bring a cut-short lead byte next to a continuation byte, so the
        // count just stored may be one too many.
        if (MayMergeAt(buffer->data + fromOffset)) ForgetCounts(buffer);
    }
    if (from < buffer->CachedIndex()) buffer->ResetCache();
    return *this;
}

// Returns the null string when nothing is selected. Substr(-3) of "abcdef" starts at 3 and gives
// "def"; a count past the end is cut to what remains. The result has its own buffer, with a
// character count known from the selection.
str str::Substr(int start, int count) const {
    const int length = Length();
    const int from = NormalizeIndex(start);
    if (from >= length || count == 0) return str();
    TStrBuffer* buffer = PrepareForCachedRead();
    const int taken = (count < 0 || count > length - from) ? length - from : count;
    const int fromOffset = buffer->ByteOffsetOf(from);
    // A selection reaching the end uses the byte length and saves a second position lookup.
    const int toOffset = taken == length - from ? ByteLength() : buffer->ByteOffsetOf(from + taken);
    const int bytes = toOffset - fromOffset;
    return FromBuffer(
        NewBufferFrom(buffer->data + fromOffset, bytes, std::max(bytes + 1, kMinCapacity), taken));
}

str& str::Replace(const str& from, const str& to, TFlags flags, int start) {
    if (ByteLength() == 0 || from.ByteLength() == 0) return *this;
    const str needle(from), replacement(to); // either may be this very string
    // kIndexAfterMatch is removed because the list below needs the start of each match; kAll has
    // no meaning for a single search.
    const int searchFlags = flags & ~(kAll | kIndexAfterMatch);
    const int matchChars = needle.Length();
    // The matches, found in the text as it stands (a replacement is never searched again), then
    // the result built in one pass.
    std::vector<int> matches;
    for (int next = start;;) {
        const int index = FindImpl(needle, searchFlags, next);
        if (index < 0) break;
        matches.push_back(index);
        if (!(flags & kAll)) break;
        if (flags & kBackwards) {
            next = index - matchChars;
            // A negative index would be read as counted from the end and find the same matches
            // again. Replacing "aa" backwards in "aaaa" finds 2, then 0, and stops at -2.
            if (next < 0) break;
        } else {
            next = index + matchChars;
        }
    }
    if (matches.empty()) return *this;
    // The copy loop runs from left to right and needs ascending indices.
    if (flags & kBackwards) std::reverse(matches.begin(), matches.end());

    TStrBuffer* source = PrepareForCachedRead();
    const int length = ByteLength();
    const int matchBytes = needle.ByteLength();
    const int newBytes = replacement.ByteLength();
    const int count = static_cast<int>(matches.size());
    // Doubling both "%" in "a%b%" gives 4 + 2 * (2 - 1) = 6 bytes.
    const long long grownBytes = length + static_cast<long long>(count) * (newBytes - matchBytes);
    if (grownBytes >= INT_MAX) throw std::bad_alloc();
    const int resultBytes = static_cast<int>(grownBytes);
    TStrBuffer* result = TStrBuffer::Create(std::max(resultBytes + 1, kMinCapacity));
    char* out = result->data;
    // Byte offset in the source up to which text has been copied or replaced. Each round copies
    // the gap before a match, writes the replacement and skips the matched bytes.
    int copied = 0;
    bool merged = false;
    for (const int index : matches) {
        const int offset = source->ByteOffsetOf(index);
        std::memcpy(out, source->data + copied, static_cast<size_t>(offset - copied));
        out += offset - copied;
        std::memcpy(out, replacement.CStr(), static_cast<size_t>(newBytes));
        // Either join may complete a lead byte cut short before it.
        merged = merged || (newBytes > 0 && MayMergeAt(out));
        out += newBytes;
        copied = offset + matchBytes;
        merged = merged || MayMergeAt(source->data + copied);
    }
    std::memcpy(out, source->data + copied, static_cast<size_t>(length - copied + 1));
    result->byteLength.store(resultBytes, std::memory_order_relaxed);
    // Without a join that may merge characters, each match changed the count by the same amount.
    const int known = source->charCount.load(std::memory_order_relaxed);
    const int newCount = known + count * (replacement.Length() - matchChars);
    result->charCount.store(known >= 0 && !merged ? newCount : -1, std::memory_order_relaxed);
    // source is this same buffer, so it is released only after its last use above.
    Release(m_buf);
    m_buf = result;
    return *this;
}

// Changes single ASCII bytes in place and leaves the bytes of longer sequences alone, so both
// lengths and the cached position remain valid.
str& str::ToLower() {
    if (!m_buf) return *this;
    TStrBuffer* buffer = MakeWritable();
    for (char* p = buffer->data; *p; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p + ('a' - 'A'));
    return *this;
}

// ---- comparison and search --------------------------------------------------------------------

int str::Compare(const str& other, TFlags flags) const {
    // The same buffer, or null on both sides, is equal without asking the handler. Below, null
    // equals an empty text and sorts before any other.
    if (m_buf == other.m_buf) return 0;
    if (!m_buf) return other.ByteLength() == 0 ? 0 : -1;
    if (!other.m_buf) return ByteLength() == 0 ? 0 : 1;
    return CollateCompare(CStr(), other.CStr(), (flags & kIgnoreCase) != 0);
}

// Equality: equal byte lengths and a comparison of 0.
bool str::EqualText(const str& other, int length) const {
    // Without a collation handler the comparison is bytewise: equal lengths need equal bytes.
    if (!HasCollateHandler()) return std::memcmp(CStr(), other.CStr(), static_cast<size_t>(length)) == 0;
    return Compare(other) == 0;
}

// With "abc", -1 becomes 2 and -5 becomes 0. An index past the end is passed through, so callers
// compare it with Length themselves.
int str::NormalizeIndex(int index) const {
    if (index >= 0) return index;
    return std::max(0, index + Length());
}

int str::ResolveSearchStart(int start, bool backwards) const {
    // Tested before normalising because kDefaultStart is itself a negative number. On an empty
    // text the backwards start would be -1; the backwards searches return before that.
    if (start == kDefaultStart) return backwards ? Length() - 1 : 0;
    return std::min(Length(), NormalizeIndex(start));
}

unsigned str::CharAt(int index) const {
    const int at = NormalizeIndex(index);
    if (!m_buf) return 0;
    // Index 0 needs neither a character count nor a position lookup; an empty text yields its
    // terminator, 0.
    if (at == 0) return Utf8Decode(m_buf->data);
    if (at >= Length()) return 0;
    TStrBuffer* buffer = PrepareForCachedRead();
    return Utf8Decode(buffer->data + buffer->ByteOffsetOf(at));
}

namespace {

// Match of the needle at p, character by character: each pair has the same bytes (under ignore
// case the needle is lower-cased and ASCII letters of the text are lowered). A match therefore
// covers exactly the needle's bytes and ends on a character boundary of the text.
bool MatchesAt(const char* p, const char* needle, int needleBytes, bool ignoreCase) {
    const char* n = needle;
    const char* end = needle + needleBytes;
    while (n < end) {
        if (*p == 0) return false;
        const int step = Utf8SequenceBytes(p);
        // Text C3 A9 does not match a needle of C3 alone, though the first bytes agree: the match
        // would end inside a character.
        if (step != Utf8SequenceBytes(n)) return false;
        for (int i = 0; i < step; ++i) {
            const unsigned c = static_cast<unsigned char>(p[i]);
            if ((ignoreCase ? LowerAscii(c) : c) != static_cast<unsigned char>(n[i])) return false;
        }
        p += step;
        n += step;
    }
    return true;
}

} // namespace

int str::FindImpl(const str& needleIn, TFlags flags, int start) const {
    if (ByteLength() == 0) return -1;
    str needle(needleIn);
    // Lowers a private copy, so the caller's needle is unchanged; MatchesAt lowers the text side
    // alone.
    if (flags & kIgnoreCase) needle.ToLower();
    const bool backwards = (flags & kBackwards) != 0;
    const int length = Length();
    const int needleChars = needle.Length();
    const int needleBytes = needle.ByteLength();
    int n = ResolveSearchStart(start, backwards);
    if (n >= length) {
        if (!backwards) return -1;
        n = length - 1;
    }
    TStrBuffer* buffer = PrepareForCachedRead();
    for (;;) {
        // The last start that leaves room for the needle is length - needleChars: with 5
        // characters and a needle of 2, index 3 is tried and 4 ends the search.
        if (!backwards && n >= length - needleChars + 1) return -1;
        if (backwards && n < 0) return -1;
        const char* p = buffer->data + buffer->ByteOffsetOf(n);
        if (Utf8Decode(p) == 0) return -1;
        const bool match = MatchesAt(p, needle.CStr(), needleBytes, (flags & kIgnoreCase) != 0);
        if (match) return (flags & kIndexAfterMatch) ? n + needleChars : n;
        if (flags & kAnchored) return -1;
        n += backwards ? -1 : 1;
    }
}

int str::Find(const str& needle, TFlags flags, int start) const {
    return FindImpl(needle, flags, start);
}

int str::FindChar(unsigned codePoint, TFlags flags, int start) const {
    if (ByteLength() == 0) return -1;
    const bool ignoreCase = (flags & kIgnoreCase) != 0;
    const bool backwards = (flags & kBackwards) != 0;
    if (ignoreCase && codePoint < 128) codePoint = LowerAscii(codePoint);
    const int length = Length();
    int n = ResolveSearchStart(start, backwards);
    if (n >= length) {
        if (!backwards) return -1;
        n = length - 1;
    }
    TStrBuffer* buffer = PrepareForCachedRead();
    for (;;) {
        // One range test ends the search in both directions.
        if (n < 0 || n >= length) return -1;
        unsigned c = Utf8Decode(buffer->data + buffer->ByteOffsetOf(n));
        if (c == 0) return -1;
        if (ignoreCase && c < 128) c = LowerAscii(c);
        if (c == codePoint) return (flags & kIndexAfterMatch) ? n + 1 : n;
        if (flags & kAnchored) return -1;
        n += backwards ? -1 : 1;
    }
}

// Finds the first character from start whose membership in set equals wantMember. The set is
// decoded into a sorted list for binary search, and this is done before PrepareForCachedRead,
// which may replace the buffer if set is this very string.
int str::FindSetImpl(const str& set, int start, bool wantMember) const {
    const int length = Length();
    const int from = ResolveSearchStart(start, false);
    if (from >= length) return -1;
    std::vector<unsigned> members;
    for (const char* p = set.CStr(); *p; p += Utf8SequenceBytes(p))
        members.push_back(Utf8Decode(p));
    // No character belongs to an empty set, so the first one tested is already a non-member.
    if (members.empty()) return wantMember ? -1 : from;
    std::sort(members.begin(), members.end());
    TStrBuffer* buffer = PrepareForCachedRead();
    // One position lookup, then the pointer and the index advance together, character by
    // character.
    const char* p = buffer->data + buffer->ByteOffsetOf(from);
    for (int i = from; i < length && *p; ++i) {
        const bool member = std::binary_search(members.begin(), members.end(), Utf8Decode(p));
        if (member == wantMember) return i;
        p += Utf8SequenceBytes(p);
    }
    return -1;
}

int str::FindFirstOf(const str& set, int start) const {
    return FindSetImpl(set, start, true);
}

int str::FindFirstNotOf(const str& set, int start) const {
    return FindSetImpl(set, start, false);
}

// ---- numbers ----------------------------------------------------------------------------------

const char* str::TextAt(int at) const {
    // The start of the text is returned without a lookup, so no private copy is made for it.
    // Callers make sure that m_buf is not null and that the index lies within the text.
    if (at == 0) return m_buf->data;
    TStrBuffer* buffer = PrepareForCachedRead();
    return buffer->data + buffer->ByteOffsetOf(at);
}

int str::ToInt(int index) const {
    const int at = NormalizeIndex(index);
    if (!m_buf || at >= Length()) return 0;
    const char* p = TextAt(at);
    // Parsing stops at the first character that does not fit, so "12ab" gives 12 and text without
    // a number gives 0. Where long is wider than int, 3000000000 is clamped to INT_MAX instead of
    // wrapping.
    const long value = std::strtol(p, nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

unsigned long str::ToULong(int index, int base) const {
    const int at = NormalizeIndex(index);
    if (!m_buf || at >= Length()) return 0;
    const char* p = TextAt(at);
    return std::strtoul(p, nullptr, base);
}

float str::ToFloat(int index) const {
    const int at = NormalizeIndex(index);
    if (!m_buf || at >= Length()) return 0;
    const char* p = TextAt(at);
    // strtod takes the decimal separator from the current C locale.
    return static_cast<float>(std::strtod(p, nullptr));
}

// ---- text forms -------------------------------------------------------------------------------

str str::FromInt(int value) {
    return Printf("%d", value);
}
str str::FromLong(long value) {
    return Printf("%ld", value);
}
str str::FromUnsigned(unsigned long value) {
    return Printf("%lu", value);
}
str str::FromFloat(float value) {
    return Printf("%f", static_cast<double>(value));
}
str str::FromBool(bool value) {
    return str(value ? "[true]" : "[false]");
}

str str::FromPointer(const void* value) {
    if (!value) return str("[null]");
    return Printf("[%llx]", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(value)));
}

str EscapePercentSigns(const str& text) {
    str copy(text);
    // A replacement is not searched again, so "50%" becomes "50%%" and the doubling ends there.
    copy.Replace("%", "%%", str::kAll);
    return copy;
}

// ---- C run-time formatting --------------------------------------------------------------------

str str::Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    str result = VPrintf(format, args);
    va_end(args);
    return result;
}

str str::VPrintf(const char* format, va_list args) {
    char stackBuffer[4096];
    va_list again;
    // The first vsnprintf uses up args; a result too long for the stack needs a second pass over
    // the same arguments.
    va_copy(again, args);
    const int n = std::vsnprintf(stackBuffer, sizeof stackBuffer, format, args);
    if (n < 0) {
        va_end(again);
        stackBuffer[sizeof stackBuffer - 1] = 0;
        return str(stackBuffer);
    }
    // n leaves out the terminator: 4095 characters still fit in the stack buffer, while 4096 take
    // the heap path.
    if (n < static_cast<int>(sizeof stackBuffer)) {
        va_end(again);
        return str(stackBuffer, n);
    }
    TStrBuffer* buffer = TStrBuffer::Create(n + 1);
    std::vsnprintf(buffer->data, static_cast<size_t>(n) + 1, format, again);
    va_end(again);
    buffer->charCount.store(-1, std::memory_order_relaxed);
    // Left unknown instead of n, because a zero byte printed by the format ends the text earlier;
    // strlen then finds the real length. The short path gets the same result through
    // BoundedLength.
    buffer->byteLength.store(-1, std::memory_order_relaxed);
    return FromBuffer(buffer);
}

} // namespace TS50
