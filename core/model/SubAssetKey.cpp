/*
 * Builds and takes apart the names under which objects inside a container are registered.
 */
#include "core/model/SubAssetKey.h"

namespace TS50 {

str MakeSubAssetKey(const str& baseName, const str& objectName) {
    str key = baseName;
    key += "<";
    key += objectName;
    key += ">";
    return key;
}

str GetSubAssetName(const str& key) {
    const int open = key.FindChar('<', str::kBackwards);
    if (open < 0) return str();
    const int close = key.FindChar('>', str::kBackwards);
    // In "models/ship<Hull>" the brackets are at 11 and 16, so 4 characters from 12 are taken;
    // "a<b" has no ">" and runs to its length, giving "b".
    const int end = close > open ? close : key.Length();
    return key.Substr(open + 1, end - open - 1);
}

} // namespace TS50
