#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace TS50 {

// An enumeration's values with their names, for values that arrive from outside (a script, a data
// file) as numbers or names. They are converted once, where they arrive, and a value the table does
// not list is refused there; inside the program the enumeration travels.
//
//   inline constexpr TEnumName<TBlendMode> kBlendModeNames[] = {{TBlendMode::kBlendAlpha, "alpha"}, ...};
//   if (std::optional<TBlendMode> mode = EnumFromNumber(kBlendModeNames, number)) ...
template <class E> struct TEnumName {
    E value;
    const char* name;
};

// The listed value whose number is `number`; empty when none is.
template <class E, std::size_t N>
constexpr std::optional<E> EnumFromNumber(const TEnumName<E> (&table)[N], long long number) {
    for (const TEnumName<E>& entry : table)
        if (static_cast<long long>(entry.value) == number) return entry.value;
    return std::nullopt;
}

// The listed value of that name (compared exactly); empty when none is.
template <class E, std::size_t N>
constexpr std::optional<E> EnumFromName(const TEnumName<E> (&table)[N], std::string_view name) {
    for (const TEnumName<E>& entry : table)
        if (name == entry.name) return entry.value;
    return std::nullopt;
}

// The value's name; "?" for a value the table does not list.
template <class E, std::size_t N> constexpr const char* EnumName(const TEnumName<E> (&table)[N], E value) {
    for (const TEnumName<E>& entry : table)
        if (entry.value == value) return entry.name;
    return "?";
}

} // namespace TS50
