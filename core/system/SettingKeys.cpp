/*
 * Finds a declared setting from its text by walking kSettingKeys in order and returning the first
 * match, either the exact name or, for a NumberedText key, the name followed by digits.
 */
#include "core/system/SettingKeys.h"

#include <cctype>
#include <cstring>

namespace TS50 {

const TSettingKey* FindSettingKey(const str& text) {
    const char* wanted = text.CStr();
    for (const TSettingKey* key : kSettingKeys) {
        const size_t length = std::strlen(key->name);
        // Sharing a beginning is not enough: "postmetricsid" starts with "postmetrics", but the
        // rest, "id", sends the search on to its own key. "hvgamemodename12" gives the family's
        // key kHvGameModeName.
        if (std::strncmp(wanted, key->name, length) != 0) continue;
        const char* rest = wanted + length;
        if (*rest == '\0') return key;
        if (key->type != TSettingType::kNumberedText) continue;
        // A member of the family: the key followed by digits only.
        while (std::isdigit(static_cast<unsigned char>(*rest)))
            ++rest;
        if (*rest == '\0' && rest != wanted + length) return key;
    }
    return nullptr;
}

} // namespace TS50
