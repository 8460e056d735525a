#pragma once

#include "core/base/str.h"

namespace TS50 {

// What a setting's text holds.
enum class TSettingType {
    kText,
    // "1" or "0" (any text read as a non-zero integer is on).
    kFlag,
    kInteger,
    kNumber,
    // A family of texts: the key followed by a number ("hvgamemodename1", "hvgamemodename2").
    kNumberedText,
};

// One key of the process-wide settings table, declared once (SettingKeys.h) with its text, which
// settings files, "options=" pairs and scripts use, its type, its default and what it means.
// Code reads and writes a setting through its declared key, never through the key's text.
struct TSettingKey {
    const char* name;
    TSettingType type;
    // What the setting reads as while nothing has set it.
    const char* defaultValue;
    const char* meaning;

    // The key of one member of a numbered family: the text followed by the number.
    str Numbered(int number) const { return str::Printf("%s%d", name, number); }
};

} // namespace TS50
