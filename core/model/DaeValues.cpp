/*
 * Parses the text content of COLLADA elements into numbers, names and matrices. The list parsers
 * share one walk: skip separators, read at the start of a value, then skip to the value's end, so
 * trailing characters in a value are dropped. ReadFloat and ReadInt do the conversion for both
 * lists and single values, which keeps their results alike. The walk relies on the terminating
 * zero, at which both skip helpers stop.
 */
#include "core/model/DaeValues.h"

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <map>
#include <string>

namespace TS50 {

namespace {

// A fixed set of characters, so the process's locale has no say in where values split.
bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

const char* SkipSeparators(const char* p) {
    while (*p && IsSeparator(*p))
        ++p;
    return p;
}

const char* SkipValue(const char* p) {
    while (*p && !IsSeparator(*p))
        ++p;
    return p;
}

// The C locale, made once: strtod_l reads with it whatever setlocale chose for the process.
locale_t CLocale() {
    // Kept for the life of the process and shared by the calls; initialising a local static is
    // thread-safe.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// The number at p as atof reads it (p starts a value: no white space before it), narrowed to float
// without an undefined conversion: beyond the float range it is an infinity.
float ReadFloat(const char* p) {
    const double value = strtod_l(p, nullptr, CLocale());
    if (std::isnan(value)) return static_cast<float>(value);
    // Converting an out-of-range double to float is undefined, so 1e39 is turned into infinity
    // here instead.
    if (value > FLT_MAX) return INFINITY;
    if (value < -FLT_MAX) return -INFINITY;
    return static_cast<float>(value);
}

// The integer at p as atoi reads it, held at the limits of 32 bits.
int32_t ReadInt(const char* p) {
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t value = 0;
    // Digits stop accumulating once the value passes INT32_MAX, so 64 bits are enough however long
    // the number is. "99999999999" stops at 9999999999 and is then held at INT32_MAX, while
    // "-2147483648" still comes out exactly.
    for (; *p >= '0' && *p <= '9'; ++p)
        if (value <= INT32_MAX) value = value * 10 + (*p - '0');
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

} // namespace

std::vector<float> ParseFloatList(const char* text, size_t count, float scale) {
    std::vector<float> values;
    if (!text) return values;
    // The text "1,2 3" is two values, since a comma does not separate: the first reads as 1, the
    // second as 3.
    for (const char* p = SkipSeparators(text); *p && values.size() < count; p = SkipSeparators(SkipValue(p)))
        values.push_back(ReadFloat(p) * scale);
    return values;
}

std::vector<int32_t> ParseIntList(const char* text) {
    std::vector<int32_t> values;
    if (!text) return values;
    for (const char* p = SkipSeparators(text); *p; p = SkipSeparators(SkipValue(p)))
        values.push_back(ReadInt(p));
    return values;
}

bool ParseNameList(const char* text, size_t count, std::vector<str>& names) {
    names.clear();
    // A null text acts as an empty one, so it succeeds only when count is 0.
    const char* p = text ? SkipSeparators(text) : "";
    while (names.size() < count) {
        if (!*p) return false;
        const char* end = SkipValue(p);
        names.emplace_back(std::string(p, end).c_str());
        p = SkipSeparators(end);
    }
    return true;
}

bool ReadNumber(const char* text, double& value) {
    if (!text) return false;
    const char* p = SkipSeparators(text);
    char* end = nullptr;
    const double read = strtod_l(p, &end, CLocale());
    // No characters were consumed, so there is no number and value keeps what the caller had in
    // it. "12abc" does count, as 12.
    if (end == p) return false;
    value = read;
    return true;
}

float ParseFloatValue(const char* text) {
    if (!text) return 0.0f;
    const char* p = SkipSeparators(text);
    return *p ? ReadFloat(p) : 0.0f;
}

int32_t ParseIntValue(const char* text) {
    if (!text) return 0;
    const char* p = SkipSeparators(text);
    return *p ? ReadInt(p) : 0;
}

TMat4 ParseMatrix(const char* text, float scale, bool* complete) {
    // Read with a scale of 1, because only the translation is to be scaled, further down.
    const std::vector<float> values = ParseFloatList(text, 16, 1.0f);
    TMat4 matrix;
    // Index 7, the eighth number, lands in row 1, column 3.
    for (size_t i = 0; i < values.size(); ++i)
        matrix[static_cast<int>(i / 4)][static_cast<int>(i % 4)] = values[i];
    // This runs for short texts too; a translation element the text did not reach is the
    // identity's 0 and stays 0.
    for (int row = 0; row < 3; ++row)
        matrix[row][3] *= scale;
    // Reading stops at 16 numbers, so a longer text also counts as complete.
    if (complete) *complete = values.size() == 16;
    return matrix;
}

int ComponentCount(const str& typeName) {
    static const std::map<std::string, int> table = {
        {"bool", 1},
        {"datetime", 1},
        {"float", 1},
        {"int", 1},
        {"morphmethodtype", 1},
        {"name", 1},
        {"ncname", 1},
        {"nodetype", 1},
        {"string", 1},
        {"idref", 1},
        {"token", 1},
        {"uint", 1},
        {"upaxistype", 1},
        {"urifragmenttype", 1},
        {"versiontype", 1},
        {"fx_sampler_filter_common", 1},
        {"fx_sampler_wrap_common", 1},
        {"fx_surface_face_enum", 1},
        {"fx_surface_type_enum", 1},
        {"fx_opaque_enum", 1},
        {"fx_surface_format_hint_channels_enum", 1},
        {"fx_surface_format_hint_precision_enum", 1},
        {"fx_surface_format_hint_range_enum", 1},
        {"fx_surface_format_hint_option_enum", 1},
        {"bool2", 2},
        {"float2", 2},
        {"int2", 2},
        {"bool3", 3},
        {"float3", 3},
        {"int3", 3},
        {"bool4", 4},
        {"float4", 4},
        {"float2x2", 4},
        {"int4", 4},
        {"int2x2", 4},
        {"float2x3", 6},
        {"float3x2", 6},
        {"float7", 7},
        {"float2x4", 8},
        {"float4x2", 8},
        {"float3x3", 9},
        {"int3x3", 9},
        {"float3x4", 12},
        {"float4x3", 12},
        {"float4x4", 16},
        {"int4x4", 16},
    };
    // The table's keys are lower-case, so the name is folded before the lookup: "Float3x4" finds
    // 12.
    std::string name(typeName.CStr());
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const auto found = table.find(name);
    return found == table.end() ? 1 : found->second;
}

} // namespace TS50
