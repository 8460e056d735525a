#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstring>

#include "core/base/TStrBuffer.h"

namespace TS50 {

struct TFormatSpec;

namespace StrDetail {
// True once the collation lookup found no handler, so that equality may compare bytes inline.
extern std::atomic<bool> gBytewiseEquality;
} // namespace StrDetail

// The engine's text value: reference-counted, copy-on-write UTF-8, indexed by characters (code
// points). A negative index counts from the end. The null string (default-constructed) reads as
// the empty text everywhere; it compares equal to an empty buffer but is a different state.
class str {
public:
    // OR-ed flag bits for comparison, search and replacement.
    using TFlags = int;
    static constexpr TFlags kIgnoreCase = 0x01;      // ASCII letters compare without case
    static constexpr TFlags kAll = 0x02;             // Replace every occurrence
    static constexpr TFlags kBackwards = 0x04;       // search from start towards index 0
    static constexpr TFlags kIndexAfterMatch = 0x08; // return the index just after the match
    static constexpr TFlags kAnchored = 0x10;        // test only the start index

    // The default search start: 0 forwards, the last character backwards.
    static constexpr int kDefaultStart = static_cast<int>(0xfa0a1f00u);

    str() noexcept : m_buf(nullptr) {}
    str(const char* text);
    str(const char* bytes, int n);
    // One character; a code point Utf8Encode refuses gives the null string.
    explicit str(unsigned codePoint);
    str(const str& other) noexcept : m_buf(other.m_buf) {
        if (m_buf) m_buf->refs.fetch_add(1, std::memory_order_relaxed);
    }
    str(str&& other) noexcept : m_buf(other.m_buf) { other.m_buf = nullptr; }
    ~str() { Release(m_buf); }

    // Copies and moves stay in the header: a copy is one relaxed increment and nothing else.
    str& operator=(const str& other) noexcept {
        TStrBuffer* incoming = other.m_buf;
        if (m_buf == incoming) return *this;
        if (incoming) incoming->refs.fetch_add(1, std::memory_order_relaxed);
        Release(m_buf);
        m_buf = incoming;
        return *this;
    }
    str& operator=(str&& other) noexcept {
        if (this == &other) return *this;
        TStrBuffer* incoming = other.m_buf;
        other.m_buf = nullptr;
        Release(m_buf); // also when both held the same buffer: one share goes away
        m_buf = incoming;
        return *this;
    }
    str& operator=(const char* text);
    str& Assign(const char* bytes, int n);

    const char* CStr() const { return m_buf ? m_buf->data : ""; }
    // Counts are computed once and cached in the buffer.
    int Length() const {
        const int n = m_buf ? m_buf->charCount.load(std::memory_order_relaxed) : 0;
        return n >= 0 ? n : CountCharacters();
    }
    int ByteLength() const {
        const int n = m_buf ? m_buf->byteLength.load(std::memory_order_relaxed) : 0;
        return n >= 0 ? n : CountBytes();
    }
    bool IsAscii() const;
    bool IsNull() const { return m_buf == nullptr; }
    bool IsEmpty() const { return ByteLength() == 0; }
    // Replaces the buffer by a private one of capacity max(n, 16) holding the current text.
    void Reserve(int n);

    // Editing; every writer makes the buffer private first.
    str& operator+=(const str& other);
    str& operator+=(unsigned codePoint);
    str& Append(const char* bytes, int n);
    str& Insert(int index, const str& text);
    str& Erase(int start, int count = -1);
    str Substr(int start, int count = -1) const;
    str& Replace(const str& from, const str& to, TFlags flags = 0, int start = kDefaultStart);
    str& ToLower();

    // Comparison and search.
    int Compare(const str& other, TFlags flags = 0) const;
    bool operator==(const str& other) const {
        const int length = ByteLength();
        if (length != other.ByteLength()) return false;
        if (m_buf == other.m_buf) return true;
        if (StrDetail::gBytewiseEquality.load(std::memory_order_acquire))
            return std::memcmp(CStr(), other.CStr(), static_cast<size_t>(length)) == 0;
        return EqualText(other, length);
    }
    bool operator<(const str& other) const { return Compare(other) < 0; }
    unsigned CharAt(int index) const;
    int Find(const str& needle, TFlags flags = 0, int start = kDefaultStart) const;
    int FindChar(unsigned codePoint, TFlags flags = 0, int start = kDefaultStart) const;
    int FindFirstOf(const str& set, int start = kDefaultStart) const;
    int FindFirstNotOf(const str& set, int start = kDefaultStart) const;

    // Number conversions from a character index; past the end (or null) gives 0.
    int ToInt(int index = 0) const;
    unsigned long ToULong(int index = 0, int base = 10) const;
    float ToFloat(int index = 0) const;

    // i < 0 becomes i + Length, clamped at 0; other indices pass unchanged.
    int NormalizeIndex(int index) const;
    // The default start becomes 0 (or Length - 1 backwards); others min(Length, normalised).
    int ResolveSearchStart(int start, bool backwards) const;

    // Text forms of values.
    static str FromInt(int value);
    static str FromLong(long value);
    static str FromUnsigned(unsigned long value);
    static str FromFloat(float value);
    static str FromBool(bool value);
    static str FromPointer(const void* value);

    // C run-time formatting.
    static str Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static str VPrintf(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

    // Type-safe formatting: each conversion renders one argument by its static type; '%N%'
    // (one digit) refers to argument N. Numbers that name no argument render the first one.
    template <class... TArgs> static str Format(const str& format, TArgs&&... args);
    static bool ParseFormatSpec(TFormatSpec& state, const str& format, int from);
    static bool FormatNextSpec(TFormatSpec& state, const str& format);

private:
    static void Release(TStrBuffer* buffer) {
        if (!buffer) return;
        // The last holder frees without a read-modify-write: nobody else can take a new share.
        // Otherwise the decrement publishes our writes and, when it was the last share, sees every
        // other holder's writes before freeing (acq_rel rather than a fence, which ThreadSanitizer
        // does not model).
        if (buffer->refs.load(std::memory_order_acquire) == 1 ||
            buffer->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            TStrBuffer::Destroy(buffer);
    }
    int CountCharacters() const;
    bool EqualText(const str& other, int length) const;
    int CountBytes() const;
    // Writers: a private buffer, created when there is none.
    TStrBuffer* MakeWritable();
    // Readers that move the cache: a private copy when another engine thread owns a shared buffer.
    TStrBuffer* PrepareForCachedRead() const;
    void CopyBuffer() const;
    int FindImpl(const str& needle, TFlags flags, int start) const;
    int FindSetImpl(const str& set, int start, bool wantMember) const;
    const char* TextAt(int index) const;
    static str FromBuffer(TStrBuffer* buffer);
    friend str operator+(const str& a, const str& b);
    friend str operator+(const str& a, unsigned codePoint);

    mutable TStrBuffer* m_buf;
};

str operator+(const str& a, const str& b);
str operator+(const str& a, unsigned codePoint);

// A copy with every "%" doubled, so that the text can be used as a format.
str EscapePercentSigns(const str& text);

// Character classes on code points.
bool IsSpaceChar(unsigned codePoint);     // ASCII isspace, and U+FEFF
unsigned ToLowerChar(unsigned codePoint); // ASCII tolower below 128; 0 from 128 up
bool IsDigitChar(unsigned codePoint);

// UTF-8. Utf8Encode writes 1 to 4 bytes and returns the count; it refuses (returns 0) U+FEFF,
// U+FFFE, U+FFFF and everything above U+10FFFF. Utf8Decode gives 0 for a malformed sequence.
int Utf8Encode(unsigned codePoint, char* out);
unsigned Utf8Decode(const char* bytes);
// Bytes a lead byte announces (decided by the lead byte alone).
int Utf8CharBytes(unsigned char lead);
// Bytes of the character at text: a lead byte with all the continuation bytes it announces, else
// one byte (a stray continuation byte or a lead byte cut short is a character of its own). Every
// character walk uses this rule, so counts agree however the text was put together.
int Utf8SequenceBytes(const char* text);
int Utf8CharCount(const char* text);
// Byte length of the first n characters (stops at the terminator).
int Utf8ByteCount(const char* text, int n);

// Comparison used by str::Compare: the locale collation handler when one was found, else bytes
// (or the C run-time case-insensitive comparison). The finder is asked once, on the first
// comparison after it is set.
using TCollateFunc = int (*)(const char* a, const char* b);
using TCollateFinder = TCollateFunc (*)();
int CollateCompare(const char* a, const char* b, bool ignoreCase);
void SetCollateFinder(TCollateFinder finder);

// The walking state of one str::Format call.
struct TFormatSpec {
    int position = 0;       // where the next scan starts
    int end = -1;           // last character of the current conversion
    int argNumber = -1;     // 1-based argument the conversion renders
    int nextSequential = 1; // number the next non-positional conversion takes
    str conversion;         // the conversion as written, "%" to its letter
    str output;             // text built so far
    int kind = 0;           // 0 text, 1 character, 2 integer, 3 double, 4 long double

    static constexpr int kText = 0;
    static constexpr int kChar = 1;
    static constexpr int kInteger = 2;
    static constexpr int kDouble = 3;
    static constexpr int kLongDouble = 4;
};

// One argument rendered under the state's conversion and kind.
str FormatArg(const TFormatSpec& state, int value);
str FormatArg(const TFormatSpec& state, long value);
str FormatArg(const TFormatSpec& state, char value);
str FormatArg(const TFormatSpec& state, unsigned char value);
str FormatArg(const TFormatSpec& state, unsigned int value);
str FormatArg(const TFormatSpec& state, unsigned long value);
str FormatArg(const TFormatSpec& state, bool value);
str FormatArg(const TFormatSpec& state, float value);
str FormatArg(const TFormatSpec& state, double value);
str FormatArg(const TFormatSpec& state, const str& value);
str FormatArg(const TFormatSpec& state, const char* value);
str FormatArg(const TFormatSpec& state, char* value);
// Any other object pointer: rendered from its address.
str FormatPointerArg(const TFormatSpec& state, const void* value);
template <class T> str FormatArg(const TFormatSpec& state, T* value) {
    return FormatPointerArg(state, static_cast<const void*>(value));
}
inline str FormatArg(const TFormatSpec& state, std::nullptr_t) {
    return FormatPointerArg(state, nullptr);
}

template <class... TArgs> str str::Format(const str& format, TArgs&&... args) {
    static_assert(sizeof...(TArgs) >= 1, "str::Format takes at least one argument");
    // A share of our own: reading it may copy it (off its owner thread), never the caller's value.
    const str ownFormat(format);
    TFormatSpec state;
    while (FormatNextSpec(state, ownFormat)) {
        const int count = static_cast<int>(sizeof...(TArgs));
        const int chosen = (state.argNumber >= 2 && state.argNumber <= count) ? state.argNumber : 1;
        int number = 0;
        ((++number == chosen ? (state.output += FormatArg(state, args), 0) : 0), ...);
    }
    return state.output;
}

} // namespace TS50
