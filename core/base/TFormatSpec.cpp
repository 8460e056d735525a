#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/base/str.h"

namespace TS50 {

namespace {

const char* const kConversionLetters = "cdieEfgGosuxXpn";

int KindOfLetter(unsigned letter, unsigned before) {
    switch (letter) {
    case 's':
        return TFormatSpec::kText;
    case 'c':
        return TFormatSpec::kChar;
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
        return before == 'L' ? TFormatSpec::kLongDouble : TFormatSpec::kDouble;
    default:
        return TFormatSpec::kInteger;
    }
}

// A conversion as written may hold anything between "%" and its letter. Only a well-formed
// printf prefix (flags, width, precision) reaches the C formatter, followed by a length modifier
// and letter of our choosing, so the formatter never reads more than the one value passed
// (no "*", no "$", no wide-string "%ls").
struct TCleanSpec {
    std::string prefix = "%";  // "%" + flags + width + precision
    bool wide = false;         // the conversion asks for a 64-bit integer (l, ll, j, z, t, q, L, I64)
    std::string shortModifier; // "h" or "hh" when written
    char letter = 's';
};

// Width and precision beyond what any text on a screen needs are cut to this, so that a format
// from outside cannot ask the C formatter for gigabytes.
constexpr long kLargestWidth = 1024;

// Reads the digits at text[i] (up to the letter at `last`) as a number capped at kLargestWidth.
std::string CappedDigits(const char* text, size_t& i, size_t last) {
    long value = 0;
    bool any = false;
    for (; i < last && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min(kLargestWidth, value * 10 + (text[i] - '0'));
        any = true;
    }
    return any ? std::to_string(value) : std::string();
}

TCleanSpec CleanSpec(const str& conversion) {
    TCleanSpec spec;
    const char* text = conversion.CStr();
    const size_t length = std::strlen(text);
    // The letter is the last byte; anything else there (never an ASCII letter) renders as text.
    spec.letter = length > 0 && std::strchr(kConversionLetters, text[length - 1]) ? text[length - 1] : 's';
    const size_t last = length > 0 ? length - 1 : 0;
    size_t i = 1;
    for (; i < last && std::strchr("-+ #0", text[i]); ++i)
        if (spec.prefix.find(text[i], 1) == std::string::npos) spec.prefix += text[i]; // each flag once
    spec.prefix += CappedDigits(text, i, last);
    if (i < last && text[i] == '.') {
        ++i;
        spec.prefix += "." + CappedDigits(text, i, last);
    }
    const std::string rest(text + i, length > i ? length - 1 - i : 0);
    if (rest.find_first_of("lLjztq") != std::string::npos || rest.find("I64") != std::string::npos)
        spec.wide = true;
    if (rest == "h" || rest == "hh") spec.shortModifier = rest;
    return spec;
}

// Kind 1: one character from a number; values that are no code point give the null string.
str CharFrom(long long value) {
    if (value <= 0 || value > 0x10FFFF) return str();
    return str(static_cast<unsigned>(value));
}

// Float to integer truncated toward zero, without the undefined behaviour of out-of-range casts.
long long Truncate(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9.2e18) return LLONG_MAX;
    if (value <= -9.2e18) return LLONG_MIN;
    return static_cast<long long>(value);
}

// Kind 2. `wide` is set for values that do not fit 32 bits (addresses, large longs): they are
// rendered at full width so that names built from addresses never collide.
str RenderInteger(const TFormatSpec& state, long long value, bool wide) {
    const TCleanSpec spec = CleanSpec(state.conversion);
    wide = wide || spec.wide;
    char letter = spec.letter == 'n' ? 'd' : spec.letter; // nothing is ever stored through %n
    if (letter == 'p') {
        const std::string format = spec.prefix + "p";
        return str::Printf(format.c_str(), reinterpret_cast<void*>(static_cast<uintptr_t>(value)));
    }
    const bool isSigned = letter == 'd' || letter == 'i';
    if (wide) {
        const std::string format = spec.prefix + "ll" + letter;
        return isSigned ? str::Printf(format.c_str(), value)
                        : str::Printf(format.c_str(), static_cast<unsigned long long>(value));
    }
    const std::string format = spec.prefix + spec.shortModifier + letter;
    const int narrow = static_cast<int>(static_cast<unsigned long long>(value) & 0xFFFFFFFFu);
    return isSigned ? str::Printf(format.c_str(), narrow)
                    : str::Printf(format.c_str(), static_cast<unsigned>(narrow));
}

// Kinds 3 and 4.
str RenderFloating(const TFormatSpec& state, double value) {
    const TCleanSpec spec = CleanSpec(state.conversion);
    if (state.kind == TFormatSpec::kLongDouble) {
        const std::string format = spec.prefix + "L" + spec.letter;
        return str::Printf(format.c_str(), static_cast<long double>(value));
    }
    const std::string format = spec.prefix + spec.letter;
    return str::Printf(format.c_str(), value);
}

// Kind 0: the argument's text under the conversion's width, precision and flags.
str RenderText(const TFormatSpec& state, const char* text) {
    const TCleanSpec spec = CleanSpec(state.conversion);
    const std::string format = spec.prefix + "s";
    return str::Printf(format.c_str(), text ? text : "");
}

long long AddressOf(const void* p) {
    return static_cast<long long>(reinterpret_cast<uintptr_t>(p));
}

double AddressAsDouble(const void* p) {
    return static_cast<double>(reinterpret_cast<uintptr_t>(p));
}

bool FitsInt(long long v) {
    return v >= INT_MIN && v <= INT_MAX;
}

} // namespace

bool str::ParseFormatSpec(TFormatSpec& state, const str& format, int from) {
    int i = format.FindChar('%', 0, from);
    if (i < 0) return false;
    while (format.CharAt(i + 1) == '%') {
        i = format.FindChar('%', 0, i + 2);
        if (i < 0) return false;
    }
    const int oldPosition = state.position;
    state.position = i;
    const unsigned next = format.CharAt(i + 1);
    if (IsDigitChar(next) && format.CharAt(i + 2) == '%') {
        state.end = i + 2;
        state.argNumber = static_cast<int>(next - '0');
        state.conversion = "%s";
        state.kind = TFormatSpec::kText;
        return true;
    }
    // The letter is one byte: a longer (overlong) form that decodes to a letter is no letter.
    int letterAt = format.FindFirstOf(kConversionLetters, i);
    while (letterAt >= 0 && format.Substr(letterAt, 1).ByteLength() != 1)
        letterAt = format.FindFirstOf(kConversionLetters, letterAt + 1);
    if (letterAt < 0) {
        state.position = oldPosition;
        return false;
    }
    state.argNumber = -1;
    state.end = letterAt;
    state.conversion = format.Substr(i, letterAt - i + 1);
    state.kind = KindOfLetter(format.CharAt(letterAt), letterAt > i ? format.CharAt(letterAt - 1) : 0);
    return true;
}

bool str::FormatNextSpec(TFormatSpec& state, const str& format) {
    const int p = state.position;
    if (ParseFormatSpec(state, format, p)) {
        const int i = state.position;
        if (i != p) state.output += format.Substr(p, i - p).Replace("%%", "%", kAll);
        if (state.argNumber == -1) state.argNumber = state.nextSequential++;
        state.position = state.end + 1;
        return true;
    }
    if (state.end + 1 < format.Length())
        state.output += format.Substr(state.end + 1).Replace("%%", "%", kAll);
    return false;
}

str FormatArg(const TFormatSpec& state, int value) {
    switch (state.kind) {
    case TFormatSpec::kChar:
        return CharFrom(value);
    case TFormatSpec::kInteger:
        return RenderInteger(state, value, false);
    case TFormatSpec::kDouble:
    case TFormatSpec::kLongDouble:
        return RenderFloating(state, value);
    default:
        return RenderText(state, str::FromInt(value).CStr());
    }
}

str FormatArg(const TFormatSpec& state, long value) {
    switch (state.kind) {
    case TFormatSpec::kChar:
        return CharFrom(value);
    case TFormatSpec::kInteger:
        return RenderInteger(state, value, !FitsInt(value));
    case TFormatSpec::kDouble:
    case TFormatSpec::kLongDouble:
        return RenderFloating(state, static_cast<double>(value));
    default:
        return RenderText(state, str::FromLong(value).CStr());
    }
}

str FormatArg(const TFormatSpec& state, char value) {
    const int number = static_cast<signed char>(value);
    switch (state.kind) {
    case TFormatSpec::kChar:
        return CharFrom(number);
    case TFormatSpec::kInteger:
        return RenderInteger(state, number, false);
    case TFormatSpec::kDouble:
    case TFormatSpec::kLongDouble:
        return RenderFloating(state, number);
    default:
        return RenderText(state, str::FromInt(number).CStr());
    }
}

str FormatArg(const TFormatSpec& state, unsigned char value) {
    return FormatArg(state, static_cast<unsigned>(value));
}

str FormatArg(const TFormatSpec& state, unsigned int value) {
    return FormatArg(state, static_cast<unsigned long>(value));
}

str FormatArg(const TFormatSpec& state, unsigned long value) {
    switch (state.kind) {
    case TFormatSpec::kChar:
        return value > 0x10FFFF ? str() : CharFrom(static_cast<long long>(value));
    case TFormatSpec::kInteger:
        return RenderInteger(state, static_cast<long long>(value), value > UINT_MAX);
    case TFormatSpec::kDouble:
    case TFormatSpec::kLongDouble:
        return RenderFloating(state, static_cast<double>(value));
    default:
        return RenderText(state, str::FromUnsigned(value).CStr());
    }
}

str FormatArg(const TFormatSpec& state, bool value) {
    switch (state.kind) {
    case TFormatSpec::kChar:
        return str(value ? "T" : "F");
    case TFormatSpec::kInteger:
        return RenderInteger(state, value ? 1 : 0, false);
    case TFormatSpec::kDouble:
    case TFormatSpec::kLongDouble:
        return RenderFloating(state, value ? 1.0 : 0.0);
    default:
        return RenderText(state, value ? "[true]" : "[false]");
    }
}

str FormatArg(const TFormatSpec& state, double value) {
    switch (state.kind) {
    case TFormatSpec::kChar:
        return CharFrom(Truncate(value));
    case TFormatSpec::kInteger: {
        const long long whole = Truncate(value);
        return RenderInteger(state, whole, !FitsInt(whole));
    }
    case TFormatSpec::kDouble:
    case TFormatSpec::kLongDouble:
        return RenderFloating(state, value);
    default:
        return RenderText(state, str::Printf("%f", value).CStr());
    }
}

str FormatArg(const TFormatSpec& state, float value) {
    return FormatArg(state, static_cast<double>(value));
}

str FormatArg(const TFormatSpec& state, const str& value) {
    switch (state.kind) {
    case TFormatSpec::kChar:
        return str(value.CharAt(0));
    case TFormatSpec::kInteger:
        return RenderInteger(state, value.ToInt(0), false);
    case TFormatSpec::kDouble:
    case TFormatSpec::kLongDouble:
        return RenderFloating(state, value.ToFloat(0));
    default:
        return RenderText(state, value.CStr());
    }
}

namespace {
str FormatCString(const TFormatSpec& state, const char* value, bool constant) {
    switch (state.kind) {
    case TFormatSpec::kChar:
        // A null pointer is never read; it gives no character.
        return value ? str(Utf8Decode(value)) : str();
    case TFormatSpec::kInteger:
        return RenderInteger(state, AddressOf(value), true);
    case TFormatSpec::kLongDouble:
        if (constant) return RenderFloating(state, value ? str(value).ToFloat(0) : 0.0);
        return RenderFloating(state, AddressAsDouble(value));
    case TFormatSpec::kDouble:
        return RenderFloating(state, AddressAsDouble(value));
    default:
        return RenderText(state, value);
    }
}
} // namespace

str FormatArg(const TFormatSpec& state, const char* value) {
    return FormatCString(state, value, true);
}

str FormatArg(const TFormatSpec& state, char* value) {
    return FormatCString(state, value, false);
}

str FormatPointerArg(const TFormatSpec& state, const void* value) {
    switch (state.kind) {
    case TFormatSpec::kChar:
        return str("#");
    case TFormatSpec::kInteger:
        return RenderInteger(state, AddressOf(value), true);
    case TFormatSpec::kDouble:
    case TFormatSpec::kLongDouble:
        return RenderFloating(state, AddressAsDouble(value));
    default:
        return RenderText(state, str::FromPointer(value).CStr());
    }
}

} // namespace TS50
